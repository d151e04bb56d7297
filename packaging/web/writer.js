// The page for writing letters (writer.html.in): the form and the letter's
// text kept in step, each change read and checked by lettertool (its script
// follows this one), every fault said at its field in the form's words,
// the letter's own page playing it at a preview clock, the draft kept in
// this browser, and Download making the letter's page. Nothing here checks
// a letter: lettertool does, and the form says what it found. The form
// takes typing at once, before lettertool is there: what is typed then is
// kept, and stays when the draft is put into the form.
//
// In one file, the page carries everything it works with. On the site
// (its table, site.json, among the page's files) it fetches lettertool,
// the program and what a letter's page is made of from beside it, and of
// the web's face the pieces that hold the characters its letters draw,
// each as a character first comes, joined into the font it checks and
// makes pages with (tools/fontpieces.cpp); and it sends letters as links.

// What lettertool says, line by line; it runs once its code is ready.
var Module = { out: [], err: [], print: line => Module.out.push(line), printErr: line => Module.err.push(line),
               onRuntimeInitialized: () => start() };

const VERSION = document.querySelector("meta[name=version]").content;
// The draft, the fields the writer has left (their faults are shown), and
// the last letter the preview could show, as this browser keeps them.
const DRAFT = "yanmo-writer-draft", LEFT = "yanmo-writer-left", SHOWN = "yanmo-writer-shown";
// What was typed into the form before lettertool came: each input's value, by its id.
const TYPED = "yanmo-writer-typed";
// The files lettertool makes a letter's page of, by the names the build
// gives them, and the letter to begin with.
const PACKED = "/wqy-microhei-whole.ttf.z", FONT = "/wqy-microhei-whole.ttf", TEMPLATE = "/page.html.in",
      PROGRAM = "/yanmo.js", LICENCE = "/wqy-microhei.ttf.LICENSE.txt", EXAMPLE = "/yanmo.txt";
const PAGEFONT = "/wqy-microhei.ttf";       // where a letter's page opens its font
const FACE = "/face.z";                     // on the site: the face's tables and the map of its pieces
const $ = id => document.getElementById(id);

// The fields, numbered as lettertool numbers them.
const TITLE = 0, NAME = 1, HEADING = 2, LINE = 4, SEAL = 16, HINT = 28, BADGE = 29, NFIELDS = 30;
const SEALED = k => k < 6 || k == 8;        // every line of the letter, and the reply's third
const ORDINAL = ["一", "二", "三", "四", "五", "六"];

// The form, in the letter's order: each field's number, its key in the
// letter, its label in Chinese and in English, and what it is for.
//  field             key        Chinese                English                     about
const FORM = [
  [TITLE,             "title",   "标题",                "Title",                    "窗口和网页的标题 · the title of the window and the page"],
  [NAME,              "name",    "文件名",              "File name",                "只用小写英文字母、数字和 -，比如 li-yue：下载的页面用它命名 · lower-case letters, digits and -, as in li-yue: the page you download is named with it"],
];
for (const part of [0, 1]) {
  FORM.push([HEADING + part, "heading", part ? "回信的抬头" : "来信的抬头", part ? "The reply's heading" : "The letter's heading", ""]);
  for (let i = 0; i < 6; i++) {
    const k = 6 * part + i;
    FORM.push([LINE + k, "line", (part ? "回信" : "来信") + "第" + ORDINAL[i] + "行",
               "Line " + (i + 1) + " of the " + (part ? "reply" : "letter"), ""]);
    if (SEALED(k))
      FORM.push([SEAL + k, "seal", "", "", ""]);
  }
}
FORM.push([HINT,          "hint",    "提示",                "Hint",                     "{h} 是小时，{m} 是分钟；不写就用示例的提示 · {h} stands for the hours, {m} for the minutes; left empty, the example's"],
          [BADGE,         "badge",   "解封的字样",          "Badge",                    "解封的行旁边显示的字；不写就用示例的 · the word beside an unsealed line; left empty, the example's"]);

let read = null;          /* the letter as lettertool last read it */
let lines = [];           /* each field's line in the text, as the form writes it */
let shown = "";           /* the letter's text as it stands */
let example = "";         /* the letter to begin with */
let placeholders = null;  /* the example as read: its values are the blank letter's hints */
let left = new Set();     /* the fields the writer has left: their faults are shown */
let preview = { at: null, ready: false, made: 0, pushed: 0, program: "", programurl: "", font: 0 };
let site = null;          /* on the site of every letter: the address that plays a letter's link */
let pieces = null;        /* and of the face: each piece asked for, by name, as it comes */
let joined = new Set();   /* the pieces joined into FONT */
let fontmade = 0;         /* how many times FONT was made */
let programfile = Promise.resolve();   /* PROGRAM, as the preview and Download take it: on the site, once it is here */

