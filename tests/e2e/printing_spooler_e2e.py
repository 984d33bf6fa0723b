"""Alt-P with the stub as it is shipped: the printout goes to the print
spooler (fake lp and lpr scripts on PATH here) or where VELLORIN_PRINTER
says; a program gets the UTF-8 form of what a printer device gets, and lp and
lpr a job named after the file. A spooler is started only on the complete
printout: one cancelled or broken off never reaches it."""
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import sdfile
from sdfile import PRINTER_DIR, PRINTER, read
from printing_e2e import FIRST, PRINTOUT, TEXT, utf8_form

NO_DESTINATION = "lp: Error - no default destination available."

# Saves its arguments and its input in its own folder; marks the end of its
# input, so a test can tell a finished job from one broken off; fails with a
# message when the folder holds "fail". Only absolute paths: PATH holds the
# fake spoolers alone.
FAKE_SPOOLER = """#!/bin/sh
D=$(/usr/bin/dirname "$0")/{name}
/bin/mkdir -p "$D"
echo $$ > "$D/pid"
printf '%s\\n' "$#" "$@" > "$D/args"
if [ -e "$D/../fail" ]; then
  echo '{message}' >&2
  exit 1
fi
/bin/cat > "$D/job" && echo eof > "$D/eof"
echo 'request id is office-1 (1 file(s))'
"""


