#!/usr/bin/env python3
"""Runs programs in an 80x25 pseudo-terminal, sends a key script, and reports
per key kind the median bytes the program sent and its latency, the time to
first paint and the peak memory. Compares a self-displaying file with less
on the same document in the same invocation.

Usage: bench/pty_bench.py BUILD_DIR [--size BYTES] [--repeat N]
"""
import argparse
import fcntl
import os
import pty
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

QUIET = 0.08  # seconds of silence that end a response


def make_document(size, path):
    """Prose paragraphs of about `size` bytes, CR LF line ends."""
    words = ("the quick brown fox jumps over a lazy dog while seven bright "
             "sailors count their coins near the old harbour wall").split()
    out = bytearray()
    n = 0
    while len(out) < size:
        length = 30 + (n * 37) % 90
        para = " ".join(words[(n + i) % len(words)] for i in range(length // 5))
        out += f"{n}: {para}\r\n".encode()
        n += 1
    with open(path, "wb") as f:
        f.write(out[:size])
    return path


class PtySession:
    def __init__(self, argv, env=None):
        self.start = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            os.execvpe(argv[0], argv, env or os.environ)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def response(self, timeout=10.0):
        """Reads until the program has been quiet for QUIET seconds.
        Returns (bytes, seconds from the call to the last byte)."""
        began = time.monotonic()
        data = b""
        last = began
        while True:
            wait = QUIET if data else timeout
            ready, _, _ = select.select([self.fd], [], [], wait)
            if not ready:
                return data, last - began
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                return data, last - began
            if not chunk:
                return data, last - began
            data += chunk
            last = time.monotonic()

    def send(self, keys):
        os.write(self.fd, keys)
        return self.response()

    def finish(self, quit_keys):
        os.write(self.fd, quit_keys)
        self.response(timeout=2.0)
        _, status, usage = os.wait4(self.pid, 0)
        os.close(self.fd)
        return usage.ru_maxrss  # KiB


KEYS = {
    "line down": b"\x1b[B",
    "line up": b"\x1b[A",
    "page down": b"\x1b[6~",
    "page up": b"\x1b[5~",
}


def measure(argv, quit_keys, repeat, end_keys, home_keys):
    session = PtySession(argv)
    first, first_time = session.response()
    results = {"first paint bytes": len(first), "first paint ms": first_time * 1000}
    for name in ("page down", "line down", "line up", "page up"):
        sizes, times = [], []
        for _ in range(repeat):
            data, seconds = session.send(KEYS[name])
            sizes.append(len(data))
            times.append(seconds * 1000)
        results[name + " bytes"] = statistics.median(sizes)
        results[name + " ms"] = statistics.median(times)
    data, seconds = session.send(end_keys)
    results["end bytes"], results["end ms"] = len(data), seconds * 1000
    data, seconds = session.send(home_keys)
    results["home bytes"], results["home ms"] = len(data), seconds * 1000
    results["peak KiB"] = session.finish(quit_keys)
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--size", type=int, default=1 << 20)
    parser.add_argument("--repeat", type=int, default=9)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vellorin-bench-")
    text = make_document(args.size, os.path.join(work, "doc.txt"))
    doc = os.path.join(work, "doc")
    subprocess.run([os.path.join(args.build, "vellorin-pack"), "--raw", text, "-o", doc], check=True)
    ours = measure([doc], b"\x1b", args.repeat, b"\x1b[F", b"\x1b[H")
    theirs = measure(["less", "-X", "-~", text], b"q", args.repeat, b"G", b"g")
    print(f"document: {args.size} bytes, terminal 80x25, median of {args.repeat} keys")
    print(f"{'measure':<20}{'self-displaying':>16}{'less':>12}{'ratio':>8}")
    for key in ours:
        a, b = ours[key], theirs[key]
        ratio = f"{a / b:.2f}" if b else "-"
        print(f"{key:<20}{a:>16.1f}{b:>12.1f}{ratio:>8}")


if __name__ == "__main__":
    sys.exit(main())