// lettertool, with files of the page's own in its memory.
function tool(args) {
  Module.out = [];
  Module.err = [];
  const status = Module.callMain(args);
  return { status, out: Module.out.join("\n"), err: Module.err.join("\n") };
}

function keep(key, value) {
  try {
    if (value === null)
      localStorage.removeItem(key);
    else
      localStorage.setItem(key, value);
  } catch (e) {           /* storage refused: the draft lasts as long as the page */
  }
}

function kept(key) {
  try {
    return localStorage.getItem(key);
  } catch (e) {
    return null;
  }
}

// ---------------------------------------------------------------- the form

function seallabel(k) {
  const part = k < 6 ? 0 : 1, i = k % 6;
  return [(part ? "回信" : "来信") + "第" + ORDINAL[i] + "行的封印", "the seal of line " + (i + 1) + " of the " +
          (part ? "reply" : "letter")];
}

// A line's seal: the minutes it wakes at (one box, up to three), the
// minute it opens for good, and buttons that set the preview clock.
function sealgroup(k) {
  const [zh, en] = seallabel(k);
  const group = document.createElement("div");
  group.className = "seal";
  group.id = "seal" + k;
  group.setAttribute("role", "group");
  group.setAttribute("aria-label", zh + " / " + en);
  const words = ["醒来时刻 <span lang=\"en\">wakes at</span>", "又一个醒来时刻 <span lang=\"en\">also wakes at</span>",
                 "第三个醒来时刻 <span lang=\"en\">and also at</span>"];
  let html = "";
  for (let t = 0; t < 3; t++)
    html += `<label${t ? " hidden" : ""}>${words[t]}<input type="text" class="time" id="t${k}_${t}" inputmode="decimal"` +
            ` aria-describedby="s${SEAL + k}"></label>`;
  html += `<button type="button" data-add="${k}">再加一个醒来时刻（最多三个） <span lang="en">add another (up to three)</span></button>` +
          `<label>解封时刻 <span lang="en">opens for good at</span><input type="text" class="time" id="a${k}"` +
          ` inputmode="decimal" aria-describedby="s${SEAL + k}"></label>` +
          `<button type="button" data-go="trigger" data-line="${k}">预览它醒来 <span lang="en">preview its minute</span></button>` +
          `<button type="button" data-go="answer" data-line="${k}">预览它解封 <span lang="en">preview its answer</span></button>`;
  group.innerHTML = html;
  return group;
}

function textfield(field, zh, en, about) {
  const div = document.createElement("div");
  div.className = "field";
  div.id = "w" + field;
  const line = field >= LINE && field < SEAL ? field - LINE : -1;
  const sealed = line < 0 ? "" : SEALED(line) ? "封印 · sealed" : "不封印 · not sealed";
  div.innerHTML = `<label for="f${field}">${zh} <span lang="en">${en}</span>` +
    (sealed ? `<span class="sealed">${sealed}</span>` : "") + `</label>` +
    (about ? `<p class="about" id="d${field}"></p>` : "") +
    `<input type="text" id="f${field}" aria-describedby="s${field}${about ? " d" + field : ""} r${field}">` +
    `<p class="room" id="r${field}"></p><p class="said" id="s${field}"></p>`;
  if (about)
    div.querySelector(".about").textContent = about;
  return div;
}

function buildform() {
  const form = $("form");
  let set = form;
  for (const [field, key, zh, en, about] of FORM) {
    if (key == "heading") {
      set = document.createElement("fieldset");
      set.innerHTML = `<legend>${field == HEADING ? "来信 <span lang=\"en\">The letter</span>" :
                                                     "回信 <span lang=\"en\">The reply</span>"}</legend>`;
      form.append(set);
    } else if (key == "hint") {
      set = form;
    }
    if (key == "seal") {
      const k = field - SEAL, div = $("w" + (LINE + k));
      div.append(sealgroup(k), Object.assign(document.createElement("p"), { className: "hints", id: "h" + k }),
                 Object.assign(document.createElement("p"), { className: "said", id: "s" + field }));
    } else {
      set.append(textfield(field, zh, en, about));
    }
  }
}

function sealinputs(k) {
  return [0, 1, 2].map(t => $("t" + k + "_" + t)).concat([$("a" + k)]);
}

// What a person types for a time, as the letter writes it: 8:00, 0800,
// 8.00, 8点, 8点半, full-width digits and colon all become 08:00;
// anything else stays as typed, for lettertool to say what is wrong.
function normaltime(typed) {
  const t = typed.normalize("NFKC").trim();
  const m = /^(\d{1,2})\s*[:.]\s*(\d{2})$/.exec(t) || /^(\d{1,2})(\d{2})$/.exec(t) ||
            /^(\d{1,2})\s*[点點时時]\s*(?:(\d{2})|(\d{1,2})\s*分|(半))?\s*分?$/.exec(t);
  if (!m)
    return t;
  const h = +m[1], min = m[4] ? 30 : +(m[2] || m[3] || 0);
  return h < 24 && min < 60 ? String(h).padStart(2, "0") + ":" + String(min).padStart(2, "0") : t;
}

