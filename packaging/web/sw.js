// The site's worker (after whole.js): it keeps on a phone the site's files
// that a letter played there took, so that a link plays again with the
// host out of reach (a train, a plane, a host down), and a tab the phone
// dropped comes back as it was. It keeps only whole files: each is checked
// before it is kept, and one that is not is never kept. The files named by
// their contents are kept for ever: asked for, they come from what is
// kept, else from the host (and are kept); asked for past the browser's
// cache (a page that found its copy damaged), from the host, and kept
// anew. A page hands the worker's cache the files it took before it tells
// the worker of itself, so that none is fetched twice. Of the two pages,
// those a phone opened are kept as this version has them (a link's reader
// never fetches the writing page), and asked of the host first, whether it
// has changed: where the network is, a page comes fresh, and where it is
// not, or a page has not come whole within a few seconds, the kept one.
// A new version keeps, as it installs, what a letter needs to play (the
// program, the link reader, the face's map and its commonest characters),
// and pages of its own, the ones the old one kept, fetched anew, so that
// an old version's letter still open never meets a new one's page; once
// no page of the old one is open, it drops what the old one kept that its
// own table does not name. Nothing of any letter is kept: a letter is in
// the address's #, which is no part of any request, and is cut from what
// is kept all the same. The site's build writes its table (@SITE@) and
// names this version by the table and the pages (@KEPT@).
const SITE = @SITE@;
const PAGES = "yanmo-pages-@KEPT@";
const scope = new URL("./", self.location.href).href;
const pages = [scope + "index.html", scope + "letter.html"];
const named = [...SITE.program, ...SITE.reader, ...SITE.tool, SITE.template, SITE.licence].map(f => scope + f);
const needed = [...SITE.program, ...SITE.reader, SITE.face + "face.z", SITE.face + "core.z"].map(f => scope + f);

const bare = url => url.split("#")[0];
const isnamed = url => named.includes(url) || url.startsWith(scope + SITE.face);
const pageof = url => url == scope ? pages[0] : pages.includes(url) ? url : null;
const keptas = (bytes, r) => new Response(bytes, { headers: { "Content-Type": r.headers.get("Content-Type") || "" } });

// A file of the site from the host, kept if it came whole; the answer as
// it came, for the page to check as it takes it.
function fetchkept(request, url) {
  return fetch(request).then(r => {
    if (r.ok)
      r.clone().arrayBuffer().then(b => iswhole(url, b).then(checked => caches.open(FILECACHE).then(c =>
        checked === false ? c.delete(url) : c.put(url, keptas(b, r)))))
        .catch(() => {});
    return r;
  });
}

// What a letter needs, whole: kept, or else from the host, past the
// browser's cache where the copy there was damaged. Not to be had, the
// version does not install, and the browser tries again another time.
function keepneeded(c, url, tries = 0) {
  return c.match(url).then(had => had || fetch(new Request(url, { cache: tries ? "reload" : "default" })).then(r => {
    if (!r.ok)
      throw new Error(url + ": " + r.status);
    return r.arrayBuffer().then(b => iswhole(url, b).then(checked => {
      if (checked === false && tries)
        throw new Error(url + " came damaged");
      return checked === false ? keepneeded(c, url, 1) : c.put(url, keptas(b, r));
    }));
  }));
}

self.addEventListener("install", e => {
  e.waitUntil(caches.open(FILECACHE).then(c => Promise.all(needed.map(url => keepneeded(c, url))))
    .then(() => caches.keys())
    .then(keys => Promise.all(keys.filter(k => k.startsWith("yanmo-pages-") && k != PAGES)
                                  .map(k => caches.open(k).then(c => c.keys()))))
    .then(kept => caches.open(PAGES).then(c => c.addAll([...new Set(kept.flat().map(r => r.url))]
                                                           .map(p => new Request(p, { cache: "reload" }))))));
});

self.addEventListener("activate", e => {
  e.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith("yanmo-pages-") && k != PAGES).map(k => caches.delete(k))))
    .then(() => caches.open(FILECACHE))
    .then(c => c.keys().then(kept => Promise.all(kept.filter(r => !isnamed(r.url)).map(r => c.delete(r)))))
    .then(() => self.clients.claim()));
});

// A page opened, itself before the worker was there to keep it: from the
// browser's own cache where it still stands, else from the host.
self.addEventListener("message", e => {
  const urls = (e.data && e.data.keep || []).map(bare).map(pageof).filter(url => url);
  e.waitUntil(caches.open(PAGES).then(c => Promise.all(urls.map(url => c.match(url).then(had =>
    had || fetch(new Request(url, { cache: "force-cache" })).then(r => r.ok && c.put(url, r)).catch(() => {}))))));
});

self.addEventListener("fetch", e => {
  const url = bare(e.request.url);
  if (e.request.method != "GET")
    return;
  if (isnamed(url))
    e.respondWith(e.request.cache == "reload" ? fetchkept(e.request, url)
                  : caches.open(FILECACHE).then(c => c.match(url)).then(had => had || fetchkept(e.request, url)));
  else if (pageof(url)) {
    // A network that has not given the whole page within a few seconds is none: the kept page comes.
    const kept = () => caches.open(PAGES).then(c => c.match(pageof(url)));
    const fresh = fetch(url, { cache: "no-cache" }).then(r => r.blob().then(b => new Response(b, r)));
    fresh.catch(() => {});
    const late = new Promise(done => setTimeout(done, 4000)).then(kept).then(k => k || fresh);
    e.respondWith(Promise.race([fresh, late]).catch(() => kept().then(k => k || Response.error())));
  }
});
