// Measures the web build in headless Chromium on 127.0.0.1 and prints its
// figures against their targets: what the page loads (raw and gzipped),
// its first frame after navigation start (median of 5 fresh profiles), and
// the CPU of all the browser's processes, idle and with one line opened,
// against a static page and against the same build with the literal loop
// (LITERAL: the whole canvas presented every frame).
//
//   node webbench.mjs WEBDIR LITERALDIR   (scripts/bench --web builds both)
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { gzipSync } from "node:zlib";

const require = createRequire(new URL("../tests/web/", import.meta.url));
const puppeteer = require("puppeteer-core");
const [webdir, literaldir] = process.argv.slice(2);
const seconds = 10;   /* each CPU sample */

// One server: / the program, /literal/ the literal loop, /static.html a
// page that shows the same canvas once and runs nothing, /floor.html one
// that changes a line's box of it (244 × 51) on every animation frame and
// does nothing else: what the browser itself spends on a trembling line.
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".png": "image/png", ".ico": "image/x-icon", ".ttf": "font/ttf" };
let served = [];
const server = createServer((req, res) => {
  let path = decodeURIComponent(new URL(req.url, "http://x").pathname);
  let dir = webdir;
  if (path === "/static.html") {
    res.writeHead(200, { "Content-Type": types[".html"] }).end(
      "<!doctype html><meta charset=utf-8><style>body{margin:0;display:flex;height:100vh;align-items:center;" +
      "justify-content:center}</style><canvas width=1140 height=570></canvas><script>" +
      "const c=document.querySelector('canvas').getContext('2d');c.fillStyle='#fff';c.fillRect(0,0,1140,570);" +
      "c.fillStyle='#F4F4F4';for(let i=0;i<6;i++)c.fillRect(50,60+70*i,400,52);</script>");
    return;
  }
  if (path === "/floor.html") {
    res.writeHead(200, { "Content-Type": types[".html"] }).end(
      "<!doctype html><meta charset=utf-8><canvas width=1140 height=570></canvas><script>" +
      "const c=document.querySelector('canvas').getContext('2d'),img=c.createImageData(244,51);" +
      "(function f(){img.data[0]^=255;c.putImageData(img,48,58);requestAnimationFrame(f)})();</script>");
    return;
  }
  if (path.startsWith("/literal/")) {
    dir = literaldir;
    path = path.slice("/literal".length);
  }
  if (path.endsWith("/"))
    path += "index.html";
  const file = join(dir, path);
  if (path.includes("..") || !existsSync(file)) {
    res.writeHead(404).end();
    return;
  }
  const data = readFileSync(file);
  served.push([path, data]);
  res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream" }).end(data);
});
await new Promise(ok => server.listen(0, "127.0.0.1", ok));
const origin = "http://127.0.0.1:" + server.address().port;
const chromium = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();

async function launch() {
  const profile = mkdtempSync(join(tmpdir(), "yanmo-bench-"));
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: profile,
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
  });
  browser.profile = profile;
  return browser;
}

async function close(browser) {
  await browser.close();
  rmSync(browser.profile, { recursive: true, force: true });
}

// A Date the bench sets, and the moment of the first present.
function instrument(start) {
  const RealDate = Date;
  const offset = RealDate.parse(start) - RealDate.now();
  window.Date = class extends RealDate {
    constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + offset); }
    static now() { return RealDate.now() + offset; }
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) {
    if (window.__firstframe === undefined)
      window.__firstframe = performance.now();
    return put.apply(this, a);
  };
}

async function open(browser, path, start = "2026-12-18T10:00:00Z") {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.emulateTimezone("UTC");
  await page.evaluateOnNewDocument(instrument, start);
  await page.goto(origin + path);
  return page;
}

// CPU seconds of the browser and every process under it.
function cputime(root) {
  const ticks = 100;   /* USER_HZ */
  const children = {};
  const times = {};
  for (const pid of readdirSync("/proc").filter(p => /^\d+$/.test(p))) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
      (children[fields[1]] ||= []).push(pid);
      times[pid] = (+fields[11] + +fields[12]) / ticks;
    } catch { /* gone */ }
  }
  let total = 0;
  for (const todo = [String(root)]; todo.length;) {
    const pid = todo.pop();
    total += times[pid] || 0;
    todo.push(...(children[pid] || []));
  }
  return total;
}