// The seal as the letter writes it: its times, then -> and its answer.
function sealof(k) {
  const [a, b, c, answer] = sealinputs(k).map(e => normaltime(e.value));
  return ([a, b, c].filter(t => t).join(" ") + " -> " + answer).trim();
}

function valueof(field) {
  return field >= SEAL && field < HINT ? sealof(field - SEAL) : $("f" + field).value.trim();
}

// The letter's text from the form, each field's line noted.
function textof() {
  const out = ["# " + $("f" + TITLE).value.trim()];
  lines = Array(NFIELDS).fill(0);
  for (const [field, key] of FORM) {
    const value = valueof(field);
    if ((field == HINT || field == BADGE) && !value)
      continue;
    out.push((key + "         ").slice(0, 9) + value);
    lines[field] = out.length;
  }
  return out.join("\n") + "\n";
}

// The text with the fields changed put where they stand in it, the rest
// as written (its comments, its spacing, its order); null where one of
// them stands nowhere in it yet, for the text to be written anew.
function edited(text, fields) {
  if (!read)
    return null;
  const rows = text.split("\n");
  for (const field of fields) {
    const at = read.lines[field];
    if (!at || at > rows.length)
      return null;
    const [, key, space, , end] = /^(\S*)(\s*)(.*?)(\r?)$/.exec(rows[at - 1]);
    const value = valueof(field);
    rows[at - 1] = (value ? key + (space || " ") + value : key) + end;
  }
  lines = read.lines.slice();
  return rows.join("\n");
}

// The field an input of the form is part of.
function fieldof(input) {
  const m = /^([fta])(\d+)/.exec(input.id || "");
  return !m ? -1 : m[1] == "f" ? +m[2] : SEAL + +m[2];
}

// The form from the letter as read: each item as written.
function fillform() {
  for (const [field, key] of FORM)
    if (key != "seal")
      $("f" + field).value = read.values[field];
  for (let k = 0; k < 12; k++)
    if (SEALED(k)) {
      const seal = read.seals[k], inputs = sealinputs(k);
      for (let t = 0; t < 3; t++) {
        inputs[t].value = seal.triggers[t] || "";
        inputs[t].parentNode.hidden = t > 0 && !inputs[t].value;
      }
      inputs[3].value = seal.answer;
      showadd(k);
    }
}

function showadd(k) {
  $("seal" + k).querySelector("[data-add]").hidden = sealinputs(k).slice(0, 3).every(e => !e.parentNode.hidden);
}

// The blank letter's fields say, quietly, what the example has there.
function showplaceholders() {
  for (const [field, key] of FORM)
    if (key != "seal")
      $("f" + field).placeholder = placeholders.values[field];
  for (let k = 0; k < 12; k++)
    if (SEALED(k)) {
      const seal = placeholders.seals[k], inputs = sealinputs(k);
      inputs[0].placeholder = seal.triggers[0];
      inputs[3].placeholder = seal.answer;
    }
}

// ---------------------------------------------------------------- checking

// The input a refusal marks: a field's own; of a seal, the box at fault
// (its nth trigger time among those written, or its answer), or none.
function markof(field, box) {
  if (field < SEAL || field >= HINT)
    return $("f" + field);
  if (box < 0)
    return null;
  const inputs = sealinputs(field - SEAL);
  return box == 3 ? inputs[3] : inputs.slice(0, 3).filter(e => normaltime(e.value))[box] || inputs[0];
}

function both(zh, en) {
  const said = document.createElement("span");
  said.append(Object.assign(document.createElement("span"), { lang: "zh-CN", textContent: zh + " " }),
              Object.assign(document.createElement("span"), { lang: "en", textContent: en }));
  return said;
}

