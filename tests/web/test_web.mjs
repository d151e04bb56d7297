// The web build (dist/web) in headless Chromium, served on 127.0.0.1, as
// a person would use it: the page's pixels against the Linux program's
// (REFERENCE, from tests/e2e/linuxpage.py), the wheel and its bounds, the
// puzzle played against a replaced Date, a reload sealing everything
// again, a phone's tap and swipe, a missing or damaged data file, and a
// page that never scrolls, stores nothing and asks no other origin.
//
//   node test_web.mjs WEBDIR REFERENCE [OUT]
// CHROMIUM names the browser (default: chromium on PATH).
import { createServer } from "node:http";
import { readFileSync, existsSync } from "node:fs";
import { join, extname } from "node:path";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import puppeteer from "puppeteer-core";

const [webdir, reference, out] = process.argv.slice(2);
const W = 1140, H = 570;
let passed = 0, failed = 0;

function check(ok, what) {
  ok ? passed++ : failed++;
  console.log((ok ? "ok    " : "FAIL  ") + what);
  return ok;
}

/* ---------------------------------------------------------------- the server */

// Serves WEBDIR; under /missing/ the same without assets/3.png, under
// /damaged/ with a 3.png cut in half.
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".png": "image/png", ".ico": "image/x-icon", ".ttf": "font/ttf", ".txt": "text/plain" };
const asked = [];   /* every URL the pages request */
const server = createServer((req, res) => {
  let path = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const variant = path.match(/^\/(missing|damaged)\//)?.[1];
  if (variant)
    path = path.slice(variant.length + 1);
  if (path.endsWith("/"))
    path += "index.html";
  const file = join(webdir, path);
  if (path.includes("..") || !existsSync(file) || (variant === "missing" && path === "/assets/3.png")) {
    res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
    return;
  }
  let data = readFileSync(file);
  if (variant === "damaged" && path === "/assets/3.png")
    data = data.subarray(0, data.length >> 1);
  res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream" }).end(data);
});
await new Promise(ok => server.listen(0, "127.0.0.1", ok));
const origin = "http://127.0.0.1:" + server.address().port;

/* ---------------------------------------------------------------- the browser */

function chromium() {
  if (process.env.CHROMIUM)
    return process.env.CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("no chromium on PATH (set CHROMIUM)");
  }
}
const profile = mkdtempSync(join(tmpdir(), "yanmo-chromium-"));
const browser = await puppeteer.launch({
  executablePath: chromium(),
  headless: true,
  userDataDir: profile,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
});

// Before the page's scripts: a Date the test sets (UTC, as the page's time
// zone), and a count of what the page asks of the browser's scheduling and
// of the canvas.
function instrument(start) {
  const RealDate = Date;
  let offset = RealDate.parse(start) - RealDate.now();
  window.__setclock = when => { offset = RealDate.parse(when) - RealDate.now(); };
  window.Date = class extends RealDate {
    constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + offset); }
    static now() { return RealDate.now() + offset; }
  };
  const seen = window.__seen = { frames: 0, timers: 0, puts: [] };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = f => { seen.frames++; return raf(f); };
  const timeout = window.setTimeout.bind(window);
  window.setTimeout = (f, ms, ...a) => { seen.timers++; return timeout(f, ms, ...a); };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (img, x, y) {
    seen.puts.push([x, y, img.width, img.height]);
    return put.call(this, img, x, y);
  };
}

async function open(path = "/", start = "2026-12-18T10:00:00Z", device = null) {
  const page = await browser.newPage();
  if (device)
    await page.emulate(device);
  else
    await page.setViewport({ width: 1280, height: 720 });
  await page.emulateTimezone("UTC");
  const errors = [];
  page.on("pageerror", e => errors.push(String(e)));
  page.on("request", r => asked.push(r.url()));
  await page.evaluateOnNewDocument(instrument, start);
  await page.goto(origin + path);
  page.errors = errors;
  return page;
}

// The canvas's pixels as an RGBA buffer, once it has drawn.
async function pixels(page) {
  await page.waitForFunction(() => window.__seen.puts.length > 0, { timeout: 10000 });
  const b64 = await page.evaluate(() => {
    const c = document.querySelector("canvas");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let s = "";
    for (let i = 0; i < d.length; i += 0x8000)
      s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, "base64");
}

const rgb = (px, x, y) => {
  const i = 4 * (y * W + x);
  return ((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]).toString(16).toUpperCase().padStart(6, "0");
};

// Waits until the canvas shows the colour at (x, y).
async function shows(page, x, y, colour, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const px = await pixels(page);
    if (rgb(px, x, y) === colour)
      return px;
    if (Date.now() > end)
      return null;
    await new Promise(ok => setTimeout(ok, 50));
  }
}

