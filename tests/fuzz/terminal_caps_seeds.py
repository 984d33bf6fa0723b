#!/usr/bin/env python3
"""Writes the seed corpus of the terminal_caps fuzz target from the terminfo
entries of this machine: every capability the programs ask about, in the
target's input form (records separated by NUL bytes), plus a few odd ones.
Usage: tests/fuzz/terminal_caps_seeds.py OUTPUT_FOLDER"""
import curses
import os
import subprocess
import sys

FLAGS = ["bce", "am", "xenl", "XT"]
NUMBERS = ["colors"]
STRINGS = ["cup", "hpa", "cuf", "el", "ech", "csr", "ind", "ri", "indn", "rin", "dl", "il", "sgr0",
           "setaf", "setab", "bold", "smul", "rev", "rmam", "smam", "smcup", "rmcup", "civis",
           "cnorm", "clear", "kmous", "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp",
           "knp", "kich1", "kdch1", "kHOM5", "kEND5", "kPRV5", "kNXT5", "kcbt", "kent", "kf1",
           "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"]
TERMS = ["xterm-256color", "xterm", "linux", "screen", "screen-256color", "tmux-256color", "vt100",
         "vt220", "ansi", "dumb"]

# Strings no real entry has, for the expansion to chew on.
ODD = [b"setaf=\x1b[%p1%d%p2%d%p3%d%p4%d%p5%d%p6%d%p7%d%p8%d%p9%dm", b"cup=%p1%p2%/%d%p2%{0}%m%d",
       b"setaf=%?%p1%t%e%;%?%?%?", b"cup=\x1b[%i%p1%03d;%p2%-+10dH$<5*/>", b"colors#99999999999999",
       b"colors#-2", b"el=$<1000000>\x1b[K$<", b"setab=%Pa%ga%ga%d%c%c%c", b"cup=%{2147483647}%{1}%+%d"]


def seed(term):
    curses.setupterm(term, sys.stderr.fileno())
    records = [name.encode() for name in FLAGS if curses.tigetflag(name) > 0]
    records += [b"%s#%d" % (name.encode(), curses.tigetnum(name)) for name in NUMBERS
                if curses.tigetnum(name) >= 0]
    for name in STRINGS:
        value = curses.tigetstr(name)
        if value:
            records.append(name.encode() + b"=" + value)
    return b"\0".join(records)


def main():
    if len(sys.argv) == 3:  # one entry, in a process of its own: curses sets up only once
        sys.stdout.buffer.write(seed(sys.argv[2]))
        return
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for term in TERMS:
        result = subprocess.run([sys.executable, __file__, folder, term], capture_output=True)
        if result.returncode == 0:
            with open(os.path.join(folder, term), "wb") as f:
                f.write(result.stdout)
    with open(os.path.join(folder, "odd"), "wb") as f:
        f.write(b"\0".join(ODD))


if __name__ == "__main__":
    main()