// Says at each field the writer has left what lettertool found wrong
// there, in the form's words; what is of no field above the form; every
// fault, by its line, under the text; and by Download, the faults as a
// short list that takes the focus to each.
function showsaid() {
  for (const e of document.querySelectorAll(".said"))
    e.replaceChildren();
  for (const e of document.querySelectorAll("[aria-invalid]"))
    e.removeAttribute("aria-invalid");
  const whole = [];
  for (const r of read.refusals) {
    if (r.field < 0) {
      whole.push(both((r.line ? "第 " + r.line + " 行：" : "") + r.zh, (r.line ? "line " + r.line + ": " : "") + r.en));
      continue;
    }
    if (!left.has(r.field))
      continue;
    $("s" + r.field).append(both(r.formzh, r.formen));
    const mark = markof(r.field, r.box);
    if (mark)
      mark.setAttribute("aria-invalid", "true");
  }
  $("wholesaid").replaceChildren(...whole);
  // Under the text, too, the form's words, each at its line: the file's
  // own carry the measures a build prints (x, pt, the font).
  $("textsaid").textContent = read.refusals.map(r => (r.line ? r.line + ": " : "") + r.formzh + " / " + r.formen)
                                .join("\n") + (read.more ? "\n… " + read.more : "");
  for (let k = 0; k < 12; k++)
    if (SEALED(k))
      $("h" + k).textContent = read.seals[k].hints.length ? "提示 · hint: " + read.seals[k].hints.join("，") : "";
  for (const [field, key] of FORM) {
    const room = read.room[field];
    if (key != "seal" && field != NAME && field != TITLE)
      $("r" + field).textContent = room === null || !$("f" + field).value.trim() ? "" : room >= 0 ?
        "还能写 " + room + " 个字 · room for " + room + " more" : "多了 " + -room + " 个字 · " + -room + " too many";
  }
  const good = read.refusals.length == 0;
  $("download").disabled = !good;
  $("makelink").disabled = !good;
  // The list made again only when it changed: a click on it leaves a
  // field, and that must not take the list from under the pointer.
  const faults = $("faults"), listing = JSON.stringify([read.refusals.slice(0, 6), read.more]);
  if (faults.dataset.listing == listing)
    return;
  faults.dataset.listing = listing;
  faults.replaceChildren();
  if (good)
    return;
  const n = read.refusals.length + read.more;
  faults.append(both("还有 " + n + " 处要改，改好之后才能下载：", n + (n == 1 ? " thing" : " things") +
                     " to mend before the page can be downloaded:"));
  const list = document.createElement("ul");
  for (const r of read.refusals.slice(0, 6)) {
    const item = document.createElement("li"), go = document.createElement("button");
    go.type = "button";
    go.append(both(r.field < 0 ? r.zh : r.formzh, r.field < 0 ? r.en : r.formen));
    go.addEventListener("click", () => {
      const to = r.field < 0 ? $("lettertext") : markof(r.field, r.box) || sealinputs(r.field - SEAL)[0];
      left.add(r.field);
      showsaid();
      to.scrollIntoView({ block: "center" });
      to.focus();
    });
    item.append(go);
    list.append(item);
  }
  faults.append(list);
}

// ---------------------------------------------------------------- preview

// The preview's own clock, in the page it plays: Date runs on from the
// time the writer set; the page downloaded has none of this.
const CLOCK = `<script>(() => {
  const RealDate = Date;
  let offset = %OFFSET%;
  addEventListener("message", e => {
    if (e.data && "clock" in e.data) {
      offset = e.data.clock - RealDate.now();
      if (window.Module && Module.wake)   /* seen now, not at the program's next look at the clock */
        Module.wake();
    }
  });
  window.Date = class extends RealDate {
    constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + offset); }
    static now() { return RealDate.now() + offset; }
  };
})();<\/script>`;

function now() {
  return preview.at === null ? Date.now() : Date.now() + preview.at;
}

function shownote(yours) {
  $("previewnote").textContent = yours ? "" : "预览里是示例的信：你的信没有要改的地方时，就会出现在这里。 " +
                                              "The preview plays the example until your letter has nothing to mend.";
}

// The preview's page, made once, of a letter that can be shown: the page
// the letter's Download would be, its program from one script of the
// page's own (not anew in every page, which the browser would read
// through each time), on the site its code compiled here already, and the
// preview's clock.
const COMPILED = `<script>Module.instantiateWasm = (imports, receive) => {
  parent.programcode.then(code => WebAssembly.instantiate(code, imports)).then(receive);
  return {};
};<\/script>`;

function loadpreview(text, yours) {
  FS.writeFile("/shown.txt", text);
  const r = tool(["--font", FONT, "page", "/shown.txt", TEMPLATE, PROGRAM, LICENCE, VERSION, "/preview.html"]);
  if (r.status != 0)
    return false;
  const html = new TextDecoder().decode(FS.readFile("/preview.html"));
  const head = html.indexOf("<head>") + 6, at = html.indexOf(preview.program), from = html.lastIndexOf("<script>", at);
  preview.ready = false;
  $("page").srcdoc = html.slice(0, head) + CLOCK.replace("%OFFSET%", preview.at === null ? 0 : preview.at) +
                     html.slice(head, from) + (window.programcode ? COMPILED : "") +
                     `<script src="${preview.programurl}">` +
                     html.slice(at + preview.program.length);
  preview.made++;
  shownote(yours);
  return true;
}

