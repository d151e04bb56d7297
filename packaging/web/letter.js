// letter.html, on the site that serves every letter (after whole.js and
// loading.js): it plays the letter its link carries, the part of the
// address after # (which no request holds). The link reader (the one
// reading of links and of letters, built apart from the program) reads it,
// draws its clock pictures and joins the pieces of the web's face that hold
// its characters into its font. Then the program every letter's page runs
// is given those files as that page gives them, and plays the letter as
// its own page would, checking it first.
//
// Everything the first frame needs is asked for at once, as soon as this
// page has come, the longest first: the program's code and the reader's,
// their scripts, the commonest characters, the face's tables and the
// pieces that hold the letter's characters. For that the page names the
// pieces itself, before the reader has come: the browser unpacks the link
// (a link is a version mark and the letter packed by zlib, in base64url),
// and the face's map, which the site's build writes in (@FACEMAP@), says
// which piece holds each character. The reader still reads the link, and
// says what is wrong with one that holds no letter, in place of the
// canvas, in Chinese and then in English. Every file is checked as it
// comes and asked for again until it comes whole (loading.js): the letter
// is drawn whole or not at all. Once it plays, the site's worker keeps
// what it took. This script stands in the program's place in the page's
// template; the site's build writes its table (@SITE@): which of the
// site's files is which.
(() => {
  const SITE = @SITE@;
  const FACEMAP = @FACEMAP@;
  // Another link pasted into this tab changes only the address's #: the
  // page is the other letter's once loaded again.
  addEventListener("hashchange", () => location.reload());

  let link = location.hash.slice(1);
  try {             /* an app that passed the link on may have written its characters as %xx */
    link = decodeURIComponent(link);
  } catch (e) {
  }

  // The notice of what the page waits for stands in the canvas's place.
  loading.before = loading.hides = document.getElementById("stage");
  const sized = file => SITE.sizes[file] || 0;
  // What stops the page is said in the canvas's place, and nothing else.
  const fail = (zh, en) => {
    Module.fail(zh, en);
    sayloading();
  };
  const failed = e => trapped(e) || fail("这个页面没能打开（" + e.message + "）", "this page could not open (" + e.message + ")");
  const withcode = compiled => (imports, receive) => {
    compiled.then(m => WebAssembly.instantiate(m, imports)).then(receive, failed);
    return {};
  };
  const code = file => need(file, sized(file), module => module, true);
  const script = (file, made) => need(file, sized(file), bytes => runscript(bytes, made));
  const piece = name => need(SITE.face + name, sized(SITE.face + name));

  // The face's map: the characters of the core piece, those with a piece
  // of their own, and the blocks of 16 code points with a piece, each list
  // written as its steps, five bits a digit, the low first (fontpieces.cpp).
  const list = steps => {
    const out = [];
    let at = 0, step = 0, scale = 1;
    for (const digit of steps) {
      const last = "0123456789abcdefghijklmnopqrstuv".indexOf(digit);
      step += scale * (last >= 0 ? last : "wxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#$".indexOf(digit));
      scale *= 32;
      if (last >= 0) {
        out.push(at += step);
        step = 0;
        scale = 1;
      }
    }
    return new Set(out);
  };
  const core = list(FACEMAP.core), single = list(FACEMAP.single), block = list(FACEMAP.block);
  const hex = v => v.toString(16);
  // The pieces that hold a text's characters, as facepieces() names them
  // (no control character, a line's end among them, is ever drawn).
  const piecesfor = text => ["core.z", ...new Set([...text].map(c => c.codePointAt(0)).filter(c => c >= 0x20).map(c =>
    single.has(c) ? "u" + hex(c) + ".z" : !core.has(c) && block.has(c >> 4) ? "b" + hex(c >> 4) + ".z" : null)
    .filter(name => name))];
  // The letter the link holds, unpacked by the browser: a letter is no more
  // than 64 KB (letters.h), and no more is unpacked. "" where it holds none.
  const unpacked = () => {
    try {
      if (link[0] != "1")
        return Promise.resolve("");
      const packed = Uint8Array.from(atob(link.slice(1).replace(/-/g, "+").replace(/_/g, "/")), c => c.charCodeAt(0));
      const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate")).getReader();
      const chunks = [];
      let n = 0;
      const more = () => reader.read().then(({ done, value }) => {
        if (done)
          return new Blob(chunks).text();
        chunks.push(value);
        return (n += value.length) > 65536 ? reader.cancel().then(() => "") : more();
      });
      return more().catch(() => "");
    } catch (e) {           /* no base64, or no DecompressionStream: the reader names them all */
      return Promise.resolve("");
    }
  };

  // The program waits, once started, for the letter's files.
  const writefiles = Module.preRun.pop();
  let started;
  const starting = new Promise(done => { started = done; });
  Module.preRun.push(() => {
    addRunDependency("letter");
    started();
  });

  // The first wave, the longest first.
  Module.instantiateWasm = withcode(code(SITE.program[1]));
  const readercode = code(SITE.reader[1]);
  const programran = script(SITE.program[0], () => typeof removeRunDependency == "function");
  const pieces = { "core.z": piece("core.z") };
  const readerran = script(SITE.reader[0], () => typeof linkreader == "function");
  const face = piece("face.z");
  const letterpieces = unpacked().then(text => text ? piecesfor(text) : [])
    .then(names => names.forEach(n => pieces[n] || (pieces[n] = piece(n))), () => {});

  const said = { out: [], err: [] };
  const reader = readerran.then(() =>
    linkreader({ print: l => said.out.push(l), printErr: l => said.err.push(l), instantiateWasm: withcode(readercode) }));
  const say = (r, args) => {
    said.out = [];
    said.err = [];
    return r.callMain(args);
  };
  reader.then(r => {
    if (say(r, ["letter", link, "/made"]) != 0)
      return fail(said.err[0] || "这个链接读不出来", said.err[1] || "this link cannot be read");
    const title = said.out[0];
    document.title = title;
    Module.canvas.setAttribute("aria-label", title + "：信和回信的画面");
    return Promise.all([face, letterpieces]).then(([f]) => {
      r.FS.writeFile("/face.z", f);
      if (say(r, ["pieces", "/face.z"]) != 0)
        throw new Error(said.err[0]);
      // The pieces the reader names of what the letter draws: those the
      // page named of its characters, and any it could not.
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
