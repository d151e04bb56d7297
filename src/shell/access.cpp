// The page's accessible layer in a browser (emscripten): over the canvas,
// the page as plain HTML that a screen reader, a translation tool or the
// keyboard can use, and that draws nothing (page.html.in styles it). The two
// headings, the twelve lines in page order, each of the seven sealed lines
// a button named by its text and its state, and a polite live region that
// says what changed. Each element stands over the line rectangle it names,
// where the page's table places it in the layout shown, at the page's scroll.
//
// The program makes the layer once at start-up from what it draws, and
// tells it the page's state, and where its elements stand, only when they
// change (present() in browser.cpp), never every frame. The keyboard
// reaches the program as what it already takes: wheel steps, and a tap at
// a line for Enter and Space, through the input rules of loop.cpp in the
// next frame.
#include "letters/letters.h"
#include "shell/shell.h"
#include <cstring>
#include <emscripten.h>

namespace yanmo {

extern "C" void wakeframes(int resumed);   /* browser.cpp */

static const SDL_FingerID keyfinger = 0x6b6579;   /* the taps of Enter and Space */
static int layerstate[npagestate];               /* the page's state the layer shows */
static int layershown;                            /* 1 once it shows any */
static int layerlayout = -1, layerheight;         /* the layout and window height it is placed for */
static int pressed = -1;                          /* the sealed line pressed since, or -1 */

// The layer's glue: what its elements say and how keys and a screen
// reader's presses reach the program. The state of a sealed line, as the
// layer says it, in its name and (once, when it happens) in the live region:
//
//   state      after the line's text, in its name     said when it happens
//   asleep     （封印，沉睡中）                          <line>又睡着了, when its minute ends
//   trembling  （封印，正在颤动，现在可以打开）             <line>在颤动
//   opened     （已打开：<hint>）                       <line>已打开：<hint>
//   unsealed   （已解封，时钟指向 <answer>）              <line>已解封，时钟指向 <answer>
//
// where 已解封 is the letter's badge (oktext), as the page shows it. A
// press that changes nothing says the line's state again, so that a key
// that was taken is never met with silence; what the live region says is
// always true of the page as it stands, as it is read at its end.
//
// Chromium tells a screen reader what changed in the live region's text,
// and Orca says just that: the same words again would change nothing, and
// words that begin as the last began would be said from where they part.
// So the region's words stand after a mark, or before one, in turn (a zero
// width space, page.html.in): each news changes the whole of its text.
// A while after, the region is emptied, mark and all: a screen reader has
// taken the news as it was told of it, and one reading the page through
// would meet it again as the page's text (Orca says it a second time).
// The turn goes on across an emptying: Orca drops a news told exactly as
// the last one, however long after, so the same line pressed again once
// the region is empty must stand on the other side of its mark.
EM_JS(void, startlayer, (const char *badge), {
    const layer = document.getElementById("layer");
    if (!layer)
        return;
    const page = document.createElement("div");       /* moves with the scroll */
    const title = document.createElement("h1");
    title.className = "unseen";
    title.textContent = document.title;
    layer.replaceChildren(title, page);               /* a new letter's layer replaces the last */
    const again = !!Module.layer;
    Module.layer = { page, shown: [], seals: [], yscroll: 0, want: 0, height: 570, lowest: -480,
                     badge: UTF8ToString(badge) };
    const L = Module.layer;
    // Wheel steps that bring the whole of a line into the window (L.height
    // high), counted from the scroll the program will have once the steps
    // sent are taken. The rules of loop.cpp keep it from 0 to L.lowest in
    // steps of 40; so does this, so that it sends no step they would refuse.
    L.view = k => {
        const s = L.seals[k];
        let want = L.want;
        while (s.y + want < 0)
            want += 40;
        while (s.y + s.h + want > L.height)
            want -= 40;
        L.scroll(want);
    };
    L.scroll = want => {
        want = Math.max(L.lowest, Math.min(0, want));
        if (want != L.want)
            Module._keyscroll((want - L.want) / 40);
        L.want = want;
    };
    // The keyboard scrolls the page by wheel steps, as far as the wheel
    // goes: one, a window's height less a line (70 px), or to the end; of
    // the layer of the letter shown.
    if (!again)
        document.addEventListener("keydown", e => {
            const L = Module.layer, page = Math.floor((L.height - 70) / 40);
            const steps = { ArrowUp: 1, ArrowDown: -1, PageUp: page, PageDown: -page, Home: Infinity,
                            End: -Infinity }[e.key];
            if (!steps || e.altKey || e.ctrlKey || e.metaKey || e.defaultPrevented || Module.failed)
                return;
            e.preventDefault();
            L.scroll(L.want + 40 * steps);
        });
});

// kind 0 a heading, 1 a line, 2 a sealed line (seal: its number, 0-6, and
// answer its answer), with its image's width and height; in page order.
EM_JS(void, addtolayer, (int kind, const char *text, int w, int h, int seal, const char *answer), {
    const L = Module.layer;
    if (!L)
        return;
    const e = document.createElement(["h2", "p", "button"][kind]);
    const said = UTF8ToString(text);
    e.style.width = "calc(var(--u) * " + (w + 1) + ")";
    e.style.height = "calc(var(--u) * " + (h + 1) + ")";
    const s = { e, x: 0, y: 0, w, h };
    L.shown.push(s);
    if (kind == 2) {
        const name = document.createElement("span"), state = document.createElement("span");
        name.textContent = said;
        e.type = "button";
        e.append(name, state);
        Object.assign(s, { text: said, state, answer: UTF8ToString(answer), was: 0, solved: 0 });
        L.seals[seal] = s;
        e.addEventListener("focus", () => L.view(seal));
        // Enter, Space or a screen reader's press: a tap in the middle of
        // the line, once it shows whole.
        e.addEventListener("click", () => {
            L.view(seal);
            Module._keytap(seal, s.x + (w >> 1), s.y + L.want + (h >> 1));
        });
    } else {
        e.textContent = said;
    }
    L.page.append(e);
});

// Where each element stands: at page (x, y) of the layout shown, in a
// window width × height at 100 % whose scroll goes down to lowest.
EM_JS(void, placelayer, (int width, int height, int lowest, const SDL_Point *at), {
    const L = Module.layer;
    if (!L)
        return;
    L.page.parentNode.style.setProperty("--w", width);
    L.height = height;
    L.lowest = lowest;
    L.shown.forEach((s, k) => {
        s.x = HEAP32[(at >> 2) + 2 * k];
        s.y = HEAP32[(at >> 2) + 2 * k + 1];
        s.e.style.left = "calc(var(--u) * " + s.x + ")";
        s.e.style.top = "calc(var(--u) * " + s.y + ")";
    });
});

// The page's state: the scroll, each sealed line's state and solved flag,
// the hint an opened line shows, and the line pressed since it was last
// told (or -1). Each news is a new element of the live region, on the
// other side of its mark, so that the same words said again are said again.
EM_JS(void, tolayer, (int yscroll, const int *states, const int *solved, const char *const *hints, int pressed), {
    const L = Module.layer;
    if (!L)
        return;
    if (yscroll != L.yscroll)
        L.want = yscroll;
    L.yscroll = yscroll;
    L.page.style.top = "calc(var(--u) * " + yscroll + ")";
    const news = [];
    L.seals.forEach((s, k) => {
        const now = HEAP32[(states >> 2) + k], done = HEAP32[(solved >> 2) + k];
        const hint = now == 2 ? UTF8ToString(HEAPU32[(hints >> 2) + k]) : "";
        const name = done ? L.badge + "，时钟指向 " + s.answer : now == 2 ? "已打开：" + hint
                     : now == 1 ? "封印，正在颤动，现在可以打开" : "封印，沉睡中";
        s.state.textContent = "（" + name + "）";
        if (done && !s.solved)
            news.push(s.text + L.badge + "，时钟指向 " + s.answer);
        else if (now == 2 && s.was != 2 && !done)
            news.push(s.text + "已打开：" + hint);
        else if (now == 1 && s.was == 0 && !done)
            news.push(s.text + "在颤动");
        else if (now == 0 && s.was == 1 && !done)
            news.push(s.text + "又睡着了");
        else if (k == pressed)
            news.push(s.text + name);
        s.was = now;
        s.solved = done;
    });
    if (news.length) {
        const said = document.createElement("span"), region = document.getElementById("said");
        said.textContent = news.join(" ");
        Module.marked = Module.marked == "start" ? "end" : "start";   /* the side the last news took */
        region.dataset.mark = Module.marked;
        region.replaceChildren(said);
        // One timer, and only while a news stands: the idle page runs nothing.
        clearTimeout(Module.unsay);
        Module.unsay = setTimeout(() => {
            region.replaceChildren();
            delete region.dataset.mark;
        }, 5000);
    }
});

static void answertext(char out[8], const int t[2])
{
    SDL_snprintf(out, 8, "%02d:%02d", t[0], t[1]);
}

void preparelayer()
{
    char answer[8];
    layershown = 0;
    layerlayout = -1;
    pressed = -1;
    startlayer(oktext.c_str());
    addtolayer(0, textof(letterheading), letterheading->w, letterheading->h, -1, "");
    for (int i = 0; i < 6; i++) {
        answertext(answer, letteranswers[i]);
        addtolayer(2, textof(letterlines[i]), letterlines[i]->w, letterlines[i]->h, i, answer);
    }
    addtolayer(0, textof(replyheading), replyheading->w, replyheading->h, -1, "");
    answertext(answer, replyanswer);
    for (int j = 0; j < 6; j++)
        addtolayer(j == 2 ? 2 : 1, textof(replylines[j]), replylines[j]->w, replylines[j]->h, 6, answer);
}

// Tells the layer where its elements stand, if the layout or the window's
// height changed since it was placed, and the page's state, if it changed
// since it was last told or a line was pressed: the frame that takes the
// press shows it all.
void showlayer()
{
    if (layerlayout != layout || layerheight != windowh) {
        SDL_Point at[14];
        for (int k = 0; k < 14; k++)
            at[k] = pageat[textrows[k]][layout];
        placelayer(pagewidths[layout], windowh, lowestscroll(), at);
        layerlayout = layout;
        layerheight = windowh;
    }
    int state[npagestate];
    pagestate(state);
    if (layershown && pressed < 0 && memcmp(state, layerstate, sizeof state) == 0)
        return;
    memcpy(layerstate, state, sizeof state);
    layershown = 1;
    int states[7], solved[7];
    const char *hints[7];
    for (int i = 0; i < 6; i++) {
        states[i] = letterclicked[i];
        solved[i] = lettersolved[i];
        int j = triggerindex(i, letterfstsolvingtime[i][0], letterfstsolvingtime[i][1]);
        hints[i] = letterclicked[i] == 2 && j >= 0 ? textof(letterhints[i][j]) : "";
    }
    states[6] = replyclicked;
    solved[6] = replysolved;
    hints[6] = textof(replyhint);
    tolayer(yscroll, states, solved, hints, pressed);
    pressed = -1;
}

// A wheel step from the keyboard: steps > 0 towards the top, as the wheel's.
extern "C" EMSCRIPTEN_KEEPALIVE void keyscroll(int steps)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
    wakeframes(0);
}

// A press on sealed line seal: a tap at (x, y), window pixels at 100 %,
// a click there by the touch rules.
extern "C" EMSCRIPTEN_KEEPALIVE void keytap(int seal, int x, int y)
{
    pressed = seal;
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = keyfinger;
    e.tfinger.x = (x + 0.5f) / pagewidths[layout];
    e.tfinger.y = (y + 0.5f) / windowh;
    SDL_PushEvent(&e);
    e.type = SDL_FINGERUP;
    SDL_PushEvent(&e);
    wakeframes(0);
}

}
