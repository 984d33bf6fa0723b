#!/usr/bin/env python3
"""Runs programs in an 80x25 pseudo-terminal, sends a key script, and reports
per key kind the median bytes the program sent and its latency, the time to
first paint and the peak memory. Compares a self-displaying file with less
on the same document in the same invocation.

With --utf8 the document is a UTF-8 one in several scripts (Portuguese,
Russian, Chinese and Japanese without spaces), less reading the same text.

Usage: bench/pty_bench.py BUILD_DIR [--size BYTES] [--repeat N] [--term TERM] [--utf8]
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
TERM = "xterm-256color"
EXAMPLE_RECORD = bytes.fromhex("000001500119024F0118010117717E742B707B7E7D")


def prose(size, first=0):
    """Numbered prose paragraphs of `size` bytes, CR LF line ends."""
    words = ("the quick brown fox jumps over a lazy dog while seven bright "
             "sailors count their coins near the old harbour wall").split()
    out = bytearray()
    n = first
    while len(out) < size:
        length = 30 + (n * 37) % 90
        para = " ".join(words[(n + i) % len(words)] for i in range(length // 5))
        out += f"{n}: {para}\r\n".encode()
        n += 1
    return bytes(out[:size])


def utf8_prose(size, first=0):
    """Numbered paragraphs of `size` bytes in several scripts, CR LF line
    ends, cut at a character's end."""
    words = ("n\u00e3o cora\u00e7\u00e3o \u041c\u043e\u0441\u043a\u0432\u0430 \u0440\u0435\u043a\u0430 "
             "\u6771\u4eac\u3068\u5927\u962a\u306e\u9593 caf\u00e9 \u00f3rg\u00e3o "
             "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059 \u0141\u00f3d\u017a").split()
    out = bytearray()
    n = first
    while len(out) < size:
        length = 10 + (n * 37) % 30
        para = " ".join(words[(n + i) % len(words)] for i in range(length))
        out += f"{n}: {para}\r\n".encode()
        n += 1
    return bytes(out[:size]).decode("utf-8", "ignore").encode()


def make_document(size, path, prefix=b"", text=None):
    """prefix, then a text of `size` bytes. Beyond 8 MiB only the text's
    first and last MiB hold prose and the middle is a hole (a sparse file),
    so a gigabyte costs no disk and no time to write."""
    with open(path, "wb") as f:
        f.write(prefix)
        if text is not None:
            f.write(text)
        elif size <= 8 << 20:
            f.write(prose(size))
        else:
            f.write(prose(1 << 20))
            f.seek(len(prefix) + size - (1 << 20))
            f.write(b"\r\n" + prose((1 << 20) - 2, first=10**6))
    os.chmod(path, 0o755)
    return path


class PtySession:
    def __init__(self, argv, env=None):
        self.start = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            environment = dict(env or os.environ)
            environment["TERM"] = TERM  # the same terminal for both programs
            environment.pop("LESS", None)
            os.execvpe(argv[0], argv, environment)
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

    def peak_memory(self):
        """The program's peak resident memory so far, in KiB."""
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def finish(self, quit_keys):
        peak = self.peak_memory()
        os.write(self.fd, quit_keys)
        self.response(timeout=2.0)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        return peak


# The same actions, each program given its own keys for them.
VIEWER_KEYS = {"line down": b"\x1b[B", "line up": b"\x1b[A", "page down": b"\x1b[6~",
               "page up": b"\x1b[5~", "end": b"\x1b[F", "home": b"\x1b[H", "quit": b"\x1b"}
LESS_KEYS = {"line down": b"j", "line up": b"k", "page down": b" ", "page up": b"b",
             "end": b"G", "home": b"g", "quit": b"q"}


def measure(argv, keys, repeat):
    session = PtySession(argv)
    first, first_time = session.response()
    results = {"first paint bytes": len(first), "first paint ms": first_time * 1000}
    for name in ("page down", "line down", "line up", "page up"):
        sizes, times = [], []
        for _ in range(repeat):
            data, seconds = session.send(keys[name])
            sizes.append(len(data))
            times.append(seconds * 1000)
        results[name + " bytes"] = statistics.median(sizes)
        results[name + " ms"] = statistics.median(times)
    data, seconds = session.send(keys["end"])
    results["end bytes"], results["end ms"] = len(data), seconds * 1000
    data, seconds = session.send(keys["home"])
    results["home bytes"], results["home ms"] = len(data), seconds * 1000
    results["peak KiB"] = session.finish(keys["quit"])
    return results


def main():
    global TERM
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--size", type=int, default=1 << 20)
    parser.add_argument("--repeat", type=int, default=9, help="key presses of each kind per run")
    parser.add_argument("--runs", type=int, default=5, help="runs of each program; medians are reported")
    parser.add_argument("--term", default=TERM, help="the terminal both programs are told they are on")
    parser.add_argument("--utf8", action="store_true", help="a UTF-8 document in several scripts")
    args = parser.parse_args()
    TERM = args.term
    work = tempfile.mkdtemp(prefix="vellorin-bench-")
    words = utf8_prose(args.size) if args.utf8 else None
    text = make_document(args.size, os.path.join(work, "doc.txt"), text=words)
    with open(os.path.join(args.build, "vellorin"), "rb") as stub:
        prefix = stub.read() + EXAMPLE_RECORD + bytes(21)  # no password
    if args.utf8:
        prefix += b"\xef\xbb\xbf"  # the mark of a UTF-8 text
    doc = make_document(args.size, os.path.join(work, "doc"), prefix, text=words)
    # The programs take turns, run by run, so that both meet the same machine.
    ours, theirs = {}, {}
    for _ in range(args.runs):
        for argv, keys, into in (([doc], VIEWER_KEYS, ours), (["less", "-~", text], LESS_KEYS, theirs)):
            for key, value in measure(argv, keys, args.repeat).items():
                into.setdefault(key, []).append(value)
    ours = {key: statistics.median(values) for key, values in ours.items()}
    theirs = {key: statistics.median(values) for key, values in theirs.items()}
    print(f"document: {args.size} bytes{' of UTF-8' if args.utf8 else ''}, terminal 80x25, TERM={TERM}, "
          f"medians of {args.runs} runs "
          f"of {args.repeat} keys of each kind")
    print(f"stub: {os.path.getsize(os.path.join(args.build, 'vellorin'))} bytes")
    print(f"{'measure':<20}{'self-displaying':>16}{'less':>12}{'ratio':>8}")
    for key in ours:
        a, b = ours[key], theirs[key]
        ratio = f"{a / b:.2f}" if b else "-"
        print(f"{key:<20}{a:>16.2f}{b:>12.2f}{ratio:>8}")


if __name__ == "__main__":
    sys.exit(main())
