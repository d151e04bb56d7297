// The site's worker: it keeps on a phone the site's files that a letter
// played there took, so that a link plays again with the host out of
// reach (a train, a plane, a host down), and a tab the phone dropped comes
// back as it was. The files named by their contents are kept for ever:
// asked for, they come from what is kept, else from the host, and are
// kept. Of the two pages, those a phone opened are kept as this version
// has them (a link's reader never fetches the writing page), and asked of
// the host first: where the network is, a page comes fresh, and where it
// is not, kept. A new version keeps pages of its own, the ones the old one
// kept, fetched anew, so that an old version's letter still open never
// meets a new one's page; once no page of the old one is open, it drops
// what the old one kept that its own table does not name. Nothing of any
// letter is kept: a letter is in the address's #, which is no part of any
// request, and is cut from what is kept all the same. The site's build
// writes its table (@SITE@) and names this version by the table and the
// pages (@KEPT@).
const SITE = @SITE@;
const FILES = "yanmo-files", PAGES = "yanmo-pages-@KEPT@";
const scope = new URL("./", self.location.href).href;
const pages = [scope + "index.html", scope + "letter.html"];
const named = [...SITE.program, ...SITE.reader, ...SITE.tool, SITE.template, SITE.licence].map(f => scope + f);

const bare = url => url.split("#")[0];
const isnamed = url => named.includes(url) || url.startsWith(scope + SITE.face);
const pageof = url => url == scope ? pages[0] : pages.includes(url) ? url : null;

self.addEventListener("install", e => {
  e.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith("yanmo-pages-") && k != PAGES)
                                  .map(k => caches.open(k).then(c => c.keys()))))
    .then(kept => caches.open(PAGES).then(c => c.addAll([...new Set(kept.flat().map(r => r.url))]
                                                           .map(p => new Request(p, { cache: "reload" }))))));
});

self.addEventListener("activate", e => {
  e.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith("yanmo-pages-") && k != PAGES).map(k => caches.delete(k))))
    .then(() => caches.open(FILES))
    .then(c => c.keys().then(kept => Promise.all(kept.filter(r => !isnamed(r.url)).map(r => c.delete(r)))))
    .then(() => self.clients.claim()));
});

// What a page took, itself too, before the worker was there to keep it:
// from the browser's own cache where it still stands.
self.addEventListener("message", e => {
  const urls = (e.data && e.data.keep || []).map(bare);
  e.waitUntil(Promise.all(urls.map(url => isnamed(url) ? [FILES, url] : pageof(url) ? [PAGES, pageof(url)] : null)
    .filter(kept => kept).map(([name, url]) => caches.open(name).then(c => c.match(url).then(had =>
      had || fetch(new Request(url, { cache: "force-cache" })).then(r => r.ok && c.put(url, r)).catch(() => {}))))));
});

self.addEventListener("fetch", e => {
  const url = bare(e.request.url);
  if (e.request.method != "GET")
    return;
  if (isnamed(url))
    e.respondWith(caches.open(FILES).then(c => c.match(url).then(had => had || fetch(url).then(r => {
      if (r.ok)
        c.put(url, r.clone());
      return r;
    }))));
  else if (pageof(url)) {
    // A network that answers late is none: the kept page comes after a few seconds.
    const kept = () => caches.open(PAGES).then(c => c.match(pageof(url)));
    const fresh = fetch(e.request);
    fresh.catch(() => {});
    const late = new Promise(done => setTimeout(done, 4000)).then(kept).then(k => k || fresh);
    e.respondWith(Promise.race([fresh, late]).catch(() => kept().then(k => k || Response.error())));
  }
});