const settle = ms => new Promise(ok => setTimeout(ok, ms));

// Percent of a core the browser spends on a page in the state prepare() leaves it.
async function cpu(path, start, prepare = async () => {}) {
  const browser = await launch();
  try {
    const page = await open(browser, path, start);
    await page.waitForFunction(() => window.__firstframe !== undefined || document.readyState === "complete");
    await prepare(page);
    await settle(2000);
    const pid = browser.process().pid;
    const before = cputime(pid), t0 = performance.now();
    await settle(seconds * 1000);
    return 100 * (cputime(pid) - before) / ((performance.now() - t0) / 1000);
  } finally {
    await close(browser);
  }
}

async function openline0(page) {
  const [x, y] = await page.$eval("canvas", c => { const r = c.getBoundingClientRect(); return [r.x, r.y]; });
  await settle(300);
  await page.mouse.click(x + 60, y + 80);
  await settle(300);
  const hint = await page.evaluate(() => {
    const d = document.querySelector("canvas").getContext("2d").getImageData(470, 60, 1, 1).data;
    return d[0] === 0xFF && d[1] === 0xE0 && d[2] === 0xE0;
  });
  if (!hint)
    throw new Error("line 0 did not open");
}

/* ---------------------------------------------------------------- figures */

const median = xs => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const rows = [];
const row = (what, value, target, ok) => rows.push([what, value, target, ok ? "met" : "NOT MET"]);

served = [];
let browser = await launch();
let page = await open(browser, "/");
await page.waitForFunction(() => window.__firstframe !== undefined);
await close(browser);
served = [...new Map(served)];   /* the favicon is the icon the program loads */
const raw = served.reduce((n, [, d]) => n + d.length, 0);
const gz = served.reduce((n, [, d]) => n + gzipSync(d, { level: 9 }).length, 0);
for (const [path, d] of served)
  console.log(`  ${path.padEnd(24)} ${String(d.length).padStart(8)} B   gzip ${String(gzipSync(d, { level: 9 }).length).padStart(8)} B`);
row("transfer, raw", (raw / 1024).toFixed(0) + " KB", "≤ 1024 KB", raw <= 1024 * 1024);
row("transfer, gzip", (gz / 1024).toFixed(0) + " KB", "≤ 400 KB", gz <= 400 * 1024);

const firsts = [];
for (let k = 0; k < 5; k++) {
  browser = await launch();
  page = await open(browser, "/");
  await page.waitForFunction(() => window.__firstframe !== undefined);
  firsts.push(await page.evaluate(() => window.__firstframe));
  await close(browser);
}
row("first frame after navigation start, median of 5", median(firsts).toFixed(0) + " ms", "≤ 300 ms",
    median(firsts) <= 300);

const still = await cpu("/static.html");
const floor = await cpu("/floor.html");
const idle = await cpu("/", "2026-12-18T10:00:00Z");
const literalidle = await cpu("/literal/", "2026-12-18T10:00:00Z");
const opened = await cpu("/", "2026-12-18T11:11:00Z", openline0);
const literalopened = await cpu("/literal/", "2026-12-18T11:11:00Z", openline0);
row("CPU, static page, % of a core", still.toFixed(2), "", true);
row("CPU idle, % of a core", idle.toFixed(2), "≤ static + 0.3 = " + (still + 0.3).toFixed(2), idle <= still + 0.3);
row("CPU idle, literal loop", literalidle.toFixed(2), "", true);
row("CPU one line opened, above static", (opened - still).toFixed(2),
    "≤ (literal − static)/4 = " + ((literalopened - still) / 4).toFixed(2), opened - still <= (literalopened - still) / 4);
row("CPU one line opened, literal loop", literalopened.toFixed(2), "", true);
row("CPU of a bare page changing a line's box every frame, above static", (floor - still).toFixed(2), "", true);

console.log("\n| | figure | target | |\n|---|---|---|---|");
for (const r of rows)
  console.log("| " + r.join(" | ") + " |");
server.close();
process.exit(rows.every(r => r[3] === "met") ? 0 : 1);
