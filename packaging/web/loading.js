// How a page of the site takes the site's files (after whole.js): each
// fetched whole, its bytes counted as they come, checked, and asked for
// again until it comes whole. A copy that was not whole is dropped from
// the worker's cache and asked for past the browser's own (cache: reload),
// where a host may have kept it; so is one the page could not take (code
// that does not compile, a script that did not do what it is for). Nothing
// stops at a damaged file: the page says, in Chinese and then in English,
// what it waits for and whose it is: the network (absent: the files come
// once it is back), the site (it answered with an error, or sent a damaged
// file: asked again a few seconds on), or, a second on with nothing yet to
// show, the files still on their way, with a bar of how much has come (the
// words said once, a status, the bar no live region). Every file the page
// took whole it hands to the worker's cache, so that the worker need not
// fetch it again (a browser may keep no HTTP cache: a private window).

//  fault      Chinese                                                  English
const WAITWORDS = {
  network: ["{what}要的文件有一部分没能取到：它需要联网一次。网络回来后，它会自己再取。",
            "Some of the files {what} needs could not be had: it needs the network once. Once the network is back, " +
            "it fetches them by itself."],
  error:   ["网站没有给出{what}要的一个文件（它答：{status}）：过几秒再取一次。",
            "The site did not give a file {what} needs (it answered {status}): trying again in a few seconds."],
  damaged: ["网站发来的一个文件坏了（也许网站正在更新，或者这里的网络要先登录）：过几秒再取一次。",
            "The site sent a damaged file (it may be in the middle of an update, or this network may want you to " +
            "log in first): trying again in a few seconds."],
  slow:    ["{what}正在路上：网络很慢，下面是已经到了多少。",
            "{What} is on its way: the network is slow; below, how much of it has come."],
};

const loading = {
  what: ["这封信", "this letter"],   /* what the page is, in its words */
  before: null,                      /* what the notice stands before (none: first in the page) */
  hides: null,                       /* what it stands in place of, or null */
  got: new Map(),                    /* each file asked for: its bytes come so far */
  sizes: new Map(),                  /* and how many it has, as the site's table or its answer says */
  faults: new Map(),                 /* each file that failed, and how: [fault, status] */
  taken: new Map(),                  /* each file come whole: [bytes, type], for the worker */
  slow: false,                       /* a second has gone with nothing to show */
  done: false,                       /* the page has what it waited for */
  notice: null,
};

// A file of the site, whole, taken by use (bytes => what the page makes of
// them; its throwing says the file was not what it should be): asked for
// until it comes. size: its bytes, as the site's table has them, or 0.
// code: WebAssembly, compiled as it comes, use given the module (made only
// once the bytes are checked).
function need(url, size = 0, use = bytes => bytes, code = false) {
  url = new URL(url, location.href).href;
  if (!loading.timer)
    loading.timer = setTimeout(() => { loading.slow = true; sayloading(); }, 1000);
  loading.sizes.set(url, size);
  let tries = 0;
  // The first try takes the answer the page's head asked for, where it did.
  const asked = () => {
    const early = !tries && self.early && self.early[url];
    const answer = early ? (delete self.early[url], early) : fetch(url, { cache: tries ? "reload" : "default" });
    tries++;
    return answer;
  };
  const attempt = () => asked().then(r => {
    if (!r.ok)
      throw ["error", r.status];
    if (!loading.sizes.get(url))
      loading.sizes.set(url, +r.headers.get("Content-Length") || 0);
    let stream = r.body, compiled = null;
    if (code && stream) {
      const [mine, compiler] = stream.tee();
      stream = mine;
      compiled = WebAssembly.compileStreaming(new Response(compiler, { headers: { "Content-Type": "application/wasm" } }));
      compiled.catch(() => {});         /* a file not whole is said as such, below */
    }
    return body(url, stream, r).then(bytes => iswhole(url, bytes).then(checked => {
      if (checked === false)
        throw ["damaged"];
      return (compiled || Promise.resolve(code ? WebAssembly.compile(bytes) : bytes)).then(use).then(made => {
        loading.taken.set(url, [bytes, r.headers.get("Content-Type") || ""]);
        return made;
      }, e => {
        if (checked)           /* the very bytes the site was built with: no fetch mends it */
          throw ["broken", e];
        throw ["damaged"];
      });
    }));
  }).then(made => {
    loading.faults.delete(url);
    sayloading();
    return made;
  }, fault => {
    if (fault[0] == "broken")
      throw fault[1];
    loading.faults.set(url, Array.isArray(fault) ? fault : ["network"]);
    loading.got.set(url, 0);
    sayloading();
    if (loading.faults.get(url)[0] == "damaged" && self.caches)
      caches.open(FILECACHE).then(c => c.delete(url)).catch(() => {});
    return again().then(attempt);
  });
  return attempt();
}

