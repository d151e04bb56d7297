#!/usr/bin/env python3
"""Runs the real program under Xvfb for a while with line 0 opened (so it
trembles at 120 frames a second the whole time) and the clock moving,
sampling its RSS every 10 s; prints the first and last samples after
warm-up and the growth. Run by scripts/soak.

    soak.py PROGRAM XWIN MINUTES
"""
import calendar
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("SOURCE", os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
os.environ.update(YANMO=sys.argv[1], XWIN=sys.argv[2])
from harness import Clock, Display, Program  # noqa: E402

minutes = float(sys.argv[3])
WARMUP = 30  # seconds before the first sample that counts


def rss(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS"):
            return int(line.split()[1])


display = Display()
# An offset from the real clock, so that it runs: 11:10:50 now.
p = Program(display, clock=Clock("%+d" % (calendar.timegm((2026, 12, 18, 11, 10, 50)) - int(time.time()))))
try:
    if not p.findwindow() or not p.drawn():
        sys.exit("the program did not show its page")
    time.sleep(12)  # into 11:11, when line 0 wakes
    p.click(60, 80)
    if not p.drawn(470, 60, "FFE0E0", 5):
        sys.exit("line 0 did not open")
    start = time.monotonic()
    samples = []
    while time.monotonic() - start < minutes * 60:
        time.sleep(10)
        if p.proc.poll() is not None:
            sys.exit("the program ended during the soak (status %s)" % p.proc.returncode)
        t = time.monotonic() - start
        samples.append((t, rss(p.proc.pid)))
        print("%7.0f s  RSS %7d kB" % samples[-1], flush=True)
    counted = [s for s in samples if s[0] >= WARMUP] or samples
    first, last = counted[0], counted[-1]
    print("first after warm-up: %d kB at %.0f s; last: %d kB at %.0f s; growth: %+d kB (target < 1024 kB)"
          % (first[1], first[0], last[1], last[0], last[1] - first[1]))
    still = p.shot()
    print("line 0 still opened at the end:", still is not None and still.hexat(470, 60) == "FFE0E0")
    p.requestclose()
    print("exit status:", p.wait(10))
finally:
    p.kill()
    display.close()
