"""vellorin-pack --verify and --info judge the program in front of a received
file before anyone runs it: a freshly packed file of every architecture and
an updated one hold a genuine viewer; a viewer with one changed byte, a
viewer of another build configuration, another program with a text behind
it, a cut file and a text file do not. Each file gets one line, the exit
status is 0 only when every file is genuine, and nothing is written or run:
the folder stays as it was, and programs that would leave a mark if run
leave none."""
import hashlib
import os
import shutil
import sys
import subprocess
import tempfile
import unittest

import sdfile
from sdfile import BUILD, PACK, STUB, FILEPRINTER, read
from viewer_archs import ARCHITECTURES, NATIVE_ARCH, static_viewer

VERSION = os.environ["VELLORIN_VERSION"]
WINDOWS_VIEWER = os.path.join(BUILD, "viewers", "win64", "vellorin.exe")
TEXT = "Quarterly figures\n\u250c\u2500\u2510 caf\u00e9\n"
BLOCKS = sdfile.EXAMPLE_RECORD + sdfile.password_block()
# What "genuine" vouches for, on every line that uses the word.
GENUINE_MEANS = ("the program is a known build; the text and settings are not checked, and nothing vouches "
                 "for the sender")

# Run, this program writes the file named when it was compiled.
MARKER_SOURCE = r"""
#include <stdio.h>
int main(void) {
  FILE *mark = fopen(MARK, "w");
  if (mark) fputs("ran\n", mark);
  return 0;
}
"""


def snapshot(folder):
    """Every entry: mode, size, modification time, inode and bytes."""
    state = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        info = os.lstat(path)
        state[name] = (info.st_mode, info.st_size, info.st_mtime_ns, info.st_ino, read(path))
    return state


def built_archs():
    """Every architecture whose viewer this build made, Windows included."""
    archs = [arch for arch in ARCHITECTURES if static_viewer(arch)]
    return archs + (["win64"] if os.path.exists(WINDOWS_VIEWER) else [])


