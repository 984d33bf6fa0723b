"""Alt-P with the stub as it is shipped: the printout goes to the print
spooler (fake lp and lpr scripts on PATH here) or where VELLORIN_PRINTER
says; a program gets the UTF-8 form of what a printer device gets, and lp and
lpr a job named after the file."""
import os
import re
import shlex
import shutil
import signal
import tempfile
import time
import unittest

import sdfile
from sdfile import PRINTER_DIR, PRINTER, process_state, read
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

    def start(self, printer=None, stub_path=None):
        """Runs the document with the fake spoolers alone on PATH and
        VELLORIN_PRINTER set to printer, or unset."""
        env = ["env", "-u", "VELLORIN_PRINTER", "PATH=" + self.bin]
        if printer is not None:
            env.append("VELLORIN_PRINTER=" + printer)
        self.tmux.start(" ".join(shlex.quote(a) for a in env + [stub_path or self.doc]))
        self.tmux.wait_text(FIRST)

    def print_and_come_back(self):
        """Alt-P: the box, then the document from its first line, and Esc."""
        self.tmux.keys("PgDn")
        self.tmux.wait_for(lambda s: FIRST not in s)
        self.tmux.keys("M-p")
        box = self.tmux.wait_text("Printing: ").splitlines()
        self.assertEqual(box[10][29:39], "Printing: ")
        screen = self.tmux.wait_for(lambda s: "Printing" not in s, timeout=30).splitlines()
        self.assertEqual(screen[0][1:1 + len(FIRST)], FIRST)
        self.assertNotIn("request id", "\n".join(screen))  # the spooler's chatter stays hidden
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def wait_for_file(self, path, timeout=10):
        deadline = time.time() + timeout
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(path), path)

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

    def test_ctrl_break_kills_the_spooler_before_the_end_of_its_input(self):
        self.install("lp")
        self.start()
        self.tmux.keys("M-p")
        # A few lines into the printout.
        self.tmux.wait_for(lambda s: re.search(r"Printing: +([5-9]|\d\d)", s))
        self.tmux.keys("C-c")
        screen = self.tmux.wait_exit()
        self.assertIn("^C", screen)
        self.assertIn("EXIT=255", screen)
        self.assertNotIn("Use Keys", screen)
        spool = self.spool("lp")
        pid = int(read(os.path.join(spool, "pid")))
        time.sleep(0.5)  # time for a spooler that was left alive to finish
        self.assertIsNone(process_state(pid))  # killed and waited for by the stub
        self.assertFalse(os.path.exists(os.path.join(spool, "eof")))
        job = read(os.path.join(spool, "job"))
        self.assertTrue(utf8_form(PRINTOUT).startswith(job) and 0 < len(job) < len(utf8_form(PRINTOUT)))

    def test_sigterm_during_a_printout_takes_the_spooler_along(self):
        self.install("lp")
        self.start()
        self.tmux.keys("M-p")
        self.tmux.wait_for(lambda s: re.search(r"Printing: +([5-9]|\d\d)", s))
        spool = self.spool("lp")
        pid = int(read(os.path.join(spool, "pid")))
        with open("/proc/%d/stat" % pid) as f:
            stub = int(f.read().rsplit(")", 1)[1].split()[1])  # the spooler's parent
        os.kill(stub, signal.SIGTERM)
        screen = self.tmux.wait_exit()
        self.assertIn("EXIT=143", screen)
        time.sleep(0.5)
        # Dead; left unreaped where the init of the machine does not reap.
        self.assertIn(process_state(pid), (None, "Z"))
        self.assertFalse(os.path.exists(os.path.join(spool, "eof")))

    def test_sigterm_stops_every_command_of_a_printer_command_line(self):
        # The shell's children hold the printout too; none of them may pass
        # the end of a broken-off printout on to the spooler.
        self.install("lp")
        self.start(printer="|/bin/cat | lp")
        self.tmux.keys("M-p")
        self.tmux.wait_for(lambda s: re.search(r"Printing: +([5-9]|\d\d)", s))
        spool = self.spool("lp")
        self.wait_for_file(os.path.join(spool, "pid"))
        pid = int(read(os.path.join(spool, "pid")))
        with open("/proc/%d/stat" % pid) as f:
            shell = int(f.read().rsplit(")", 1)[1].split()[1])  # the command line's shell
        with open("/proc/%d/stat" % shell) as f:
            stub = int(f.read().rsplit(")", 1)[1].split()[1])
        os.kill(stub, signal.SIGTERM)
        screen = self.tmux.wait_exit()
        self.assertIn("EXIT=143", screen)
        time.sleep(0.5)  # time for a spooler that was left alive to finish
        self.assertIn(process_state(pid), (None, "Z"))
        self.assertFalse(os.path.exists(os.path.join(spool, "eof")))


if __name__ == "__main__":
    unittest.main()