// The running preview given the letter just read, whole: its files where
// its program reads them, and the program told to draw it again.
function topreview() {
  const page = $("page").contentWindow;
  if (!preview.ready || !page || !page.FS || !page.Module || !page.Module._newletter)
    return;
  try {
    const made = FS.readdir("/made/assets").filter(f => f[0] != ".");
    for (const file of made)
      page.FS.writeFile("/assets/" + file, FS.readFile("/made/assets/" + file));
    if (!made.includes("7.png") && page.FS.analyzePath("/assets/7.png").exists)
      page.FS.unlink("/assets/7.png");
    if (preview.font != fontmade) {    /* on the site, joined again with the pieces a character brought */
      page.FS.writeFile(PAGEFONT, FS.readFile(FONT));
      preview.font = fontmade;
    }
    page.Module._newletter();
    preview.pushed++;
    shownote(true);
  } catch (e) {           /* the page is gone or going: it loads again with this letter */
    loadpreview(shown, true);
  }
}

// Once the preview's program has started (its page has written its own
// files by then), it takes the whole face (on the site, every piece here),
// for every letter that follows, and the letter being written, if it is
// another.
function previewloaded() {
  const page = $("page").contentWindow, made = preview.made;
  sendclock();
  const taken = () => {
    if (made != preview.made || !page.Module)
      return;
    if (!page.Module.calledRun)
      return setTimeout(taken, 20);
    try {
      page.FS.writeFile(PAGEFONT, FS.readFile(FONT));
      preview.font = fontmade;
    } catch (e) {
      return;
    }
    preview.ready = true;
    if (read && read.refusals.length == 0)
      topreview();
  };
  taken();
}

function twodigits(n) {
  return String(n).padStart(2, "0");
}

// The preview clock set to h:m today, in the writer's own time zone; or
// ahead: at the next h:m after the preview's time, as the wait for an
// answer plays out.
function setclock(typed, ahead) {
  const m = /^([01]\d|2[0-3]):([0-5]\d)$/.exec(normaltime(typed));
  if (!m)
    return false;
  const day = new Date(ahead ? now() : Date.now());
  day.setHours(+m[1], +m[2], 0, 0);
  if (ahead && day.getTime() <= now())
    day.setDate(day.getDate() + 1);
  preview.at = day.getTime() - Date.now();
  sendclock();
  showclock();
  return true;
}

// The preview's clock to the page it plays; a page still loading hears
// it again once loaded.
function sendclock() {
  if (preview.at !== null && $("page").contentWindow)
    $("page").contentWindow.postMessage({ clock: now() }, "*");
}

function showclock() {
  const t = new Date(now());
  $("clocknow").textContent = "预览里是 " + twodigits(t.getHours()) + ":" + twodigits(t.getMinutes()) + ":" +
                              twodigits(t.getSeconds()) + " in the preview";
}

// ---------------------------------------------------------------- the letter

// The letter read, its faults said and, if it has none, played in the
// preview: one run of lettertool. The draft is kept first, whatever
// follows.
function changed(text) {
  if (shown != text)
    $("linkmade").hidden = true;
  shown = text;
  keep(DRAFT, text == example ? null : text);
  // On the site, a character whose piece of the face is not here yet is
  // fetched first: the letter is checked, and shown, once it has come.
  const missing = pieces ? unjoined(text) : [];
  if (missing.length) {
    $("download").disabled = $("makelink").disabled = true;
    fetchpieces(missing).then(() => shown == text && changed(text), e => {
      failed("这封信里有的字还没能取到（" + e.message + "）：请检查网络，过一会儿会再取。 Some characters of this letter " +
             "could not be fetched yet (" + e.message + "): check the network; they are fetched again in a moment.");
      setTimeout(() => shown == text && changed(text), 5000);
    });
    return;
  }
  let r;
  try {
    FS.writeFile("/letter.txt", text);
    r = tool(["--font", FONT, "preview", "/letter.txt", "/made"]);
    read = JSON.parse(r.out);
  } catch (e) {
    return failed("这封信没能读完，草稿还在下面的文字里。 The letter could not be read; the draft stands in the text below. (" +
                  (r ? r.err : e) + ")");
  }
  showsaid();
  if (read.refusals.length == 0) {
    keep(SHOWN, text);
    topreview();
  }
}

// Keys typed while a change is being shown are shown together: due is
// what reads the form or the text next, once the keys typed so far are in.
let due = null;

function soon(what) {
  if (!due)
    setTimeout(() => due && due());
  due = what;
}

let changes = new Set();  /* the fields changed since the text was last written */

function fromform() {
  due = null;
  const text = edited(shown, changes) ?? textof();
  changes.clear();
  $("lettertext").value = text;
  changed(text);
}

function fromtext(text) {
  due = null;
  changed(text);
  if (read && read.values.some(v => v)) {
    fillform();
    showsaid();           /* each field's room, now that the fields hold the letter */
  }
}

// A letter begun anew, from a file or the example, shows its faults at
// every field; a blank one as each field is left.
function begin(text, fields) {
  left = new Set(fields);
  keep(LEFT, JSON.stringify([...left]));
  $("lettertext").value = text;
  fromtext(text);
}

