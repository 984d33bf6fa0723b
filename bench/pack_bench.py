#!/usr/bin/env python3
"""Packs a large UTF-8 text with vellorin-pack and converts the same text
with iconv -f UTF-8 -t CP437, one after the other, and prints for each the
wall time, the processor time, the throughput and the peak resident memory
(VmHWM, read while it runs). Figures, not assertions.

vellorin-pack runs twice: writing its file as an author does (beside its
name, synced to disk, renamed: the sync is part of its time) and writing to
standard output redirected into a file, as iconv writes.

Usage: bench/pack_bench.py BUILD_DIR [--size BYTES] [--runs N] [--folder DIR]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Prose with what a European text holds: accented letters, a few box
# drawing characters, TABs and paragraphs; every character has its place in
# code page 437, so that iconv converts it whole. 64 lines of various length.
WORDS = ("the quick brown fox jumps over a lazy dog while seven caf\u00e9 sailors count their "
         "coins near the old harbour wall \u00e0 la fa\u00e7on \u2500\u2500 na\u00efve r\u00e9sum\u00e9").split()


def block():
    lines = []
    for n in range(64):
        length = 4 + (n * 7) % 19
        words = " ".join(WORDS[(n + i) % len(WORDS)] for i in range(length))
        lines.append(("\t" if n % 9 == 0 else "") + words + ("\n\n" if n % 5 == 4 else "\n"))
    return "".join(lines).encode()


def make_text(path, size):
    """A text of at least size bytes, ending on a whole line."""
    piece = block() * max(1, (1 << 20) // len(block()))
    with open(path, "wb") as f:
        written = 0
        while written < size:
            f.write(piece)
            written += len(piece)
    return written


def high_water_kib(pid):
    """The peak resident memory of a running process, from /proc."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run(command, stdout):
    """Wall seconds, processor seconds, peak resident KiB and exit status of
    one run of command. The peak is the program's own high-water mark, read
    while it runs: the rusage of a child forked from this interpreter would
    count the interpreter's memory too."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.DEVNULL)
    peak = 0
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid != 0:
            break
        peak = max(peak, high_water_kib(process.pid))
        time.sleep(0.002)
    wall = time.monotonic() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, peak, process.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--size", type=int, default=1 << 30)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--folder", default=None, help="where the text and the outputs go (default: a temporary folder)")
    args = parser.parse_args()
    pack = os.path.join(args.build, "vellorin-pack")
    iconv = shutil.which("iconv")
    if not os.path.exists(pack) or not iconv:
        sys.exit("needs %s and iconv" % pack)
    folder = tempfile.mkdtemp(prefix="vellorin-pack-bench-", dir=args.folder)
    try:
        text = os.path.join(folder, "text.txt")
        size = make_text(text, args.size)
        out = os.path.join(folder, "out")
        tools = [
            ("vellorin-pack, file synced and renamed", [pack, text, "-o", out], None),
            ("vellorin-pack -o - > file", [pack, text, "-o", "-"], out),
            ("iconv -f UTF-8 -t CP437 > file", [iconv, "-f", "UTF-8", "-t", "CP437", text], out),
        ]
        results = {name: [] for name, _, _ in tools}
        for _ in range(args.runs):
            for name, command, redirect in tools:  # side by side, turn about
                with open(redirect, "wb") if redirect else open(os.devnull, "wb") as target:
                    wall, cpu, peak, status = run(command, target)
                if status != 0:
                    sys.exit("%s failed with status %d" % (name, status))
                results[name].append((wall, cpu, peak))
                os.remove(out)
        print("text: %d bytes (%.2f GiB) of UTF-8; median of %d runs" % (size, size / (1 << 30), args.runs))
        print()
        print("| tool | wall, s | processor, s | MB/s (wall) | peak memory, MiB |")
        print("|---|---:|---:|---:|---:|")
        for name, _, _ in tools:
            wall = statistics.median(r[0] for r in results[name])
            cpu = statistics.median(r[1] for r in results[name])
            peak = max(r[2] for r in results[name])
            print("| %s | %.2f | %.2f | %.0f | %.1f |" % (name, wall, cpu, size / wall / 1e6, peak / 1024))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
