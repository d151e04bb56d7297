#!/usr/bin/env python3
"""Measures the real program under Xvfb, its clock set by libfaketime,
against the same code built with the literal loop (fill, compose and
present every frame): CPU and wake-ups over 20 s with nothing trembling and
with one line opened, the time to the first presented frame (median of 5)
and peak RSS; the program at 200 % (Xft.dpi 192), where a trembling line
has four times the pixels; what reading and checking its letter at
start-up costs (READBENCH); and what lettertool check (LETTERTOOL) takes, in time and
memory, on a letter of a megabyte or more of each kind a person could send.
Run by scripts/bench; prints one table with the targets.

    bench.py PROGRAM LITERAL XWIN READBENCH LETTERTOOL
"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("SOURCE", os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PROGRAM, LITERAL, XWIN, READBENCH, LETTERTOOL = sys.argv[1:6]
os.environ.update(YANMO=PROGRAM, XWIN=XWIN)
from harness import Clock, Display, Program, todevice  # noqa: E402

SECONDS = 20
HZ = os.sysconf("SC_CLK_TCK")
VARIANTS = [("program", PROGRAM, {}),
            ("literal", LITERAL, {}),
            ("literal, plain framebuffer", LITERAL, {"SDL_FRAMEBUFFER_ACCELERATION": "0"})]


def cputicks(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def switches(pid):
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        for line in open(status):
            if line.startswith("voluntary_ctxt_switches"):
                total += int(line.split()[1])
    return total


def peakrss(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmHWM"):
            return int(line.split()[1]) / 1024


def measure(display, exe, env, start, opened):
    clock = Clock(start)
    p = Program(display, clock=clock, exe=exe, env=env)
    p.ownpid = True
    try:
        if not p.findwindow() or not p.drawn(todevice(50, p.scale), todevice(60, p.scale)):
            raise RuntimeError("%s did not show its page" % exe)
        if opened:
            p.click(todevice(60, p.scale), todevice(80, p.scale))
            if not p.drawn(todevice(470, p.scale), todevice(60, p.scale), "FFE0E0", 5):
                raise RuntimeError("line 0 did not open")
        time.sleep(1)
        pid = p.proc.pid
        c0, s0, t0 = cputicks(pid), switches(pid), time.monotonic()
        time.sleep(SECONDS)
        c1, s1, t1 = cputicks(pid), switches(pid), time.monotonic()
        rss = peakrss(pid)
        p.requestclose()
        p.wait(10)
        return 100.0 * (c1 - c0) / HZ / (t1 - t0), (s1 - s0) / (t1 - t0), rss
    finally:
        p.kill()


def firstframe(display, exe, env):
    times = []
    for _ in range(5):
        out = subprocess.run([XWIN, "firstframe", exe], capture_output=True, text=True, timeout=30,
                             env={**os.environ, "DISPLAY": display.name, **env}).stdout
        times.append(float(out))
    return statistics.median(times)


def hostile():
    """Letters of a megabyte or more, each made of the tree's letter by one
    edit, as anyone could send them."""
    with open(os.path.join(os.environ["SOURCE"], "letters", "yanmo.txt"), encoding="utf-8") as f:
        good = f.read()
    return [("a 1 MB hint", good.replace("{h}时{m}分", "{h}" * 349525 + "{m}")),
            ("a 1 MB sealed line", good.replace("我还是单身，", "单" * 349525)),
            ("a 2 MB reply line", good.replace("我也爱着你。", "a" * 1970200)),
            ("a 10 MB line", good.replace("我也爱着你。", "我" * 3500000)),
            ("a 1 MB name", good.replace("name     yanmo", "name     " + "a" * 1048576)),
            ("1 MB of lines", good + "line     我\n" * 80000),
            ("1 MB of refusals", good + "seal     1 -> 2\n" * 70000)]


def checking(text):
    """Seconds and peak RSS (MB) of lettertool check on the letter, median of
    5, and its status. GNU time measures the memory: a child forked from
    Python would count Python's own pages until it execs."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as f:
        f.write(text)
    runs = []
    for _ in range(5):
        begun = time.monotonic()
        r = subprocess.run(["/usr/bin/time", "-f", "%M", LETTERTOOL, "check", f.name], capture_output=True, text=True)
        runs.append((time.monotonic() - begun, int(r.stderr.splitlines()[-1]) / 1024, r.returncode))
    os.unlink(f.name)
    return statistics.median(r[0] for r in runs), max(r[1] for r in runs), runs[0][2]