// The body (stream, of the answer r), its bytes counted for the bar as they come.
function body(url, stream, r) {
  if (!stream)
    return r.arrayBuffer().then(b => new Uint8Array(b));
  const reader = stream.getReader(), chunks = [];
  let n = 0;
  const more = () => reader.read().then(({ done, value }) => {
    if (done)
      return;
    chunks.push(value);
    n += value.length;
    loading.got.set(url, n);
    showcome();
    return more();
  });
  return more().then(() => {
    const bytes = new Uint8Array(n);
    chunks.reduce((at, c) => (bytes.set(c, at), at + c.length), 0);
    return bytes;
  });
}

// A script of the site run, and checked to have done what it is for (made()
// true): one cut short, or no script at all, runs nothing, yet the browser
// says it loaded.
function runscript(bytes, made) {
  return new Promise((done, fail) => {
    const s = document.createElement("script");
    s.src = URL.createObjectURL(new Blob([bytes], { type: "text/javascript" }));
    s.onload = () => made() ? done() : fail(new Error("the script did not run"));
    s.onerror = () => fail(new Error("the script did not load"));
    document.body.append(s);
  });
}

// At once when the browser says the network is back, else a few seconds on.
function again() {
  return new Promise(done => {
    const timer = setTimeout(done, 5000);
    addEventListener("online", () => { clearTimeout(timer); done(); }, { once: true });
  });
}

// The page has what it waited for: what it fetches after is said only if
// it fails.
function loaded() {
  loading.done = true;
  clearTimeout(loading.timer);
  sayloading();
}

// What the page waits for, said in place of what it hides: the network's
// absence first, then the site's fault, then the files on their way.
function sayloading() {
  const faults = [...loading.faults.values()];
  const fault = ["network", "damaged", "error"].map(f => faults.find(([k]) => k == f)).find(f => f);
  const kind = typeof Module == "object" && Module.failed ? null
             : fault ? fault[0] : loading.slow && !loading.done ? "slow" : null;
  if (!kind) {
    if (loading.notice && loading.notice.isConnected) {
      loading.notice.remove();
      if (loading.hides)
        loading.hides.hidden = false;
    }
    return;
  }
  if (!loading.notice) {
    loading.notice = document.createElement("div");
    loading.notice.id = "waiting";
    loading.notice.innerHTML = '<div role="status"><p lang="zh-CN"></p><p lang="en"></p></div>' +
                               '<div style="margin: 0 1em; font: 16px sans-serif"><progress style="width: 12em" ' +
                               'aria-label="已经到了 · come so far"></progress> <span></span></div>';
  }
  const [zh, en] = WAITWORDS[kind].map((w, k) => w.replace("{what}", loading.what[k])
    .replace("{What}", loading.what[1][0].toUpperCase() + loading.what[1].slice(1)).replace("{status}", fault && fault[1]));
  const [pzh, pen] = loading.notice.querySelectorAll("p");
  if (pzh.textContent != zh) {        /* a status says its words once, when they change */
    pzh.textContent = zh;
    pen.textContent = en;
  }
  if (!loading.notice.isConnected) {
    if (loading.hides)
      loading.hides.hidden = true;
    if (loading.before)
      loading.before.before(loading.notice);
    else
      document.body.prepend(loading.notice);
  }
  showcome();
}

// How much of what the page asked for has come: the bar, and in figures.
function showcome() {
  if (!loading.notice || !loading.notice.isConnected)
    return;
  const come = [...loading.got.values()].reduce((a, b) => a + b, 0);
  const all = Math.max(come, [...loading.sizes.values()].reduce((a, b) => a + b, 0));
  const bar = loading.notice.querySelector("progress");
  bar.max = all || 1;
  bar.value = come;
  loading.notice.querySelector("span").textContent = Math.round(come / 1024) + " KB / " + Math.round(all / 1024) + " KB";
}

// Every file the page took whole, into the worker's cache, named as the
// worker names them, before the worker is told of the page: it then has
// them without asking the host again.
function tokeep() {
  if (!self.caches)
    return Promise.resolve();
  return caches.open(FILECACHE).then(c => Promise.all([...loading.taken].map(([url, [bytes, type]]) =>
    c.put(url, new Response(bytes, { headers: type ? { "Content-Type": type } : {} }))))).catch(() => {});
}
