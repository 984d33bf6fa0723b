"""The Windows viewer under wine, in tmux at 80x25, against the Linux viewer:
for the same document and settings, every screen of a session of row, page,
End and Home keys is the same, cell for cell and colour for colour; the text
written into a pipe or a file is the same bytes; an Alt-P printout into a
VELLORIN_PRINTER file is the same bytes; a password is refused as on Linux
and one typed outside ASCII opens the file; Esc leaves with exit code 0.

One private wine prefix serves the whole run: its first start is the slow
part, and it is timed. Wine's console reads the keys Home and End from a
terminal only as xterm sends them (CSI H, CSI F), not as tmux sends them
(CSI 1 ~, CSI 4 ~), so they are sent to it in that form. What wine's
console on a terminal cannot show is left to a real console: it takes the
terminal's size at the start only (no window-size events later), it
believes any window can be made 80x25 (so the too-small message never
shows), and it repaints nothing when the reader's screen buffer comes back."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import sdfile
import termmodel
from sdfile import BUILD, FIRST, LONG_TEXT, PACK, STUB, TEXT

WINDOWS_VIEWER = os.environ.get("VELLORIN_WINDOWS_VIEWER", os.path.join(BUILD, "viewers", "win64", "vellorin.exe"))


def find_wine():
    """The 64-bit wine loader: wine64 where it is on the PATH, else where
    Debian installs it (its "wine" tries the 32-bit loader first)."""
    found = shutil.which("wine64")
    if found:
        return found
    debian = "/usr/lib/wine/wine64"
    return debian if os.access(debian, os.X_OK) else None


def find_wineserver():
    found = shutil.which("wineserver")
    if found:
        return found
    debian = "/usr/lib/wine/wineserver"
    return debian if os.access(debian, os.X_OK) else None


WINE = find_wine()
CUPSD = shutil.which("cupsd") or ("/usr/sbin/cupsd" if os.access("/usr/sbin/cupsd", os.X_OK) else None)
LPADMIN = shutil.which("lpadmin") or ("/usr/sbin/lpadmin" if os.access("/usr/sbin/lpadmin", os.X_OK) else None)


# The example settings, and a double border in bright yellow on blue around
# a narrower text window.
RECORDS = {
    "example settings": sdfile.EXAMPLE_RECORD,
    "double border": sdfile.record(BorderAttr=0x1E, BorderStyle=2, BorderLeft=1, BorderRight=80,
                                   BorderTop=1, BorderBottom=25, TextLeft=3, TextRight=78, TextTop=2,
                                   TextBottom=24, KeyLineAttr=0x1F),
}

# Each key as tmux sends it to the Linux viewer, and to wine's console.
SESSION = [("Down", "Down"), ("Down", "Down"), ("NPage", "NPage"), ("NPage", "NPage"),
           ("End", "CSI F"), ("Up", "Up"), ("PPage", "PPage"), ("Home", "CSI H"),
           ("C-NPage", "C-NPage"), ("C-PPage", "C-PPage")]

XTERM_KEYS = {"CSI F": "1b 5b 46", "CSI H": "1b 5b 48"}


def seen(glyph, ink, paper):
    """A cell as a reader sees it. Wine's console writes light grey ink and
    black paper as the terminal's default colours, which they are in tmux;
    the ink of a blank does not show."""
    ink = 7 if ink == termmodel.DEFAULT else ink
    paper = 0 if paper == termmodel.DEFAULT else paper
    return (glyph, None if glyph == " " else ink, paper)


def cells(tmux):
    grid = termmodel.parse_capture(tmux.screen(colours=True), tmux.width, tmux.height)
    return [[seen(*cell) for cell in row] for row in grid]


class PrivateCups:
    """A CUPS scheduler of the test's own, in a temporary folder, reached
    only through its Unix socket, with one raw queue on a file as the
    default printer. Wine lists its queues as Windows printers."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-cups-")
        for sub in ("spool", "cache", "state", "log", "tmp", "out"):
            os.makedirs(os.path.join(self.dir, sub))
        self.socket = os.path.join(self.dir, "cups.sock")
        with open(os.path.join(self.dir, "cupsd.conf"), "w") as f:
            f.write("Listen %s\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                    "PreserveJobFiles Yes\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                    % self.socket)
        with open(os.path.join(self.dir, "cups-files.conf"), "w") as f:
            f.write("".join("%s %s\n" % pair for pair in [
                ("ServerRoot", self.dir), ("RequestRoot", self.dir + "/spool"),
                ("CacheDir", self.dir + "/cache"), ("StateDir", self.dir + "/state"),
                ("TempDir", self.dir + "/tmp"), ("ErrorLog", self.dir + "/log/error_log"),
                ("AccessLog", self.dir + "/log/access_log"), ("PageLog", self.dir + "/log/page_log"),
                ("FileDevice", "Yes")]))
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        self.daemon = subprocess.Popen([CUPSD, "-f", "-c", self.dir + "/cupsd.conf", "-s",
                                        self.dir + "/cups-files.conf"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while not os.path.exists(self.socket) and time.time() < deadline:
            time.sleep(0.05)
        for args in (["-p", "office", "-E", "-v", "file://%s/out/office" % self.dir], ["-d", "office"]):
            subprocess.run([LPADMIN, *args], env=self.env, check=True, capture_output=True, timeout=30)

    def spooled(self, timeout=60):
        """The data and the control file of the first job, once it is queued."""
        data = os.path.join(self.dir, "spool", "d00001-001")
        control = os.path.join(self.dir, "spool", "c00001")
        deadline = time.time() + timeout
        while not (os.path.exists(data) and os.path.exists(control)) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(0.5)  # written whole before the control file is
        return sdfile.read(data), sdfile.read(control)

    def close(self):
        self.daemon.terminate()
        self.daemon.wait(timeout=30)
        shutil.rmtree(self.dir, ignore_errors=True)


@unittest.skipUnless(WINE and os.path.exists(WINDOWS_VIEWER), "needs wine64 and the Windows viewer")
class WindowsViewer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="vellorin-wine-")
        # No Mono or Gecko installer: a console program needs neither.
        cls.env = dict(os.environ, WINEPREFIX=cls.prefix, WINEDEBUG="-all", LANG="C.UTF-8",
                       WINEDLLOVERRIDES="mscoree=d;mshtml=d")
        cls.dir = tempfile.mkdtemp(prefix="vellorin-win-doc-")
        started = time.monotonic()
        subprocess.run([WINE, "cmd", "/c", "exit"], env=cls.env, capture_output=True, timeout=300)
        sys.stderr.write("\nfirst start of the wine prefix: %.1f s\n" % (time.monotonic() - started))

    @classmethod
    def tearDownClass(cls):
        server = find_wineserver()
        if server:
            subprocess.run([server, "-k"], env=cls.env, capture_output=True, timeout=60)
            subprocess.run([server, "-w"], env=cls.env, capture_output=True, timeout=60)
        shutil.rmtree(cls.prefix, ignore_errors=True)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.terminals = []

    def tearDown(self):
        for tmux in self.terminals:
            tmux.close()

    def pack(self, name, record=sdfile.EXAMPLE_RECORD, password=b"", text=TEXT):
        """The document packed for Linux and, by vellorin-pack --arch win64,
        for Windows: (linux, windows)."""
        linux = sdfile.assemble(STUB, os.path.join(self.dir, name), text, record, password)
        inputs = {"txt": text, "def": record, "pw": password + b"\n"}
        for extension, data in inputs.items():
            with open(os.path.join(self.dir, "%s.%s" % (name, extension)), "wb") as f:
                f.write(data)
        windows = os.path.join(self.dir, name + ".exe")
        args = [PACK, "--arch", "win64", "--raw", name + ".txt", "--defaults", name + ".def", "-o", windows]
        if password:
            args += ["--password-file", name + ".pw"]
        subprocess.run(args, check=True, capture_output=True, cwd=self.dir)
        self.assertEqual(sdfile.read(windows)[:len(sdfile.read(WINDOWS_VIEWER))], sdfile.read(WINDOWS_VIEWER))
        return linux, windows

    def wine_command(self, path, *args, printer=None):
        """A shell command that runs a Windows program in the test's prefix."""
        env = "WINEPREFIX='%s' WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES='mscoree=d;mshtml=d'" % self.prefix
        if printer is not None:
            env += " VELLORIN_PRINTER='%s'" % printer
        return " ".join([env, WINE, path] + ["'%s'" % a for a in args])

    def terminal(self, command, width=80, height=25):
        tmux = sdfile.Tmux(width, height)
        self.terminals.append(tmux)
        tmux.start(command)
        return tmux

    def wait_same(self, linux, windows, step, timeout=20.0):
        """Waits until the Windows screen is the Linux one, cell for cell."""
        deadline = time.time() + timeout
        while True:
            want, got = cells(linux), cells(windows)
            if want == got:
                return
            if time.time() > deadline:
                self.fail("%s: %s\nLinux:\n%s\nWindows:\n%s" % (
                    step, termmodel.first_difference(want, got), linux.screen(), windows.screen()))
            time.sleep(0.1)

    def send_windows_key(self, tmux, key):
        if key in XTERM_KEYS:
            tmux.tmux("send-keys", "-t", "0", "-H", *XTERM_KEYS[key].split())
        else:
            tmux.keys(key)

    def test_every_screen_of_a_session_is_the_linux_one(self):
        for name, record in RECORDS.items():
            with self.subTest(name):
                linux_path, windows_path = self.pack(name.replace(" ", "-"), record, text=LONG_TEXT)
                linux = self.terminal(linux_path)
                windows = self.terminal(self.wine_command(windows_path))
                linux.wait_text(FIRST)
                self.wait_same(linux, windows, "first screen")
                for linux_key, windows_key in SESSION:
                    before = cells(linux)
                    linux.keys(linux_key)
                    linux.wait_for(lambda s: cells(linux) != before)
                    self.send_windows_key(windows, windows_key)
                    self.wait_same(linux, windows, "after " + linux_key)
                windows.keys("Escape")
                self.assertIn("EXIT=0", windows.wait_exit(20))

    def test_a_utf8_document_shows_the_linux_screens(self):
        # Scripts of one column a character: wine's console on a terminal
        # draws every cell one column wide, the trailing half of a wide
        # character too, so wide ones are left to a real console.
        words = ("Portugu\u00eas n\u00e3o cora\u00e7\u00e3o \u0141\u00f3d\u017a \u017c\u00f3\u0142\u0107 "
                 "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u041c\u043e\u0441\u043a\u0432\u0430 "
                 "Ti\u1ebfng Vi\u1ec7t T\u00fcrk\u00e7e \u010ce\u0161tina").split()
        paragraphs = [FIRST + " " + " ".join(words)]
        for i in range(2, 400):
            paragraphs.append("Paragraph %d: %s" % (i, " ".join(words[(i + j) % len(words)] for j in range(i % 29))))
        text = b"\xef\xbb\xbf" + "".join(p + "\r\n" for p in paragraphs).encode()
        linux_path, windows_path = self.pack("utf8", text=text)
        linux = self.terminal(linux_path)
        windows = self.terminal(self.wine_command(windows_path))
        linux.wait_text(FIRST)
        self.wait_same(linux, windows, "first screen")
        for linux_key, windows_key in SESSION:
            before = cells(linux)
            linux.keys(linux_key)
            linux.wait_for(lambda s: cells(linux) != before)
            self.send_windows_key(windows, windows_key)
            self.wait_same(linux, windows, "after " + linux_key)
        windows.keys("Escape")
        self.assertIn("EXIT=0", windows.wait_exit(20))
        self.assertEqual(self.run_windows(windows_path).stdout, self.run_linux(linux_path).stdout)

    def test_a_larger_window_shows_the_screen_in_its_middle(self):
        linux_path, windows_path = self.pack("centred")
        linux = self.terminal(linux_path, 100, 30)
        windows = self.terminal(self.wine_command(windows_path), 100, 30)
        linux.wait_text(FIRST)
        self.wait_same(linux, windows, "first screen at 100x30")
        # The text's first letter, in screen column 2, moved down 2 rows and right 10 columns.
        self.assertEqual(cells(windows)[2][11][0], "T")
        before = cells(linux)
        linux.keys("NPage")
        linux.wait_for(lambda s: cells(linux) != before)
        windows.keys("NPage")
        self.wait_same(linux, windows, "after NPage at 100x30")

    def run_windows(self, path, *args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL):
        return subprocess.run([WINE, path, *args], env=self.env, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=stderr, timeout=120)

    def run_linux(self, path, *args):
        return subprocess.run([path, *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def test_plain_text_into_a_pipe_or_a_file_is_the_linux_bytes(self):
        linux_path, windows_path = self.pack("plain")
        expected = self.run_linux(linux_path).stdout
        self.assertIn("Café naïve".encode(), expected)
        piped = self.run_windows(windows_path)
        self.assertEqual(piped.returncode, 0)
        self.assertEqual(piped.stdout, expected)
        into = os.path.join(self.dir, "plain.txt")
        with open(into, "wb") as f:
            self.assertEqual(self.run_windows(windows_path, stdout=f).returncode, 0)
        self.assertEqual(sdfile.read(into), expected)
        # A reader that stops early, as a pager that is quit, ends it quietly.
        _, long_path = self.pack("long-plain", text=LONG_TEXT)
        reader = subprocess.Popen([WINE, long_path], env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.assertEqual(len(reader.stdout.read(100)), 100)
        reader.stdout.close()
        self.assertEqual(reader.wait(timeout=120), 0)

    def test_passwords_from_the_wide_command_line(self):
        password = "café"
        linux_path, windows_path = self.pack("locked", password=password.encode())
        # Refused as on Linux: the same words on standard error, nothing on
        # standard output, status 1.
        for args, said in [((), b"Access to this file requires a password on the command line.\n"),
                           (("cafe",), b"Wrong password.\n"),
                           (("café", "café"), b"The password must be the only argument.\n")]:
            with self.subTest(args=args):
                linux = self.run_linux(linux_path, *args)
                self.assertEqual((linux.returncode, linux.stdout, linux.stderr), (1, b"", said))
                result = self.run_windows(windows_path, *args, stderr=subprocess.PIPE)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", said))
        opened = self.run_windows(windows_path, password)
        self.assertEqual(opened.stdout, self.run_linux(linux_path, password).stdout)
        # In the console, the refusal stands in the shell and the right
        # password shows the screen.
        refused = self.terminal(self.wine_command(windows_path, "wrong"))
        screen = refused.wait_exit(30)
        self.assertIn("Wrong password.", screen)
        self.assertIn("EXIT=1", screen)
        shown = self.terminal(self.wine_command(windows_path, password))
        shown.wait_text(FIRST, 30)
        shown.keys("Escape")
        self.assertIn("EXIT=0", shown.wait_exit(20))

    def print_in(self, command, printout=None):
        """Alt-P: the progress box, then the document from its top, then Esc;
        what the printer file holds then."""
        tmux = self.terminal(command)
        tmux.wait_text(FIRST, 30)
        tmux.keys("NPage")
        tmux.wait_for(lambda s: FIRST not in s, 30)
        tmux.keys("M-p")
        tmux.wait_text(FIRST, 60)
        tmux.keys("Escape")
        self.assertIn("EXIT=0", tmux.wait_exit(30))
        return sdfile.read(printout) if printout else None

    def test_an_alt_p_printout_is_the_linux_printout(self):
        linux_path, windows_path = self.pack("printed")
        linux_printout = os.path.join(self.dir, "linux-lpt1")
        windows_printout = os.path.join(self.dir, "windows-lpt1")
        expected = self.print_in("VELLORIN_PRINTER='%s' %s" % (linux_printout, linux_path), linux_printout)
        self.assertGreater(expected.count(b"\f"), 1)
        self.assertIn("Café naïve über señor ┌─┬─┐".encode("cp437"), expected)
        got = self.print_in(self.wine_command(windows_path, printer="Z:" + windows_printout), windows_printout)
        self.assertEqual(got, expected)

    @unittest.skipUnless(CUPSD and LPADMIN, "needs CUPS")
    def test_the_default_printer_gets_the_printout_raw_under_the_documents_name(self):
        linux_path, windows_path = self.pack("letter")
        linux_printout = os.path.join(self.dir, "letter-lpt1")
        expected = self.print_in("VELLORIN_PRINTER='%s' %s" % (linux_printout, linux_path), linux_printout)
        cups = PrivateCups()
        try:
            self.print_in("CUPS_SERVER='%s' %s" % (cups.socket, self.wine_command(windows_path, printer="spooler")))
            data, control = cups.spooled()
        finally:
            cups.close()
        self.assertEqual(data, expected)
        self.assertIn(b"letter.exe", control)

    def test_without_a_default_printer_the_spooler_is_not_ready(self):
        _, windows_path = self.pack("unprintable")
        tmux = self.terminal(self.wine_command(windows_path, printer="spooler"))
        tmux.wait_text(FIRST, 30)
        tmux.keys("M-p")
        screen = tmux.wait_exit(60)
        self.assertIn("There is no default printer.", screen)
        self.assertIn("Runtime error 152 at 0007:0010.", screen)
        self.assertIn("EXIT=152", screen)

    def test_ctrl_c_stops_a_printout_with_255(self):
        # NUL is a character device, as a printer port is: the printout is
        # paced, 25 ms a line.
        _, windows_path = self.pack("interrupted", text=LONG_TEXT)
        tmux = self.terminal(self.wine_command(windows_path, printer="NUL"))
        tmux.wait_text(FIRST, 30)
        tmux.keys("M-p")
        tmux.wait_text("Printing line", 30)
        tmux.keys("C-c")
        screen = tmux.wait_exit(30)
        self.assertIn("^C", screen)
        self.assertIn("EXIT=255", screen)

    def test_esc_cancels_a_printout_and_keys_typed_meanwhile_are_dropped(self):
        _, windows_path = self.pack("cancelled", text=LONG_TEXT)
        tmux = self.terminal(self.wine_command(windows_path, printer="NUL"))
        first = tmux.wait_text(FIRST, 30)
        tmux.keys("NPage")
        tmux.wait_for(lambda s: FIRST not in s, 30)
        tmux.keys("M-p")
        box = tmux.wait_text("Printing line", 30)
        self.assertRegex(box.splitlines()[10], r"Printing line \d+ of (about )?\d+")
        tmux.keys("NPage", "Down")
        tmux.keys("Escape")
        # The first page again, long before 600 paragraphs at 25 ms a line.
        tmux.wait_for(lambda s: s == first, 20)
        time.sleep(0.5)
        self.assertEqual(tmux.screen(), first)
        tmux.keys("Escape")
        self.assertIn("EXIT=0", tmux.wait_exit(30))
    @unittest.skipUnless(CUPSD and LPADMIN, "needs CUPS")
    def test_a_printout_cancelled_or_stopped_leaves_no_job_on_the_default_printer(self):
        # 3 MB: the spooler takes it for a few seconds under wine.
        _, windows_path = self.pack("withdrawn", text=LONG_TEXT * 40)
        for key, code in [("Escape", 0), ("C-c", 255)]:
            with self.subTest(key):
                cups = PrivateCups()
                try:
                    tmux = self.terminal("CUPS_SERVER='%s' %s" % (
                        cups.socket, self.wine_command(windows_path, printer="spooler")))
                    tmux.wait_text(FIRST, 60)
                    tmux.keys("NPage")
                    tmux.wait_for(lambda s: FIRST not in s, 30)
                    tmux.keys("M-p")
                    tmux.wait_text("Printing line", 60)
                    tmux.keys(key)
                    if code == 0:
                        tmux.wait_text(FIRST, 30)
                        tmux.keys("Escape")
                    self.assertIn("EXIT=%d" % code, tmux.wait_exit(60))
                    time.sleep(2)  # time for a job to be queued, had one been left
                    jobs = subprocess.run([shutil.which("lpstat"), "-W", "all", "-o"], env=cups.env,
                                          capture_output=True, text=True, timeout=30).stdout
                    self.assertEqual(jobs, "")
                    self.assertEqual([f for f in os.listdir(os.path.join(cups.dir, "spool"))
                                      if f[0] in "cd" and f[1:].isdigit()], [])
                finally:
                    cups.close()

    def test_ctrl_c_while_reading_ends_at_once_with_255(self):
        _, windows_path = self.pack("reading", text=LONG_TEXT)
        tmux = self.terminal(self.wine_command(windows_path))
        tmux.wait_text(FIRST, 30)
        tmux.keys("PageDown")
        tmux.keys("C-c")
        screen = tmux.wait_exit(30)
        self.assertIn("^C", screen)
        self.assertIn("EXIT=255", screen)


if __name__ == "__main__":
    unittest.main()