function blankletter() {
  for (const input of $("form").querySelectorAll("input"))
    input.value = "";
  for (let k = 0; k < 12; k++)
    if (SEALED(k)) {
      sealinputs(k).slice(1, 3).forEach(e => { e.parentNode.hidden = true; });
      showadd(k);
    }
  return textof();
}

function handover(bytes, name, type) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([bytes], { type }));
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

function download() {
  if (due)
    due();
  programfile.then(() => {
    FS.writeFile("/letter.txt", shown);
    const r = tool(["--font", FONT, "page", "/letter.txt", TEMPLATE, PROGRAM, LICENCE, VERSION, "/page.html"]);
    if (r.status == 0)
      handover(FS.readFile("/page.html"), read.values[NAME] + "-" + VERSION + ".html", "text/html");
  });
}

function openfile(file) {
  file.arrayBuffer().then(data => begin(new TextDecoder().decode(new Uint8Array(data)), [...Array(NFIELDS).keys()]));
}

function bytesof(base64) {
  const raw = atob(base64), bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++)
    bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// The page's files, each a line "NAME BASE64" in it; on the site, the
// site's table among them.
const FILES = new Map($("files").textContent.trim().split("\n").map(line => line.split(" ")));
const SITE = FILES.has("site.json") ? JSON.parse(new TextDecoder().decode(bytesof(FILES.get("site.json")))) : null;

// A file of the site, beside the page, whole (loading.js), with its size.
const sitefile = (file, use) => need(file, SITE.sizes[file] || 0, use);

// The program every letter's page runs, whole, as the build made it: the
// site serves its code beside its script, and its pages carry it inside.
function wholeprogram([script, code]) {
  let b64 = "";
  for (let at = 0; at < code.length; at += 0x8000)
    b64 += String.fromCharCode.apply(null, code.subarray(at, at + 0x8000));
  const text = new TextDecoder().decode(script), name = '"' + SITE.program[1] + '"';
  return new TextEncoder().encode(text.replace(name, '"data:application/octet-stream;base64,' + btoa(b64) + '"'));
}

// The pieces of the face that hold the characters a text's letter draws,
// but those joined into the font already.
function unjoined(text) {
  FS.writeFile("/need.txt", text);
  const r = tool(["pieces", "/need.txt", FACE]);
  return r.status == 0 ? r.out.split("\n").filter(name => name && !joined.has(name)) : [];
}

// Those fetched (each once, whichever text asks for it), and the font
// joined again of every piece here.
function fetchpieces(names) {
  return Promise.all(names.map(name => pieces[name] || (pieces[name] = sitefile(SITE.face + name)))).then(got => {
    got.forEach((b, k) => {
      FS.writeFile("/pieces/" + names[k], b);
      joined.add(names[k]);
    });
    const r = tool(["join", FACE, FONT, ...[...joined].map(name => "/pieces/" + name)]);
    if (r.status != 0)
      throw new Error(r.err);
    fontmade++;
    $("failed").hidden = true;
  });
}

// The page's files: in it, or on the site, beside it: the site's writing
// page shares the program, the face and the rest with the page that plays a
// letter's link; and the face's pieces for the letters it opens with.
function start() {
  for (const [name, data] of FILES)
    FS.writeFile("/" + name, bytesof(data));
  if (!SITE)
    return opened();
  FS.mkdir("/pieces");
  programfile = programbytes.then(program => FS.writeFile(PROGRAM, wholeprogram(program)));
  sitefiles.then(([template, licence, face]) => {
    FS.writeFile(TEMPLATE, template);
    FS.writeFile(LICENCE, licence);
    FS.writeFile(FACE, face);
    site = new URL("letter.html", location.href).href;
    const texts = [new TextDecoder().decode(FS.readFile(EXAMPLE)), kept(DRAFT), kept(SHOWN)];
    return fetchpieces([...new Set(["core.z", ...texts.filter(t => t).flatMap(unjoined)])]);
  }).then(opened).catch(unloaded);
}