def main():
    letters = [(what, len(text.encode())) + checking(text) for what, text in hostile()]
    display = Display()
    rows = {}
    for name, exe, env in VARIANTS:
        idle = measure(display, exe, env, "@2026-12-18 10:00:05", False)
        shaking = measure(display, exe, env, "@2026-12-18 11:11:05", True)
        rows[name] = (idle, shaking, firstframe(display, exe, env))
        print("measured:", name, flush=True)
    display.close()
    display = Display((2560, 1440), dpi=192)
    double = [measure(display, PROGRAM, {}, "@2026-12-18 10:00:05", False),
              measure(display, PROGRAM, {}, "@2026-12-18 11:11:05", True)]
    display.close()

    prog, lit, plain = rows["program"], rows["literal"], rows["literal, plain framebuffer"]
    print()
    print("%-36s %12s %12s %14s   %s" % ("", "program", "literal", "literal plain", "target"))

    def row(label, f, target, fmt="%12.2f"):
        cells = [fmt % f(rows[n]) for n, _, _ in VARIANTS]
        print("%-36s %12s %12s %14s   %s" % (label, cells[0], cells[1], cells[2], target))

    row("CPU idle, % of a core", lambda r: r[0][0], "<= literal/50 = %.2f" % (lit[0][0] / 50))
    row("wake-ups idle, per s", lambda r: r[0][1], "<= 2")
    row("CPU one line opened, % of a core", lambda r: r[1][0],
        "<= literal/20 = %.2f, <= literal plain/2 = %.2f" % (lit[1][0] / 20, plain[1][0] / 2))
    row("wake-ups one line opened, per s", lambda r: r[1][1], "")
    print("%-36s %12.2f %12s %14s   <= 2 × at 100 %% = %.2f" % ("CPU one line opened, at 200 %", double[1][0], "", "",
                                                             2 * prog[1][0]))
    print("%-36s %12.2f %12s %14s   <= 2" % ("wake-ups idle at 200 %, per s", double[0][1], "", ""))
    row("first frame, ms (median of 5)", lambda r: r[2], "<= 150", "%12.1f")
    row("peak RSS, MB", lambda r: max(r[0][2], r[1][2]), "<= 40", "%12.1f")
    reading = float(subprocess.run([READBENCH], cwd=os.environ["SOURCE"], capture_output=True, text=True,
                                   check=True).stdout)
    print("%-36s %12.1f %12s %14s   <= first frame/20 = %.0f" % ("reading and checking the letter, µs", reading, "",
                                                                   "", prog[2] * 50))
    print()
    print("%-36s %12s %12s %14s   %s" % ("lettertool check on", "bytes", "s (median)", "peak RSS, MB", "target"))
    for what, size, took, rss, status in letters:
        print("%-36s %12d %12.4f %14.1f   <= 0.1 s, <= 50 MB, refused (status %d)" % (what, size, took, rss, status))
    print()
    verdict = [("idle CPU", prog[0][0] <= lit[0][0] / 50), ("idle wake-ups", prog[0][1] <= 2),
               ("opened CPU vs literal", prog[1][0] <= lit[1][0] / 20),
               ("opened CPU vs literal plain", prog[1][0] <= plain[1][0] / 2),
               ("opened CPU at 200 %", double[1][0] <= 2 * prog[1][0]),
               ("first frame", prog[2] <= 150), ("peak RSS", max(prog[0][2], prog[1][2]) <= 40),
               ("reading and checking the letter", reading <= prog[2] * 50),
               ("lettertool check on large letters", all(t <= 0.1 and r <= 50 and st == 1 for _, _, t, r, st in letters))]
    for what, ok in verdict:
        print("%-30s %s" % (what, "met" if ok else "NOT MET"))


if __name__ == "__main__":
    main()