class SpooledPrinting(unittest.TestCase):
    def setUp(self):
        self.tmux = sdfile.Tmux()
        self.dir = tempfile.mkdtemp(prefix="vellorin-spool-")
        self.bin = os.path.join(self.dir, "bin")
        os.makedirs(self.bin)
        self.doc = sdfile.assemble(sdfile.STUB, os.path.join(self.dir, "printable"), TEXT)

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def install(self, *names):
        for name in names:
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(FAKE_SPOOLER.format(name=name + ".spool", message=NO_DESTINATION))
            os.chmod(path, 0o755)

    def spool(self, name):
        return os.path.join(self.bin, name + ".spool")

    def start(self, printer=None, stub_path=None, tmpdir=None):
        """Runs the document with the fake spoolers alone on PATH and
        VELLORIN_PRINTER set to printer, or unset."""
        env = ["env", "-u", "VELLORIN_PRINTER", "PATH=" + self.bin]
        if printer is not None:
            env.append("VELLORIN_PRINTER=" + printer)
        if tmpdir is not None:
            env.append("TMPDIR=" + tmpdir)
        self.tmux.start(" ".join(shlex.quote(a) for a in env + [stub_path or self.doc]))
        self.tmux.wait_text(FIRST)

    def print_and_come_back(self):
        """Alt-P: the document from its first line once the spooler has the
        printout, and Esc."""
        self.tmux.keys("PgDn")
        self.tmux.wait_for(lambda s: FIRST not in s)
        self.tmux.keys("M-p")
        screen = self.tmux.wait_for(lambda s: FIRST in s and "Printing" not in s, timeout=30).splitlines()
        self.assertEqual(screen[0][1:1 + len(FIRST)], FIRST)
        self.assertNotIn("request id", "\n".join(screen))  # the spooler's chatter stays hidden
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def test_the_spooler_gets_the_utf8_form_of_what_the_device_gets(self):
        # The same document on the stub that prints into a file.
        shutil.rmtree(PRINTER_DIR, ignore_errors=True)
        os.makedirs(PRINTER_DIR)
        try:
            device = sdfile.assemble(sdfile.FILEPRINTER, os.path.join(self.dir, "device"), TEXT)
            self.start(stub_path=device)
            self.print_and_come_back()
            device_printout = read(PRINTER)
        finally:
            shutil.rmtree(PRINTER_DIR, ignore_errors=True)
        self.assertEqual(device_printout, PRINTOUT)

        for installed, used, option in [(("lp", "lpr"), "lp", b"-t"), (("lpr",), "lpr", b"-T")]:
            with self.subTest(installed=installed):
                shutil.rmtree(self.bin)
                os.makedirs(self.bin)
                self.install(*installed)
                self.tmux.close()
                self.tmux = sdfile.Tmux()
                self.start()
                self.print_and_come_back()
                self.assertEqual(read(os.path.join(self.spool(used), "job")), utf8_form(device_printout))
                self.assertEqual(read(os.path.join(self.spool(used), "eof")), b"eof\n")
                # Started by its full path: the title is its last part.
                self.assertEqual(read(os.path.join(self.spool(used), "args")),
                                 b"2\n" + option + b"\nprintable\n")
                for other in set(installed) - {used}:
                    self.assertFalse(os.path.exists(self.spool(other)), other)

    def test_vellorin_printer_names_a_path_or_a_command(self):
        self.install("lp")
        for name, printer, out, printout in [
            ("a path", os.path.join(self.dir, "printout"), os.path.join(self.dir, "printout"),
             PRINTOUT),
            ("a command", "|/bin/cat > " + shlex.quote(os.path.join(self.dir, "piped")),
             os.path.join(self.dir, "piped"), utf8_form(PRINTOUT)),
        ]:
            with self.subTest(name):
                self.tmux.close()
                self.tmux = sdfile.Tmux()
                self.start(printer)
                self.print_and_come_back()
                self.assertEqual(read(out), printout)
                self.assertFalse(os.path.exists(self.spool("lp")))

    def test_a_failing_spooler_is_a_printer_not_ready(self):
        self.install("lp")
        open(os.path.join(self.bin, "fail"), "w").close()
        self.start()
        self.tmux.keys("M-p")
        screen = self.tmux.wait_exit(timeout=30)
        self.assertIn("EXIT=152", screen)
        lines = [l.rstrip() for l in screen.splitlines() if l.strip()]
        at = lines.index(NO_DESTINATION)
        self.assertEqual(lines[at + 1], "Runtime error 152 at 0007:0038.")
        self.assertNotIn(FIRST, screen)  # the terminal was given back first
        self.assertNotIn("Use Keys", screen)
        self.assertEqual(self.tmux.line_modes(), ("icanon", "echo"))

    def test_a_printout_broken_off_never_starts_the_spooler(self):
        # Long enough to be under way for a while at full speed: 20 MB.
        text = FIRST.encode() + b"\r\n" + b"".join(
            b"Line %d of a long document to print.\r\n" % n for n in range(2, 520000))
        doc = sdfile.assemble(sdfile.STUB, os.path.join(self.dir, "long"), text)
        self.install("lp")
        spool = self.spool("lp")
        tmpdir = os.path.join(self.dir, "tmp")
        os.makedirs(tmpdir)

        def sigterm():
            os.kill(self.viewer_pid(doc), signal.SIGTERM)

        for name, printer, act, code in [
            ("Esc", None, lambda: self.tmux.keys("Escape"), None),
            ("Ctrl-C", None, lambda: self.tmux.keys("C-c"), 255),
            ("SIGTERM", None, sigterm, 128 + signal.SIGTERM),
            ("SIGTERM, a command line", "|/bin/cat | lp", sigterm, 128 + signal.SIGTERM),
        ]:
            with self.subTest(name):
                self.tmux.close()
                self.tmux = sdfile.Tmux()
                self.start(printer=printer, stub_path=doc, tmpdir=tmpdir)
                self.tmux.keys("M-p")
                self.tmux.wait_text("Printing line")
                act()
                if code is None:
                    # Back at the first page, the document still open.
                    self.tmux.wait_for(lambda s: FIRST in s and "Printing" not in s)
                    self.tmux.keys("Escape")
                    code = 0
                self.assertIn("EXIT=%d" % code, self.tmux.wait_exit(timeout=30))
                time.sleep(0.5)  # time for a spooler, had it started, to leave its mark
                self.assertFalse(os.path.exists(spool), os.listdir(self.bin))
                self.assertEqual(os.listdir(tmpdir), [])  # no printout left behind

    def viewer_pid(self, path):
        ps = subprocess.run(["ps", "-eo", "pid=,args="], capture_output=True, text=True).stdout
        pids = [int(l.split()[0]) for l in ps.splitlines() if l.split(None, 1)[1:] and l.split(None, 1)[1].startswith(path)]
        self.assertEqual(len(pids), 1, ps)
        return pids[0]


if __name__ == "__main__":
    unittest.main()
