"""Signals from outside and a terminal that misbehaves, with the real stub in
tmux at 80x25: the terminal comes back after every ending signal, a stopped
viewer draws its page again when continued, a resize redraws, and a terminal
that goes away ends the program instead of leaving it spinning."""
import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import sdfile
from sdfile import BUILD, STUB, FILEPRINTER, PRINTER_DIR, PRINTER, process_state


TEXT = b"Signals document, first line.\r\n" + b"".join(
    b"Line %d of the signals document.\r\n" % i for i in range(2, 400))
FIRST = "Signals document, first line."
F_SETPIPE_SZ = 1031  # fcntl.F_SETPIPE_SZ, named only from Python 3.10
TOO_SMALL = "Please make the terminal at least 80 columns by 25 rows; it is %d by %d. Press Esc to leave."


def wait_until(predicate, timeout=10.0, what="condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def process_gone(pid):
    """Gone, or a zombie that no longer runs."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):  # reaped as it was read
        return True


class SignalCase(unittest.TestCase):
    def setUp(self):
        self.tmux = sdfile.Tmux()
        self.dir = tempfile.mkdtemp(prefix="vellorin-signals-")
        self.path = sdfile.assemble(STUB, os.path.join(self.dir, "signalled"), TEXT)

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def viewer_pid(self, path):
        """The process running the document, found by its unique path."""
        found = []

        def look():
            ps = subprocess.run(["ps", "-eo", "pid=,args="], capture_output=True, text=True)
            found[:] = [int(line.split()[0]) for line in ps.stdout.splitlines()
                        if line.split(None, 1)[1:] and line.split(None, 1)[1].startswith(path)]
            return len(found) == 1

        wait_until(look, what="the viewer's process")
        return found[0]

    def start_viewing(self, command=None, path=None):
        path = path or self.path
        self.tmux.start(command or path, cwd=self.dir)
        self.tmux.wait_text(FIRST)
        return self.viewer_pid(path)

    def assert_terminal_usable(self):
        self.assertEqual(self.tmux.line_modes(), ("icanon", "echo"))

    def restart(self):
        self.tmux.close()
        self.tmux = sdfile.Tmux()


class EndingSignals(SignalCase):
    def test_term_hup_and_int_restore_the_terminal_and_end(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(sig.name):
                pid = self.start_viewing()
                os.kill(pid, sig)
                wait_until(lambda: process_gone(pid), what="the viewer's end")
                # The shell reports death by the signal: the default action
                # ran after the terminal was given back. (After SIGINT the
                # shell drops the rest of the command line, as after Ctrl-C.)
                if sig != signal.SIGINT:
                    self.assertIn("EXIT=%d" % (128 + sig), self.tmux.wait_exit())
                self.assertNotIn(FIRST, self.tmux.screen())
                self.assert_terminal_usable()
                self.restart()


class StopAndContinue(SignalCase):
    def test_tstp_gives_the_terminal_back_and_fg_draws_the_page_again(self):
        pid = self.start_viewing()
        self.tmux.keys("PgDn")
        self.tmux.wait_for(lambda s: FIRST not in s)
        page = self.tmux.screen()
        os.kill(pid, signal.SIGTSTP)
        # The shell takes over with the terminal in its own mode.
        self.tmux.wait_text("Stopped")
        self.assert_terminal_usable()
        self.tmux.keys("clear; fg", "Enter")
        self.tmux.wait_for(lambda s: s == page, timeout=10)
        # The viewer takes keys again after the continue.
        self.tmux.keys("Home")
        self.tmux.wait_text(FIRST)
        self.tmux.keys("Escape")
        wait_until(lambda: process_gone(pid), what="the viewer's end")
        self.assert_terminal_usable()


    def test_ctrl_z_suspends_like_a_pager_and_fg_draws_the_page_again(self):
        pid = self.start_viewing()
        self.tmux.keys("PgDn", "Down")
        self.tmux.wait_for(lambda s: FIRST not in s)
        page = self.tmux.screen()
        self.tmux.keys("C-z")
        # Stopped, with the terminal given back to the shell in its own mode.
        self.tmux.wait_text("Stopped")
        wait_until(lambda: process_state(pid) == "T", what="the viewer to stop")
        self.assert_terminal_usable()
        self.tmux.keys("clear; fg", "Enter")
        self.tmux.wait_for(lambda s: s == page, timeout=10)
        # Where the reader was: the next key goes on from there.
        self.tmux.keys("Up")
        self.tmux.wait_for(lambda s: s != page)
        self.tmux.keys("Down")
        self.tmux.wait_for(lambda s: s == page)
        self.tmux.keys("Escape")
        wait_until(lambda: process_gone(pid), what="the viewer's end")
        self.assert_terminal_usable()


class Resizing(SignalCase):
    def test_too_small_says_so_and_80x25_shows_the_document_again(self):
        self.start_viewing()
        self.tmux.keys("PgDn")
        page = self.tmux.wait_for(lambda s: FIRST not in s)
        # The message wraps at the terminal's width, whole at any width.
        for width, height in ((60, 25), (80, 20), (79, 24), (40, 10)):
            with self.subTest("%dx%d" % (width, height)):
                self.tmux.tmux("resize-window", "-x", str(width), "-y", str(height))
                # Joined again without the blanks a capture drops at row ends.
                message = "".join((TOO_SMALL % (width, height)).split())
                self.tmux.wait_for(lambda s: message in "".join(s.split()))
                # Unseen, a key would move the document: it is not taken.
                self.tmux.keys("PgDn")
                self.tmux.tmux("resize-window", "-x", "80", "-y", "25")
                self.tmux.wait_for(lambda s: s == page)
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")
        self.assert_terminal_usable()

    def test_too_small_breaks_between_words_and_esc_leaves(self):
        for width, height in ((70, 20), (40, 10)):
            with self.subTest("%dx%d" % (width, height)):
                self.tmux.close()
                self.tmux = sdfile.Tmux(width, height)
                self.tmux.start(self.path, cwd=self.dir)
                screen = self.tmux.wait_text("Esc to leave.")
                lines = [l.rstrip() for l in screen.splitlines() if l.strip()]
                # Put together at the breaks, the lines are the message: no
                # number is cut in two, and none is wider than the terminal.
                self.assertEqual(" ".join(lines), TOO_SMALL % (width, height))
                self.assertGreater(len(lines), 1)
                self.assertTrue(all(len(l) < width for l in lines), lines)
                self.tmux.keys("Escape")
                self.tmux.wait_text("EXIT=0")
                self.assert_terminal_usable()


class TerminalGoesAway(SignalCase):
    def test_closed_terminal_ends_the_program(self):
        cases = [
            # The terminal's hang-up reaches the viewer as SIGHUP.
            ("hang-up", None),
            # In a session of its own the viewer gets no hang-up; the read of
            # the keyboard fails and must end it.
            ("end of the keyboard, no hang-up", "setsid -w " + self.path),
        ]
        for name, command in cases:
            with self.subTest(name):
                pid = self.start_viewing(command)
                self.tmux.tmux("kill-server", check=False)
                wait_until(lambda: process_gone(pid), what="the viewer to end")
                self.restart()


class SignalWhilePrinting(SignalCase):
    """A printer that takes no more bytes keeps the stub in its write; an
    ending signal must still end it and give the terminal back."""

    def setUp(self):
        super().setUp()
        shutil.rmtree(PRINTER_DIR, ignore_errors=True)
        os.makedirs(PRINTER_DIR)
        os.mkfifo(PRINTER)
        self.release = threading.Event()

        def stalled_reader():
            with open(PRINTER, "rb"):
                self.release.wait(60)

        threading.Thread(target=stalled_reader, daemon=True).start()

    def tearDown(self):
        self.release.set()
        super().tearDown()
        shutil.rmtree(PRINTER_DIR, ignore_errors=True)

    def test_term_during_a_stalled_printout(self):
        path = sdfile.assemble(FILEPRINTER, os.path.join(self.dir, "printing"),
                               TEXT * 20)
        pid = self.start_viewing(path=path)
        # The smallest pipe fills after a few dozen lines, and the printout
        # waits in its write with the box on the screen.
        pending = os.open(PRINTER, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, pending)
        fcntl.fcntl(pending, F_SETPIPE_SZ, 4096)
        self.tmux.keys("M-p")
        self.tmux.wait_text("Printing line")

        def blocked_in_write():
            # The system call the process waits in: write is number 1 on x86-64.
            with open("/proc/%d/syscall" % pid) as f:
                return f.read().split()[0] == "1"

        if os.uname().machine != "x86_64":
            self.skipTest("the wait for a full pipe reads x86-64 system call numbers")
        wait_until(blocked_in_write, what="the printer pipe to fill")
        os.kill(pid, signal.SIGTERM)
        screen = self.tmux.wait_exit()
        self.assertIn("EXIT=%d" % (128 + signal.SIGTERM), screen)
        self.assert_terminal_usable()


if __name__ == "__main__":
    unittest.main()