class Verify(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-verify-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.mark = os.path.join(self.dir, "MARK")
        with open(self.path("notes.txt"), "w", encoding="utf-8") as f:
            f.write(TEXT)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data, mode=0o755):
        with open(self.path(name), "wb") as f:
            f.write(data)
        os.chmod(self.path(name), mode)
        return name

    def pack(self, *args):
        result = subprocess.run([PACK, *args], capture_output=True, text=True, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)

    def verify(self, *names):
        return subprocess.run([PACK, "--verify", *names], capture_output=True, text=True, cwd=self.dir,
                              timeout=60)

    def text_length(self, name):
        return os.path.getsize(self.path(name)) - read(self.path(name)).index(BLOCKS) - len(BLOCKS)

    def test_packed_and_updated_files_hold_genuine_viewers(self):
        names = []
        for arch in built_archs():
            name = "notes-" + arch + (".exe" if arch == "win64" else "")
            self.pack("--arch", arch, "notes.txt", "-o", name)
            names.append((name, arch))
        # Packed with the printer-file viewer of the tests, then brought up to date.
        self.pack("--stub", FILEPRINTER, "notes.txt", "-o", "updated")
        self.pack("--update", "updated")
        names.append(("updated", NATIVE_ARCH))
        for name, arch in names:
            with self.subTest(name):
                result = self.verify(name)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                # What genuine covers is said on the same line.
                self.assertEqual(result.stdout, "%s: genuine viewer %s for %s (text of %d bytes, no password): %s\n"
                                 % (name, VERSION, arch, self.text_length(name), GENUINE_MEANS))
        together = self.verify(*[name for name, _ in names])
        self.assertEqual(together.returncode, 0, together.stdout)
        self.assertEqual(len(together.stdout.splitlines()), len(names))

    def marker_program(self):
        """A program that leaves MARK in the test's folder when it runs."""
        compiler = shutil.which("cc") or shutil.which("gcc")
        if not compiler:
            return None
        source = os.path.join(tempfile.mkdtemp(prefix="vellorin-marker-"), "marker.c")
        self.addCleanup(shutil.rmtree, os.path.dirname(source), True)
        with open(source, "w") as f:
            f.write(MARKER_SOURCE)
        program = source[:-2]
        subprocess.run([compiler, "-O1", "-DMARK=\"%s\"" % self.mark, source, "-o", program], check=True)
        subprocess.run([program], check=True)  # it does leave its mark when run
        self.assertTrue(os.path.exists(self.mark))
        os.remove(self.mark)
        return read(program)

    def test_anything_but_a_genuine_viewer_is_refused_in_one_line(self):
        self.pack("notes.txt", "-o", "genuine")
        doc = read(self.path("genuine"))
        stub = sdfile.stub_bytes()
        text = doc[len(stub):]
        changed = bytearray(doc)
        changed[len(stub) // 2] ^= 0x01  # one byte in the middle of the program
        unknown = "is not one vellorin-pack knows: do not run this file"
        cases = [
            ("changed-byte", bytes(changed), unknown),
            ("fileprinter", read(FILEPRINTER) + text, unknown),
            ("truncated", doc[:len(stub) - 1000], "not a self-displaying file: it ends inside the program"),
            ("text.txt", TEXT.encode() * 20, "not a self-displaying file: no viewer program in front"),
            ("script", b"#!/bin/sh\ntouch '%s'\n" % self.mark.encode() + BLOCKS + b"text\r\n",
             "not a self-displaying file: no viewer program in front"),
        ]
        marker = self.marker_program()
        if marker:
            cases.append(("marker", marker + BLOCKS + TEXT.encode(), unknown))
        else:
            sys.stderr.write("no C compiler: the program that leaves a mark is left out\n")
        if os.path.exists(WINDOWS_VIEWER):
            windows = bytearray(read(WINDOWS_VIEWER))
            windows[len(windows) // 2] ^= 0x01
            cases.append(("windows-changed.exe", bytes(windows) + text, unknown))
        for name, data, _ in cases:
            self.write(name, data)
        before = snapshot(self.dir)
        for name, _, reason in cases:
            with self.subTest(name):
                result = self.verify(name)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(result.stderr, "")
                self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
                self.assertTrue(result.stdout.startswith(name + ": "), result.stdout)
                self.assertIn(reason, result.stdout)
                self.assertNotIn("genuine", result.stdout)
        # All at once, with a genuine one among them: one line each, in order.
        names = ["genuine"] + [name for name, _, _ in cases]
        together = self.verify(*names)
        self.assertEqual(together.returncode, 1)
        self.assertEqual([line.split(": ")[0] for line in together.stdout.splitlines()], names)
        # --info describes the pretender and runs it no more than --verify.
        info = subprocess.run([PACK, "--info", "marker" if marker else "fileprinter"], capture_output=True,
                              text=True, cwd=self.dir)
        self.assertIn("genuine:      no, not a viewer vellorin-pack knows: do not run this file", info.stdout)
        self.assertEqual(snapshot(self.dir), before)
        self.assertFalse(os.path.exists(self.mark))

    def test_info_gives_what_a_reader_checks_with_standard_tools(self):
        self.pack("notes.txt", "-o", "notes")
        lines = subprocess.run([PACK, "--info", "notes"], capture_output=True, text=True,
                               cwd=self.dir).stdout.splitlines()
        length = int(lines[0].split()[1])
        self.assertEqual(lines[1], "architecture: " + NATIVE_ARCH)
        digest = lines[2].split()[1]
        self.assertEqual(lines[3], "genuine:      yes, viewer %s for %s (%s)" % (VERSION, NATIVE_ARCH, GENUINE_MEANS))
        # head -c LENGTH FILE | sha256sum, as the manual tells a reader.
        shell = subprocess.run("head -c %d notes | sha256sum" % length, shell=True, capture_output=True,
                               text=True, cwd=self.dir, check=True).stdout
        self.assertEqual(shell.split()[0], digest)
        self.assertEqual(digest, hashlib.sha256(read(STUB)).hexdigest())
        # The list a release publishes names this build's viewers the same way.
        with open(os.path.join(BUILD, "known-viewers-built.txt")) as f:
            self.assertIn("%s %s %s\n" % (VERSION, NATIVE_ARCH, digest), f.read())

    def test_names_that_are_not_utf8_are_escaped(self):
        self.pack("notes.txt", "-o", "notes")
        name = b"caf\xe9\x1b[2J"
        os.rename(self.path("notes"), os.path.join(self.dir.encode(), name))
        result = subprocess.run([PACK, "--verify", name], capture_output=True, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertTrue(result.stdout.startswith(b"caf\\xe9\\x1b[2J: genuine viewer "), result.stdout)
        self.assertNotIn(b"\x1b", result.stdout)

    def test_a_file_that_cannot_be_read_gets_its_line_too(self):
        os.mkfifo(self.path("fifo"))  # no writer: must not wait for one
        os.mkdir(self.path("folder"))
        result = self.verify("missing", "fifo", "folder")
        self.assertEqual(result.returncode, 1)
        lines = result.stdout.splitlines()
        self.assertEqual([line.split(": ")[0] for line in lines], ["missing", "fifo", "folder"])
        self.assertIn("No such file", lines[0])
        self.assertEqual(subprocess.run([PACK, "--verify"], capture_output=True).returncode, 2)


if __name__ == "__main__":
    unittest.main()
