// letter.html, on the site that serves every letter: it plays the letter
// its link carries, the part of the address after # (which no request
// holds). The link reader (linkreader.js: the one reading of links and of
// letters, built apart from the program) reads it, draws its clock
// pictures and unpacks the web's font; then the program every letter's
// page runs is given those files as that page gives them, and plays the
// letter as its own page would, checking it first. A link that holds no
// letter, or a file of the site that cannot be had, is said in place of
// the canvas, in Chinese and then in English. This script stands in the
// program's place in the page's template; the site's build names the
// files beside it by their contents.
(() => {
  const READER = "@READER@", PROGRAM = "@PROGRAM@", FONT = "@FONT@";
  // Another link pasted into this tab changes only the address's #: the
  // page is the other letter's once loaded again.
  addEventListener("hashchange", () => location.reload());
  const fetched = url => fetch(url).then(r => {
    if (!r.ok)
      throw new Error(url + ": " + r.status);
    return r;
  });
  const script = src => new Promise((done, fail) => {
    const s = document.createElement("script");
    s.src = src;
    s.onload = done;
    s.onerror = () => fail(new Error(src));
    document.body.append(s);
  });
  const program = fetched(PROGRAM).then(r => r.text()), font = fetched(FONT).then(r => r.arrayBuffer());
  const said = { out: [], err: [] };
  script(READER).then(() => linkreader({ print: l => said.out.push(l), printErr: l => said.err.push(l) }))
    .then(reader => {
      let link = location.hash.slice(1);
      try {             /* an app that passed the link on may have written its characters as %xx */
        link = decodeURIComponent(link);
      } catch (e) {
      }
      if (reader.callMain(["letter", link, "/made"]) != 0)
        return Module.fail(said.err[0] || "这个链接读不出来", said.err[1] || "this link cannot be read");
      const title = said.out[0];
      document.title = title;
      Module.canvas.setAttribute("aria-label", title + "：信和回信的画面");
      // The letter and its pictures as the page's own files; the font,
      // the heaviest, written straight where the program opens it.
      const files = reader.FS.readdir("/made/assets").filter(f => f[0] != ".")
        .map(f => "assets/" + f + " " + btoa(Array.from(reader.FS.readFile("/made/assets/" + f),
                                                      b => String.fromCharCode(b)).join("")));
      return Promise.all([program, font]).then(([text, packed]) => {
        reader.FS.writeFile("/font.z", new Uint8Array(packed));
        if (reader.callMain(["unpack", "/font.z", "/font"]) != 0)
          throw new Error(FONT);
        const face = reader.FS.readFile("/font");
        document.getElementById("files").textContent = files.join("\n");
        Module.preRun.push(() => FS.writeFile("wqy-microhei.ttf", face));
        return script(URL.createObjectURL(new Blob([text], { type: "text/javascript" })));
      });
    })
    .catch(e => Module.fail("这个页面的文件没能载入（" + e.message + "）：请检查网络，再打开一次这个链接",
                            "this page's files could not be loaded (" + e.message + "): check the network, " +
                            "and open the link again"));
})();