function ppm(path) {
  const data = readFileSync(path);
  const header = data.subarray(0, 20).toString("latin1").split(/\s+/);
  const [w, h] = [+header[1], +header[2]];
  const start = data.length - 3 * w * h;
  return { w, h, rgb: data.subarray(start) };
}

// The largest difference of any channel between the canvas and a screenshot.
function difference(px, shot) {
  let most = 0;
  for (let p = 0; p < W * H; p++)
    for (let c = 0; c < 3; c++)
      most = Math.max(most, Math.abs(px[4 * p + c] - shot.rgb[3 * p + c]));
  return most;
}

const wheel = async (page, steps) => {
  for (let k = 0; k < Math.abs(steps); k++) {
    await page.mouse.move(600, 300);
    await page.mouse.wheel({ deltaY: steps > 0 ? 100 : -100 });
    await new Promise(ok => setTimeout(ok, 30));
  }
};
const settle = ms => new Promise(ok => setTimeout(ok, ms));
const scrolled = page => page.evaluate(() => [scrollX, scrollY, visualViewport.scale]);

/* ---------------------------------------------------------------- the page */

try {
  let page = await open();
  const top = await pixels(page);
  check(await page.title() === "雁·陌", "the page is titled 雁·陌");
  check(await page.$eval("link[rel=icon]", l => l.getAttribute("href")) === "assets/icon.ico",
        "its favicon is the program's icon");
  const box = await page.$eval("canvas", c => { const r = c.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
  check(box[2] === W && box[3] === H && Math.abs(box[0] - (1280 - W) / 2) < 1 && Math.abs(box[1] - (720 - H) / 2) < 1,
        "the 1140 × 570 canvas stands in the middle: " + box.join(" "));
  const atop = difference(top, ppm(join(reference, "top.ppm")));
  check(atop <= 1, "at the top its pixels are the Linux program's within one level (" + atop + ")");
  if (out)
    await (await page.$("canvas")).screenshot({ path: join(out, "web.png") });

  // Asleep at 10:00: no animation frames, a timer or two a second at most.
  await settle(300);
  let before = await page.evaluate(() => ({ ...window.__seen, puts: window.__seen.puts.length }));
  await settle(2000);
  let after = await page.evaluate(() => ({ ...window.__seen, puts: window.__seen.puts.length }));
  check(after.frames === before.frames && after.timers - before.timers <= 5 && after.puts === before.puts,
        "with nothing trembling no frame runs: " + (after.frames - before.frames) + " animation frames, " +
        (after.timers - before.timers) + " timers, " + (after.puts - before.puts) + " presents in 2 s");

  await wheel(page, 12);
  let bottom = await shows(page, 50, 80, "FAFAFA");
  const abottom = bottom ? difference(bottom, ppm(join(reference, "bottom.ppm"))) : 255;
  check(abottom <= 1, "after twelve wheel steps too (" + abottom + ")");
  await wheel(page, 1);
  await settle(200);
  check(Buffer.compare(await pixels(page), bottom) === 0, "a thirteenth step does nothing");
  await wheel(page, -12);
  await settle(200);
  check(Buffer.compare(await pixels(page), top) === 0, "twelve steps back return to the top");
  await wheel(page, -1);
  await settle(200);
  check(Buffer.compare(await pixels(page), top) === 0, "a step away at the top does nothing");
  check((await scrolled(page)).join() === "0,0,1", "the wheel never scrolls or zooms the browser's page");

  check(await page.evaluate(() => document.cookie === "" && localStorage.length === 0 && sessionStorage.length === 0),
        "nothing is stored: no cookies, no local storage");
  const dbs = await page.evaluate(async () => (await indexedDB.databases()).length);
  check(dbs === 0, "no databases");
  check(page.errors.length === 0, "no script errors: " + page.errors.join("; "));
  await page.close();

  /* ------------------------------------------------------------ the puzzle */

  page = await open("/", "2026-12-18T11:11:00Z");
  let a = await pixels(page);
  await settle(100);
  let b = await pixels(page);
  const region = (px, x0, y0, x1, y1) => {
    const rows = [];
    for (let y = y0; y < y1; y++)
      rows.push(px.subarray(4 * (y * W + x0), 4 * (y * W + x1)));
    return Buffer.concat(rows);
  };
  let moved = false;
  for (let k = 0; k < 20 && !moved; k++) {
    b = await pixels(page);
    moved = Buffer.compare(region(a, 48, 58, 472, 122), region(b, 48, 58, 472, 122)) !== 0;
  }
  check(moved, "at 11:11 line 0 trembles");
  const [cx, cy] = await page.$eval("canvas", c => { const r = c.getBoundingClientRect(); return [r.x, r.y]; });
  await page.mouse.click(cx + 60, cy + 80);
  const opened = await shows(page, 470, 60, "FFE0E0");
  check(opened && rgb(opened, 475, 75) !== "FFE0E0", "a click opens it with its red hint");
  await settle(300);
  const puts = await page.evaluate(() => window.__seen.puts.slice(-20));
  check(puts.length === 20 && puts.every(([x, y, w, h]) => w <= 428 && h <= 68),
        "while it trembles, each frame presents only its box: " + JSON.stringify(puts.slice(-2)));
  await page.evaluate(() => window.__setclock("2026-12-18T18:07:00Z"));
  const five = await shows(page, 470, 410, "D0FFD0", 3000);
  check(five && rgb(five, 635, 425) === "FFFAEB", "at 18:07 line 5 is unsealed, never opened, with its clock picture");
  await page.evaluate(() => window.__setclock("2026-12-18T18:15:00Z"));
  const unsealed = await shows(page, 470, 60, "D0FFD0", 3000);
  check(unsealed && rgb(unsealed, 635, 75) === "FFFAEB", "at 18:15 line 0, with its badge and clock picture: " +
        (unsealed ? rgb(unsealed, 635, 75) : "no badge"));
  if (out && unsealed)
    await (await page.$("canvas")).screenshot({ path: join(out, "web-unsealed.png") });
  // The reload starts at 11:11 again, when line 0 is awake but sealed.
  await page.reload();
  const reloaded = await shows(page, 470, 60, "FFFFFF", 5000);
  const refshot = ppm(join(reference, "top.ppm"));
  let sealedagain = !!reloaded;
  for (let y = 0; y < H && sealedagain; y++)
    for (let x = 0; x < W; x++)
      if ((x < 48 || x >= 472 || y < 58 || y >= 122) &&
          [0, 1, 2].some(c => Math.abs(reloaded[4 * (y * W + x) + c] - refshot.rgb[3 * (y * W + x) + c]) > 1)) {
        sealedagain = false;
        break;
      }
  check(sealedagain, "a reload seals every line again");
  await page.close();

  /* ------------------------------------------------------------ a phone */

  const phone = { viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
                  userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36" };
  page = await open("/", "2026-12-18T11:11:00Z", phone);
  const shown = await pixels(page);
  const c = await page.$eval("canvas", c => { const r = c.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
  check(Math.abs(c[2] - 390) < 1 && Math.abs(c[3] - 195) < 1, "on a phone the canvas fits the width at 2:1: " + c.join(" "));
  const at = (x, y) => [c[0] + x * c[2] / W, c[1] + y * c[3] / H];
  await page.touchscreen.tap(...at(60, 80));
  check(await shows(page, 470, 60, "FFE0E0"), "a tap opens the trembling line");
  const from = at(600, 400), to = at(600, 270);
  await page.touchscreen.touchStart(...from);
  for (let k = 1; k <= 5; k++)
    await page.touchscreen.touchMove(from[0], from[1] + (to[1] - from[1]) * k / 5);
  await page.touchscreen.touchEnd();
  await settle(300);
  const swiped = await pixels(page);
  // Finger up 130 page pixels: three steps, the page 120 px up. Compare the
  // strip left of the lines, which no tremble reaches.
  let same = true;
  for (let y = 0; y + 120 < H; y++)
    same = same && Buffer.compare(region(swiped, 0, y, 45, y + 1), region(shown, 0, y + 120, 45, y + 121)) === 0;
  check(same, "a swipe up moves the page up a step per 40 px");
  check((await scrolled(page)).join() === "0,0,1", "a swipe never scrolls or zooms the browser's page");
  await page.close();

  /* ------------------------------------------------------------ failures */

  for (const [path, says] of [["/missing/", "assets/3.png"], ["/damaged/", "assets/3.png"]]) {
    page = await open(path);
    const text = await page.waitForSelector("p", { timeout: 10000 }).then(p => p.evaluate(e => e.textContent), () => "");
    check(text.includes(says) && !(await page.$("canvas")),
          (path === "/missing/" ? "a missing" : "a damaged") + " data file is named in place of the canvas: " + text);
    await page.close();
  }

  const elsewhere = asked.filter(u => !u.startsWith(origin + "/"));
  check(asked.length > 0 && elsewhere.length === 0, "the page asks nothing of any other origin: " +
        (elsewhere.join(" ") || asked.length + " requests, all to " + origin));
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(passed + " passed, " + failed + " failed");
process.exit(failed ? 1 : 0);