function opened() {
  if (SITE)
    loaded();
  try {
    if (!SITE && tool(["unpack", PACKED, FONT]).status != 0)
      return failed("这个页面里的字体坏了：请重新下载它。 The font in this page is damaged: download the page again.");
    example = new TextDecoder().decode(FS.readFile(EXAMPLE));
    FS.writeFile("/letter.txt", example);
    placeholders = JSON.parse(tool(["--font", FONT, "json", "/letter.txt"]).out);
    showplaceholders();
    const draft = kept(DRAFT) ?? example, leftkept = kept(LEFT), last = kept(SHOWN);
    begin(draft, leftkept ? JSON.parse(leftkept) : [...Array(NFIELDS).keys()]);
    typedin();
    // The preview plays the letter if it can be shown, else the last letter
    // of the writer's that could, else the example: once the program is here.
    programfile.then(() => {
      preview.program = new TextDecoder().decode(FS.readFile(PROGRAM)).trimEnd();
      preview.programurl = URL.createObjectURL(new Blob([preview.program], { type: "text/javascript" }));
      if (!(read.refusals.length == 0 && loadpreview(shown, shown != example)) &&
          !(last && loadpreview(last, last != example)))
        loadpreview(example, false);
      if (site)
        keepfiles();
    }, unloaded);
  } catch (e) {
    return failed("这个页面没能打开：" + e + "。草稿在下面的文字里。 This page could not start: " + e +
                  ". The draft stands in the text below.");
  }

  $("download").addEventListener("click", download);
  $("save").addEventListener("click", () => handover(new TextEncoder().encode(shown),
                                                      (read.values[NAME] || "letter") + ".txt", "text/plain"));
  $("new").addEventListener("click", () => $("newdialog").showModal());
  $("newdialog").addEventListener("close", () => {
    const answer = $("newdialog").returnValue;
    if (answer == "blank")
      begin(blankletter(), []);
    else if (answer == "example")
      begin(example, [...Array(NFIELDS).keys()]);
  });
  // The file picker behind a button of its own, which the keyboard reaches.
  $("openbutton").addEventListener("click", () => $("open").click());
  $("open").addEventListener("change", e => e.target.files[0] && openfile(e.target.files[0]));
  document.body.addEventListener("dragover", e => { e.preventDefault(); $("dropzone").classList.add("over"); });
  document.body.addEventListener("dragleave", () => $("dropzone").classList.remove("over"));
  document.body.addEventListener("drop", e => {
    e.preventDefault();
    $("dropzone").classList.remove("over");
    if (e.dataTransfer.files[0])
      openfile(e.dataTransfer.files[0]);
  });
  // A time that is no time is marked, and the preview keeps its clock.
  const clockfromfield = () => $("clocktime").setAttribute("aria-invalid", String(!setclock($("clocktime").value)));
  $("clockset").addEventListener("click", clockfromfield);
  $("clocktime").addEventListener("keydown", e => { if (e.key == "Enter") clockfromfield(); });
  // The preview as a phone held upright has it: the page lays itself out
  // as a column for a screen taller than it is wide.
  $("upright").addEventListener("click", () => {
    const upright = $("page").classList.toggle("upright");
    $("upright").setAttribute("aria-pressed", String(upright));
  });
  $("fold").addEventListener("click", () => {
    const open = $("previewbody").hidden;
    $("previewbody").hidden = !open;
    $("fold").setAttribute("aria-expanded", String(open));
    $("fold").innerHTML = open ? "收起 <span lang=\"en\">Fold</span>" : "展开 <span lang=\"en\">Show</span>";
  });
  $("page").addEventListener("load", previewloaded);
  setInterval(showclock, 1000);
  showclock();
  if (site) {
    $("linknote").textContent = "信也可以作为一个链接发出去，手机上点开就能看；链接和它的二维码里就是整封信。 A letter can also go as " +
                                "a link, which opens on a phone at a tap; the link and its QR code hold the whole letter.";
    $("makelink").hidden = false;
  }
  $("makelink").addEventListener("click", makelink);
  $("copylink").addEventListener("click", () => {
    $("link").select();
    const said = ok => { $("copied").textContent = ok ? "已复制 · copied" : "请按 Ctrl+C 复制 · press Ctrl+C to copy"; };
    navigator.clipboard ? navigator.clipboard.writeText($("link").value).then(() => said(true), () => said(false))
                        : said(document.execCommand("copy"));
  });
  $("saveqr").addEventListener("click", () => handover(FS.readFile("/qr.png"), read.values[NAME] + "-qr.png",
                                                       "image/png"));
}

// The letter as a link to the site's player, and its QR code, made by
// lettertool: the part after # is the letter itself, packed.
function makelink() {
  if (due)
    due();
  FS.writeFile("/letter.txt", shown);
  const r = tool(["--font", FONT, "link", "/letter.txt"]);
  if (r.status != 0)
    return;
  const url = site + "#" + r.out.trim();
  if (tool(["qr", url, "/qr.png"]).status != 0)
    return;
  $("link").value = url;
  $("qr").src = URL.createObjectURL(new Blob([FS.readFile("/qr.png")], { type: "image/png" }));
  $("copied").textContent = "";
  $("linkmade").hidden = false;
  // A phone's own way to send it, where the browser has one; sent or not
  // (the person may close the sheet), the link and its code stand above.
  if (navigator.share)
    navigator.share({ title: read.values[TITLE], url }).catch(() => {});
}

