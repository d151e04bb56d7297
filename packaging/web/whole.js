// Whether a file of the site came whole: the one check that the site's
// pages and its worker make of every file before they use or keep it. A
// file named by its contents (NAME.HASH.EXT) has the SHA-256 whose first 16
// hex digits its name carries; a piece of the face, packed by zlib, unpacks
// to its end, its Adler-32 right (and the link reader checks it is the piece
// asked for). So a file a host sent cut short, the login page an airport's
// Wi-Fi sends in its place, a copy cut off half-way: none passes. A browser
// gives no digest to a page not served over https (nor its worker, which
// it does not start there); the hash goes unchecked then, and what takes
// the file finds what is wrong with it; so too where a browser cannot
// unpack a stream.
const FILECACHE = "yanmo-files";   /* the worker's cache of the site's files named by their contents */

// true: whole; false: not; null: not to be checked here.
function iswhole(url, bytes) {
  const name = new URL(url, location.href).pathname.split("/").pop();
  const named = /^[^.]+\.([0-9a-f]{16})\./.exec(name);
  if (named && self.crypto && crypto.subtle)
    return crypto.subtle.digest("SHA-256", bytes).then(d =>
      Array.from(new Uint8Array(d, 0, 8), b => b.toString(16).padStart(2, "0")).join("") == named[1]);
  if (name.endsWith(".z") && self.DecompressionStream)
    return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate")))
      .arrayBuffer().then(() => true, () => false);
  return Promise.resolve(null);
}
