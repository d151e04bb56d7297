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

  // A file of the site, as bytes or text, asked for again until it comes:
  // at once when the browser says the network is back, else every few
  // seconds; meanwhile the page says that it waits for it.
  let missing = 0;
  const notice = document.createElement("div");
  notice.id = "waiting";
  notice.setAttribute("role", "status");
  for (const [lang, text] of [["zh-CN", "这封信要的文件有一部分没能取到：它需要联网一次。网络回来后，它会自己再取。"],
                              ["en", "Some of the files this letter needs could not be had: it needs the network " +
                                     "once. Once the network is back, it fetches them by itself."]]) {
    const p = document.createElement("p");
    p.lang = lang;
    p.textContent = text;
    notice.append(p);
  }
  const waiting = n => {
    missing += n;
    if (missing && !notice.isConnected && !Module.failed) {
      document.getElementById("stage").hidden = true;
      document.body.append(notice);
    } else if (!missing && notice.isConnected) {
      notice.remove();
      if (!Module.failed)
        document.getElementById("stage").hidden = false;
    }
  };
  const again = () => new Promise(done => {
    const timer = setTimeout(done, 5000);
    addEventListener("online", () => { clearTimeout(timer); done(); }, { once: true });
  });
  const fetched = (url, as, said = false) => fetch(url).then(r => {
    if (!r.ok)
      throw new Error(url + ": " + r.status);
    return as(r);
  }).then(data => {
    if (said)
      waiting(-1);
    return data;
  }, () => {
    if (!said)
      waiting(1);
    return again().then(() => fetched(url, as, true));
  });
  const bytes = r => r.arrayBuffer().then(b => new Uint8Array(b));
  const text = r => r.text();
  const run = src => new Promise((done, fail) => {
    const s = document.createElement("script");
    s.src = URL.createObjectURL(new Blob([src], { type: "text/javascript" }));
    s.onload = done;
    s.onerror = () => fail(new Error(src.slice(0, 40)));
    document.body.append(s);
  });
  const withcode = compiled => (imports, receive) => {
    compiled.then(m => WebAssembly.instantiate(m, imports)).then(receive);
    return {};
  };
  const named = [];                         /* the site's files this letter took, for the worker */
  const site = (file, as) => {
    named.push(file);
    return fetched(file, as);
  };
  // Code compiled as it comes where the host says it is code; else once here.
  const code = file => site(file, r => r.headers.get("Content-Type") == "application/wasm"
                                    ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then(WebAssembly.compile));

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
  const face = site(SITE.face + "face.z", bytes);
  const said = { out: [], err: [] };
  const readercode = code(SITE.reader[1]);
  const readerscript = site(SITE.reader[0], text);
  const reader = readerscript.then(run).then(() =>
    linkreader({ print: l => said.out.push(l), printErr: l => said.err.push(l), instantiateWasm: withcode(readercode) }));
  const programscript = readerscript.then(() => site(SITE.program[0], text));
  const pieces = {};
  readercode.then(() => {
    Module.instantiateWasm = withcode(code(SITE.program[1]));
    programscript.then(run);
    pieces["core.z"] = site(SITE.face + "core.z", bytes);
  });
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
      return Module.fail(said.err[0] || "这个链接读不出来", said.err[1] || "this link cannot be read");
    const title = said.out[0];
    document.title = title;
    Module.canvas.setAttribute("aria-label", title + "：信和回信的画面");
    return face.then(f => {
      r.FS.writeFile("/face.z", f);
      if (say(r, ["pieces", "/face.z"]) != 0)
        throw new Error(said.err[0]);
      const names = said.out.slice();
      return Promise.all(names.map(n => pieces[n] || (pieces[n] = site(SITE.face + n, bytes)))).then(all => {
        all.forEach((p, k) => r.FS.writeFile("/" + names[k], p));
        if (say(r, ["join", "/face.z", "/font", ...names.map(n => "/" + n)]) != 0)
          throw new Error(said.err[0]);
        // The letter and its pictures as the page's own files; the font,
        // the heaviest, written straight where the program opens it.
        const files = r.FS.readdir("/made/assets").filter(f => f[0] != ".")
          .map(f => "assets/" + f + " " + btoa(Array.from(r.FS.readFile("/made/assets/" + f),
                                                        b => String.fromCharCode(b)).join("")));
        const font = r.FS.readFile("/font");
        return starting.then(() => {
          document.getElementById("files").textContent = files.join("\n");
          writefiles();
          FS.writeFile("wqy-microhei.ttf", font);
          removeRunDependency("letter");
          heard();
          keep();
        });
      });
    });
  }).catch(e => Module.fail("这个页面没能打开（" + e.message + "）", "this page could not open (" + e.message + ")"));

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
  function keep() {
    if (!("serviceWorker" in navigator))
      return;
    navigator.serviceWorker.register("sw.js").then(() => navigator.serviceWorker.ready)
      .then(w => w.active.postMessage({ keep: [location.href, ...named.map(f => new URL(f, location.href).href)] }))
      .catch(() => {});   /* kept or not, the letter plays */
  }
})();