// The site's worker keeps this page and the files it took, once they are
// here, for a phone that opens it with the host out of reach; what it
// takes after, the worker keeps as it comes.
function keepfiles() {
  if (!("serviceWorker" in navigator))
    return;
  tokeep().then(() => navigator.serviceWorker.register("sw.js"))
    .then(r => [r.installing, r.waiting, r.active].forEach(w => w && w.postMessage({ keep: [location.href] })))
    .catch(() => {});
}

function failed(why) {
  $("failed").hidden = false;
  $("failed").textContent = why;
}

function unloaded(e) {
  failed("这个页面的文件没能载入（" + e.message + "）：请检查网络，再打开一次。草稿在下面的文字里。 This page's files could " +
         "not be loaded (" + e.message + "): check the network and open it again. The draft stands in the text below.");
}

// A field's value as typed before lettertool came, kept (TYPED).
function keeptyped(input) {
  typed[input.id] = input.value;
  keep(TYPED, JSON.stringify(typed));
}

// What was typed into the form before lettertool came, over the draft
// now that the form has it: the fields typed into are the letter's.
function typedin() {
  for (const [id, value] of Object.entries(typed)) {
    const input = $(id);
    if (!input)
      continue;
    input.value = value;
    if (value && input.parentNode.hidden) {
      input.parentNode.hidden = false;
      showadd(fieldof(input) - SEAL);
    }
    changes.add(fieldof(input));
  }
  keep(TYPED, null);
  if (Object.keys(typed).length)
    fromform();
  typed = {};
}

// The draft stands in the text before anything else runs, so that no
// fault of the page's hides it; the form takes typing at once, and what is
// typed before lettertool comes is kept (TYPED), for the draft it joins.
$("lettertext").value = kept(DRAFT) ?? "";
buildform();
let typed = JSON.parse(kept(TYPED) || "{}");
for (const [id, value] of Object.entries(typed))
  if ($(id))
    $(id).value = value;
$("form").addEventListener("input", e => {
  const field = fieldof(e.target);
  if (field < 0)
    return;
  if (!read)
    return keeptyped(e.target);
  changes.add(field);
  soon(fromform);
});
// A field left shows its faults; a time left is written as the letter has it.
$("form").addEventListener("focusout", e => {
  const field = fieldof(e.target);
  if (field < 0)
    return;
  if (e.target.classList.contains("time") && normaltime(e.target.value) != e.target.value) {
    e.target.value = normaltime(e.target.value);
    if (!read)
      keeptyped(e.target);
  }
  if (!read)
    return;
  left.add(field);
  keep(LEFT, JSON.stringify([...left]));
  if (due)
    due();
  showsaid();
});
$("lettertext").addEventListener("input", () => read ? soon(() => fromtext($("lettertext").value))
                                                     : keep(DRAFT, $("lettertext").value));
$("form").addEventListener("click", e => {
  const add = e.target.closest("[data-add]");
  if (add) {
    const next = sealinputs(+add.dataset.add).slice(0, 3).find(input => input.parentNode.hidden);
    next.parentNode.hidden = false;
    showadd(+add.dataset.add);
    next.focus();
    return;
  }
  const go = e.target.closest("[data-go]");
  if (!go || !read || !read.seals[go.dataset.line].answer)
    return;
  const seal = read.seals[go.dataset.line];
  const at = go.dataset.go == "answer" ? seal.answer : seal.triggers[0];
  $("clocktime").value = at;
  setclock(at, go.dataset.go == "answer");
});
if (typeof WebAssembly != "object")
  failed("这个浏览器不运行 WebAssembly，而这个页面需要它；草稿在下面的文字里。 This browser does not run WebAssembly, " +
         "and this page needs it; the draft stands in the text below.");
// On the site, lettertool comes from beside the page: its code compiled as it comes.
else if (SITE) {
  // The page says what it waits for before its form, while its tool comes.
  loading.what = ["这个页面", "this page"];
  loading.before = $("desk");
  const code = need(SITE.tool[1], SITE.sizes[SITE.tool[1]], module => module, true);
  Module.instantiateWasm = (imports, receive) => {
    code.then(m => WebAssembly.instantiate(m, imports)).then(receive, unloaded);
    return {};
  };
  sitefile(SITE.tool[0], bytes => runscript(bytes, () => typeof Module.callMain == "function")).catch(unloaded);
  // What a letter's page is made of, and the commonest characters, asked
  // for beside the tool; the program once the tool's code is here, so that
  // the tool, which reads the letter, comes first; its code compiled here
  // once, for the preview's page to run.
  var sitefiles = Promise.all([sitefile(SITE.template), sitefile(SITE.licence), sitefile(SITE.face + "face.z")]);
  pieces = { "core.z": sitefile(SITE.face + "core.z") };
  var programbytes = code.then(() => Promise.all(SITE.program.map(f => sitefile(f))));
  window.programcode = programbytes.then(([, code]) => WebAssembly.compile(code));
}
