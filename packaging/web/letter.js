// letter.html, on the site that serves every letter: it plays the letter
// its link carries, the part of the address after # (which no request
// holds). The link reader (the one reading of links and of letters, built
// apart from the program) reads it, draws its clock pictures and names the
// pieces of the web's face that hold its characters; those are fetched and
// joined into its font. Then the program every letter's page runs is given
// those files as that page gives them, and plays the letter as its own
// page would, checking it first. Everything is asked for at once, and the
// program's code compiles as it comes. A link that holds no letter is said
// in place of the canvas, in Chinese and then in English; a file of the
// site that cannot be had (no network, the host out of reach) is said so
// too, and fetched again until it comes: the letter is drawn whole or not
// at all. Once it plays, the site's worker keeps what it took. This script
// stands in the program's place in the page's template; the site's build
// writes its table (@SITE@): which of the site's files is which.
(() => {
  const SITE = @SITE@;
  // Another link pasted into this tab changes only the address's #: the
  // page is the other letter's once loaded again.
  addEventListener("hashchange", () => location.reload());

  // The site's files as loading.js takes them, whole: the notice of what
  // the page waits for stands in the canvas's place.
  loading.before = loading.hides = document.getElementById("stage");
  const sized = file => SITE.sizes[file] || 0;
  const withcode = compiled => (imports, receive) => {
    compiled.then(m => WebAssembly.instantiate(m, imports)).then(receive, failed);
    return {};
  };
  const code = file => need(file, sized(file), bytes => WebAssembly.compile(bytes));
  // A script, run once after is done.
  const script = (file, made, after) => need(file, sized(file), bytes => after.then(() => runscript(bytes, made)));
  // What stops the page is said in the canvas's place, and nothing else.
  const fail = (zh, en) => {
    Module.fail(zh, en);
    sayloading();
  };
  const failed = e => trapped(e) || fail("这个页面没能打开（" + e.message + "）", "this page could not open (" + e.message + ")");

  // The program waits, once started, for the letter's files.
  const writefiles = Module.preRun.pop();
  let started;
  const starting = new Promise(done => { started = done; });
  Module.preRun.push(() => {
    addRunDependency("letter");
    started();
  });

  // The link reader and the face's map first; the program's script once the
  // reader's is here, and the program's code and the commonest characters
  // once the reader's code is: so the line is never idle, a request's round
  // trip always under another's bytes, and the pieces its letter takes are
  // asked for as soon as the reader has read the link, while the program,
  // the heaviest, comes.
  const piece = name => need(SITE.face + name, sized(SITE.face + name));
  const face = piece("face.z");
  const said = { out: [], err: [] };
  const readercode = code(SITE.reader[1]);
  const readerran = script(SITE.reader[0], () => typeof linkreader == "function", Promise.resolve());
  const reader = readerran.then(() =>
    linkreader({ print: l => said.out.push(l), printErr: l => said.err.push(l), instantiateWasm: withcode(readercode) }));
  const pieces = {};
  const programready = readercode.then(() => {
    Module.instantiateWasm = withcode(code(SITE.program[1]));
    pieces["core.z"] = piece("core.z");
  });
  const programran = readerran.then(() =>
    script(SITE.program[0], () => typeof removeRunDependency == "function", programready));
  const say = (r, args) => {
    said.out = [];
    said.err = [];
    return r.callMain(args);
  };
  reader.then(r => {
    let link = location.hash.slice(1);
    try {             /* an app that passed the link on may have written its characters as %xx */
      link = decodeURIComponent(link);
    } catch (e) {
    }
    if (say(r, ["letter", link, "/made"]) != 0)
      return fail(said.err[0] || "这个链接读不出来", said.err[1] || "this link cannot be read");
    const title = said.out[0];
    document.title = title;
    Module.canvas.setAttribute("aria-label", title + "：信和回信的画面");
    return face.then(f => {
      r.FS.writeFile("/face.z", f);
      if (say(r, ["pieces", "/face.z"]) != 0)
        throw new Error(said.err[0]);
      const names = said.out.slice();
      return Promise.all(names.map(n => pieces[n] || (pieces[n] = piece(n)))).then(all => {
        all.forEach((p, k) => r.FS.writeFile("/" + names[k], p));
        if (say(r, ["join", "/face.z", "/font", ...names.map(n => "/" + n)]) != 0)
          throw new Error(said.err[0]);
        // The letter and its pictures as the page's own files; the font,
        // the heaviest, written straight where the program opens it.
        const files = r.FS.readdir("/made/assets").filter(f => f[0] != ".")
          .map(f => "assets/" + f + " " + btoa(Array.from(r.FS.readFile("/made/assets/" + f),
                                                        b => String.fromCharCode(b)).join("")));
        const font = r.FS.readFile("/font");
        return Promise.all([starting, programran]).then(() => {
          document.getElementById("files").textContent = files.join("\n");
          writefiles();
          FS.writeFile("wqy-microhei.ttf", font);
          removeRunDependency("letter");
          loaded();
          heard();
          keep();
        });
      });
    });
  }).catch(failed);

  // A screen reader says nothing of a page whose address has a # when it
  // loads, and this one's letter comes after: its heading takes the focus,
  // and is read, as the letter's own page is read when it opens.
  function heard() {
    const heading = document.querySelector("#layer h2");
    if (heading) {
      heading.tabIndex = -1;
      heading.style.outline = "none";     /* the canvas shows the letter: no ring drawn over it */
      heading.focus({ preventScroll: true });
    }
  }

  // The site's worker keeps this page and the files its letter took, for
  // when the host is out of reach: the next time, they come from the phone.
  // Each worker of the site is told, the one installing or waiting too:
  // a new version keeps its own page.
  function keep() {
    if (!("serviceWorker" in navigator))
      return;
    tokeep().then(() => navigator.serviceWorker.register("sw.js"))
      .then(r => [r.installing, r.waiting, r.active].forEach(w => w && w.postMessage({ keep: [location.href] })))
      .catch(() => {});   /* kept or not, the letter plays */
  }
})();
