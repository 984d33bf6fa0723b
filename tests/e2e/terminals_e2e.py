"""The programs under every terminal a reader may have.

In a pseudo-terminal, replayed on a model of the terminal its TERM names
(termmodel): the viewer and the defaults editor under tmux-256color, screen
and linux show, key after key, the screen xterm-256color shows, and send
nothing those terminals do not understand; vt100 and NO_COLOR take the
viewer's monochrome path. In real tmux and GNU screen: the same text, and no
hole of the terminal's default background in a coloured screen. Windows of
80x24 and 100x30; no terminal to draw on; no controlling terminal."""
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import sdfile
import termmodel
from sdfile import KAMBRELL, PACK, SOURCE, STUB

# The model profile of each TERM.
PROFILE_OF = {
    "xterm-256color": "xterm",
    "tmux-256color": "tmux",
    "screen": "screen",
    "linux": "linux",
    "vt100": "vt100",
}

# The terminals that must show what xterm-256color shows.
OTHER_COLOUR_TERMS = ("tmux-256color", "screen", "linux")

# Keys as each terminal sends them, in the forms its terminfo entry declares:
# the Linux console's cursor keys are CSI sequences, the others' SS3.
_SS3_ARROWS = {"Up": b"\x1bOA", "Down": b"\x1bOB", "Right": b"\x1bOC", "Left": b"\x1bOD"}
_CSI_ARROWS = {"Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D"}
_SHARED = {"PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~", "Esc": b"\x1b"}
KEYS = {
    "xterm-256color": {**_SS3_ARROWS, **_SHARED, "Home": b"\x1bOH", "End": b"\x1bOF"},
    "tmux-256color": {**_SS3_ARROWS, **_SHARED, "Home": b"\x1b[1~", "End": b"\x1b[4~"},
    "screen": {**_SS3_ARROWS, **_SHARED, "Home": b"\x1b[1~", "End": b"\x1b[4~"},
    "linux": {**_CSI_ARROWS, **_SHARED, "Home": b"\x1b[1~", "End": b"\x1b[4~"},
    # A vt100 has no editing keys: the xterm forms, which every TERM decodes.
    "vt100": {**_SS3_ARROWS, **_SHARED, "Home": b"\x1b[H", "End": b"\x1b[F"},
}

# A reading session of row, page, End and Home moves.
SESSION = ("Down", "Up", "PgDn", "PgDn", "PgUp", "End", "Home")

# tmux's names for the same keys.
TMUX_KEYS = {"Down": "Down", "Up": "Up", "PgDn": "NPage", "PgUp": "PPage", "End": "End",
             "Home": "Home", "Esc": "Escape"}

# What the shell showed before a program started, so that its return shows.
SHELL_LINE = b"$ ./document\r\n"

# Output that stops for this long is a finished screen.
QUIET = 0.2

COLOUR_SGR = re.compile(rb"\x1b\[[0-9;]*m")


def colour_parameters(output):
    """The SGR parameters in output that set a colour (30-49, 90-107)."""
    found = set()
    for sgr in COLOUR_SGR.findall(output):
        for p in sgr[2:-1].split(b";"):
            if p and (30 <= int(p) <= 49 or 90 <= int(p) <= 107):
                found.add(int(p))
    return found


# Running a program in a pseudo-terminal.

def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def _own_session_with_terminal():
    """In the child: a session of its own with the pty as its controlling
    terminal, as a terminal window gives its shell."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class PtyProgram:
    """A program on a pty of rows x columns under TERM=term (None: unset).
    What it writes is read from the master side and replayed on the model of
    its profile (None: kept as bytes only). Without `controlling` it runs in
    a session with no controlling terminal; `raw` passes output unchanged."""

    def __init__(self, argv, term, rows=25, columns=80, env=None, cwd=None, profile="auto",
                 controlling=True, raw=False):
        self.term = term
        environment = {k: v for k, v in os.environ.items() if k not in ("TERM", "NO_COLOR", "COLUMNS", "LINES")}
        if term is not None:
            environment["TERM"] = term
        environment.update(env or {})
        if profile == "auto":
            profile = PROFILE_OF.get(term)
        self.model = termmodel.Terminal(profile, rows, columns) if profile else None
        if self.model is not None:
            self.model.feed(SHELL_LINE)
        self.output = bytearray()
        self.master, slave = os.openpty()
        set_size(slave, rows, columns)
        if raw:
            tty.setraw(slave)
        self.process = subprocess.Popen(
            argv, stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=environment, cwd=cwd,
            preexec_fn=_own_session_with_terminal if controlling else os.setsid)
        os.close(slave)
        self.ended = False

    def _read(self, timeout):
        """Takes what arrives within timeout; False once the program's side
        has closed."""
        if self.ended:
            return False
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: every slave descriptor is closed
            data = b""
        if not data:
            self.ended = True
            return False
        self.output += data
        if self.model is not None:
            self.model.feed(data)
        return True

    def _last_screen(self):
        return "\n".join(self.model.text()) if self.model else bytes(self.output[-2000:]).decode(errors="replace")

    def settle(self, until=None, timeout=10.0):
        """Reads until until(self) holds and the output then stays quiet."""
        deadline = time.monotonic() + timeout
        while until is not None and not until(self):
            if time.monotonic() > deadline:
                raise AssertionError("%s: the screen never came; last screen:\n%s" % (self.term, self._last_screen()))
            if not self._read(0.05) and not until(self):
                raise AssertionError("%s: the program ended first; last screen:\n%s"
                                     % (self.term, self._last_screen()))
        last, quiet_since = len(self.output), time.monotonic()
        while time.monotonic() - quiet_since < QUIET and self._read(QUIET / 3):
            if time.monotonic() > deadline:
                raise AssertionError("%s: the output never stopped" % self.term)
            if len(self.output) != last:
                last, quiet_since = len(self.output), time.monotonic()
        return self

    def new_output(self):
        """A condition for settle: output since this call."""
        mark = len(self.output)
        return lambda program: len(program.output) > mark

    def showing(self, text, gone=None):
        """A condition for settle: text on the screen (and `gone` not)."""
        def holds(program):
            rows = program.model.text()
            return any(text in row for row in rows) and not (gone and any(gone in row for row in rows))
        return holds

    def await_screen(self, until, timeout=5.0):
        """Reads until until(self) holds and the output stays quiet; gives up
        quietly after timeout, for the comparison that follows to say what
        differs."""
        try:
            self.settle(until, timeout)
        except AssertionError:
            pass

    def send(self, data):
        os.write(self.master, data)

    def key(self, name):
        """Presses a key as this TERM's terminal sends it and waits for the
        screen it brings."""
        changed = self.new_output()
        self.send(KEYS[self.term][name])
        return self.settle(changed)

    def resize(self, rows, columns):
        set_size(self.master, rows, columns)
        if self.model is not None:
            self.model.resize(rows, columns)
        os.killpg(self.process.pid, signal.SIGWINCH)

    def finish(self, timeout=10.0):
        """Reads to the end; the exit status."""
        deadline = time.monotonic() + timeout
        try:
            while self._read(0.1):
                if time.monotonic() > deadline:
                    raise AssertionError("%s: the program did not end; last screen:\n%s"
                                         % (self.term, self._last_screen()))
            return self.process.wait(max(deadline - time.monotonic(), 0.1))
        finally:
            self.kill()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.master is not None:
            os.close(self.master)
            self.master = None
            self.ended = True
        if not self.process.stderr.closed:
            self.errors = self.process.stderr.read().decode(errors="replace")
            self.process.stderr.close()


def view_session(document, term, keys=SESSION, rows=25, columns=80, env=None, mono=None, expected=None):
    """The viewer of document under TERM=term through keys: the program
    (ended, with its model) and the model's screen at its start and after
    each key (as a display without colours shows it, with mono). With the
    expected screens, each step waits for its screen (a while) rather than
    for a pause in the output."""
    program = PtyProgram([document], term, rows, columns, env=env)
    try:
        screens = []
        for step, key in enumerate((None,) + tuple(keys)):
            arrived = program.new_output()
            if key:
                program.send(KEYS[term][key])
            if expected:
                program.await_screen(lambda p, want=expected[step]: p.model.screen(mono) == want)
            else:
                program.settle(arrived)
            screens.append(program.model.screen(mono))
        program.send(KEYS[term]["Esc"])
        program.status = program.finish()
    except BaseException:
        program.kill()
        raise
    return program, screens


def glyphs(screen):
    return ["".join(cell[0] for cell in row) for row in screen]


# The documents: the sample, and a generated text of several blocks whose
# paragraphs change colour mid-row, on light grey paper in a black surround.

GENERATED_RECORD = sdfile.record(BorderAttr=0x07, BorderStyle=1, BorderLeft=2, BorderRight=79,
                                 BorderTop=2, BorderBottom=24, TextLeft=4, TextRight=77,
                                 TextTop=3, TextBottom=23, KeyLinePos=1, KeyLineStyle=1,
                                 KeyLineAttr=0x1E, Color1Attr=0x71, Color2Attr=0x74,
                                 Color3Attr=0x70, Color4Attr=0x7E)


def generated_text(size=40000):
    """Words in paragraphs; some words in the second, third or fourth colour
    (code characters + { }), some rows left short, some long runs of blanks."""
    out = bytearray()
    n = 0
    while len(out) < size:
        n += 1
        word = b"w%d" % (n * 7919 % 1000)
        if n % 11 == 0:
            word = b"+" + word + b"~"
        elif n % 13 == 0:
            word = b"{" + word + b"~"
        elif n % 17 == 0:
            word = b"}" + word + b"~"
        out += word
        out += b"\r\n" if n % 37 == 0 else b"                  " if n % 29 == 0 else b" "
    return bytes(out) + b"\r\nThe end.\r\n"


class Documents:
    """The documents, made once for all tests."""
    folder = None
    paths = {}

    @classmethod
    def get(cls, name):
        if cls.folder is None:
            cls.folder = tempfile.mkdtemp(prefix="vellorin-terminals-")
            sample = os.path.join(cls.folder, "sample")
            subprocess.run([PACK, os.path.join(SOURCE, "sample", "sample.txt"), "--defaults",
                            os.path.join(SOURCE, "sample", "sample.def"), "-o", sample],
                           check=True, capture_output=True)
            cls.paths["sample"] = sample
            cls.paths["generated"] = sdfile.assemble(STUB, os.path.join(cls.folder, "generated"),
                                                     generated_text(), GENERATED_RECORD)
        return cls.paths[name]

    @classmethod
    def remove(cls):
        if cls.folder:
            shutil.rmtree(cls.folder, ignore_errors=True)
            cls.folder, cls.paths = None, {}


def tearDownModule():
    Documents.remove()


class References:
    """What xterm-256color shows through the session, per document."""
    sessions = {}

    @classmethod
    def viewer(cls, name):
        if name not in cls.sessions:
            program, screens = view_session(Documents.get(name), "xterm-256color")
            assert program.status == 0, program.errors
            cls.sessions[name] = screens
        return cls.sessions[name]


class TerminalModel(unittest.TestCase):
    """The model is the judge of every screen below: the behaviours the
    comparisons rest on."""

    def replay(self, profile, data):
        model = termmodel.Terminal(profile)
        model.feed(data)
        return model

    def test_behaviours(self):
        row80 = b"x" * 80
        cases = (
            ("deferred wrap: the 81st glyph starts the next row", "xterm", row80 + b"Y",
             lambda m: m.text()[1][0] == "Y" and m.text()[0] == "x" * 80),
            ("deferred wrap: CR after the last column stays on the row", "xterm", row80 + b"\rY",
             lambda m: m.text()[0] == "Y" + "x" * 79 and m.text()[1].strip() == ""),
            ("autowrap off: the last column is overwritten", "linux", b"\x1b[?7l" + row80 + b"Y",
             lambda m: m.text()[0] == "x" * 79 + "Y" and m.text()[1].strip() == ""),
            ("LF at the region's foot scrolls only the region", "xterm",
             b"A\r\nB\r\nC\r\nD\x1b[2;3r\x1b[3;1H\n",
             lambda m: [r[0] for r in m.text()[:4]] == ["A", "C", " ", "D"]),
            ("ESC M at the region's head scrolls it down", "linux", b"A\r\nB\r\nC\x1b[1;2r\x1bM",
             lambda m: [r[0] for r in m.text()[:3]] == [" ", "A", "C"]),
            ("IL inside the region pushes rows off its foot", "linux",
             b"A\r\nB\r\nC\r\nD\x1b[1;3r\x1b[2;1H\x1b[1L",
             lambda m: [r[0] for r in m.text()[:4]] == ["A", " ", "B", "D"]),
            ("bce: an erase takes the current paper", "xterm", b"\x1b[37;44m\x1b[K",
             lambda m: m.shown(0, 5) == (" ", None, 4)),
            ("no bce: an erase takes the default paper", "screen", b"\x1b[37;44m\x1b[K\x1b[1S",
             lambda m: m.shown(0, 5) == m.shown(24, 5) == (" ", None, termmodel.DEFAULT)),
            ("8 colours: bold and a base ink show the bright ink", "linux", b"\x1b[1;33;44mA",
             lambda m: m.shown(0, 0) == ("A", 11, 4)),
            ("16 colours: bold is not brightness", "xterm", b"\x1b[1;33;44mA\x1b[93mB",
             lambda m: m.shown(0, 0) == ("A", 3, 4) and m.shown(0, 1) == ("B", 11, 4)),
            ("the alternate screen gives the first one back", "xterm", b"abc\x1b[?1049hxyz\x1b[?1049l",
             lambda m: m.text()[0].startswith("abc") and (m.row, m.column) == (0, 3)),
        )
        for name, profile, data, holds in cases:
            with self.subTest(name):
                self.assertTrue(holds(self.replay(profile, data)), self.replay(profile, data).text()[:4])

    def test_sequences_a_terminal_lacks_fail_by_name(self):
        cases = (("linux", b"\x1b[2S"), ("linux", b"\x1b[?1049h"), ("linux", b"\x1b[8;25;80t"),
                 ("linux", b"\x1b[?1006l"), ("linux", b"\x1b[93m"), ("screen", b"\x1b[5X"),
                 ("screen", b"\x1b[?7l"), ("screen", b"\x1b[1;94m"), ("vt100", b"\x1b[0;34m"),
                 ("tmux", b"\x1b[38;5;4m"))
        for profile, data in cases:
            with self.subTest(profile=profile, sequence=data):
                with self.assertRaises(termmodel.UnsupportedSequence) as failure:
                    self.replay(profile, data)
                self.assertIn(repr(data.decode("latin-1")), str(failure.exception))


class ViewerOnModels(unittest.TestCase):
    """The viewer in a pty, its bytes replayed on the model of each TERM."""

    def assertSameScreen(self, expected, actual, what):
        difference = termmodel.first_difference(expected, actual)
        if difference:
            self.fail("%s: %s\nexpected:\n%s\nshown:\n%s" % (what, difference, "\n".join(glyphs(expected)),
                                                           "\n".join(glyphs(actual))))

    def assertLeftAsFound(self, program, cleared):
        """The exit status and the terminal as a shell wants it back."""
        model = program.model
        self.assertEqual(program.status, 0, program.errors)
        self.assertIsNone(model.alternate)
        self.assertEqual((model.top, model.bottom), (0, model.rows - 1))
        self.assertEqual(model.attr, termmodel.PLAIN)
        self.assertTrue(model.autowrap)
        if model.profile.name != "vt100":
            self.assertTrue(model.cursor_visible)
        self.assertFalse(any(model.private.get(mode) for mode in (1000, 1001, 1002, 1003, 1005, 1006, 1015)))
        first = model.text()[0].rstrip()
        self.assertEqual(first, "" if cleared else SHELL_LINE.decode().strip())

    def test_each_terminal_shows_what_xterm_shows_key_after_key(self):
        for name in ("sample", "generated"):
            reference = References.viewer(name)
            for term in OTHER_COLOUR_TERMS:
                with self.subTest(document=name, term=term):
                    program, screens = view_session(Documents.get(name), term, expected=reference)
                    for step, (key, want, got) in enumerate(zip(("start",) + SESSION, reference, screens)):
                        self.assertSameScreen(want, got, "%s, %s, step %d (%s)" % (name, term, step, key))
                    self.assertLeftAsFound(program, cleared=not program.model.profile.alternate_screen)

    def test_xterm_is_left_as_found(self):
        program, _ = view_session(Documents.get("sample"), "xterm-256color", keys=("Down",))
        self.assertLeftAsFound(program, cleared=False)

    def test_linux_console_is_sent_only_what_it_understands(self):
        # The model fails on any other sequence; these are the ones the
        # console lacks, and which an xterm-minded renderer would send.
        program, _ = view_session(Documents.get("generated"), "linux")
        output = bytes(program.output)
        for absent in (rb"\x1b\[\d*[ST]", rb"\x1b\[\?1049", rb"\x1b\[[\d;]*t", rb"\x1b\[\?10(0[1-9]|1\d)",
                       rb"\x1b\[[\d;]*(9[0-7]|10[0-7])[;m]"):
            self.assertIsNone(re.search(absent, output), absent)
        # Bright inks were shown, by bold.
        self.assertIn(b"\x1b[1;", output)

    def test_monochrome_path_without_colours_or_with_no_color(self):
        reference = References.viewer("sample")
        runs = {
            "vt100": view_session(Documents.get("sample"), "vt100"),
            "NO_COLOR": view_session(Documents.get("sample"), "xterm-256color", env={"NO_COLOR": "1"}, mono=True),
        }
        for label, (program, screens) in runs.items():
            with self.subTest(label):
                self.assertEqual(program.status, 0, program.errors)
                self.assertEqual(colour_parameters(bytes(program.output)), set())
                for want, got in zip(reference, screens):
                    self.assertEqual(glyphs(want), glyphs(got))
                # The key line, in the bottom border, is in reverse video;
                # the frame around it is not.
                key_line = [c for c, cell in enumerate(screens[0][24]) if cell[3]]
                self.assertEqual(glyphs(screens[0])[24][key_line[0]:key_line[-1] + 1].strip(),
                                 "\u2191  \u2193  PgUp  PgDn  Home  End;  Alt-P prints;  ESC exits.")
                self.assertFalse(screens[0][24][0][3])
                # Bright inks are bold.
                self.assertTrue(screens[0][0][0][1])
        # Both show the same monochrome screens, key after key.
        for step, (a, b) in enumerate(zip(runs["NO_COLOR"][1], runs["vt100"][1])):
            self.assertIsNone(termmodel.first_difference(a, b), "step %d" % step)


# The defaults editor: a whole dialogue, each step the question awaited
# (with text that must have gone first) and the answer typed.
DIALOGUE = (
    ("Choose a screen background color by typing a number:", None, b"2"),
    ("border around the text window? (Y/N)", None, b"y"),
    ("Please choose a border color:", None, b"8"),
    ("Now select a border type:", None, b"2"),
    ("Column for left border (1-18):", None, b"99\r"),   # refused with a beep
    ("Column for left border (1-18):", "(1-18): 99", b"18\r"),
    ("Column for right border (63-80):", None, b"63\r"),
    ("Row for top border (1-5):", None, b"5\r"),
    ("Row for bottom border (21-25):", None, b"21\r"),
    ("Number of spaces for left margin (0-5):", None, b"5\r"),
    ("right margin (0-5):", None, b"5\r"),
    ("top margin (0-2):", None, b"2\r"),
    ("bottom margin (0-2):", None, b"2\r"),
    ("listed at the top or bottom? T/B", None, b"t"),
    ("two user key display methods:", None, b"2"),
    ("Choose main (first) text color:", None, b"8"),
    ("use to set the main color:", None, b"a"),
    ("Take it all the same? Y/N", None, b"y"),             # a letter as a code character
    ("Choose second text color:", None, b"2"),
    ("Take it all the same? Y/N", None, b"y"),             # the blue of the background
    ("use to set the second color:", None, b"b"),
    ("Take it all the same? Y/N", None, b"y"),
    ("Choose third text color:", None, b"6"),
    ("use to set the third color:", None, b"c"),
    ("Take it all the same? Y/N", None, b"y"),
    ("Choose fourth text color:", None, b"5"),
    ("use to set the fourth color:", None, b"d"),
    ("Take it all the same? Y/N", None, b"y"),
    ("Are your choices all OK? Y/N", None, b"y"),
)


def dialogue(term, expected=None):
    """kambrell through the whole dialogue under TERM=term, in a folder of
    its own: the screens and cursors at each question, the exit status, the
    file written. With the expected screens, each question waits for its
    screen (a while) too."""
    folder = tempfile.mkdtemp(prefix="vellorin-kambrell-")
    program = PtyProgram([KAMBRELL], term, cwd=folder)
    try:
        prompts = []
        for step, (prompt, gone, answer) in enumerate(DIALOGUE):
            program.settle(program.showing(prompt, gone))
            if expected:
                program.await_screen(lambda p, want=expected[step][1]: p.model.screen() == want)
            prompts.append((prompt, program.model.screen(), program.model.cursor()))
            program.send(answer)
        status = program.finish()
        written = None
        if os.path.exists(os.path.join(folder, "VELLORIN.DEF")):
            with open(os.path.join(folder, "VELLORIN.DEF"), "rb") as f:
                written = f.read()
        return prompts, status, written, program
    finally:
        program.kill()
        shutil.rmtree(folder, ignore_errors=True)


class DefaultsEditorOnModels(unittest.TestCase):
    def test_each_terminal_shows_what_xterm_shows_at_every_question(self):
        reference, status, written, _ = dialogue("xterm-256color")
        self.assertEqual(status, 0)
        self.assertEqual(len(written), 21)
        for term in OTHER_COLOUR_TERMS:
            with self.subTest(term=term):
                prompts, status, got_written, program = dialogue(term, expected=reference)
                for (prompt, want, want_cursor), (_, got, got_cursor) in zip(reference, prompts):
                    difference = termmodel.first_difference(want, got)
                    self.assertIsNone(difference, "%s at %r:\n%s" % (term, prompt, "\n".join(glyphs(got))))
                    self.assertEqual(want_cursor, got_cursor, "%s: cursor at %r" % (term, prompt))
                self.assertEqual(status, 0, program.errors)
                self.assertEqual(got_written, written)
                self.assertEqual(program.model.attr, termmodel.PLAIN)

    def test_no_color_keeps_the_editors_colours(self):
        folder = tempfile.mkdtemp(prefix="vellorin-kambrell-")
        program = PtyProgram([KAMBRELL], "xterm-256color", env={"NO_COLOR": "1"}, cwd=folder)
        try:
            program.settle(program.showing(DIALOGUE[0][0]))
            self.assertTrue(colour_parameters(bytes(program.output)))
            program.send(b"\x03")  # Ctrl-C at a question: nothing written
            self.assertNotEqual(program.finish(), 0)
            self.assertEqual(os.listdir(folder), [])
        finally:
            program.kill()
            shutil.rmtree(folder, ignore_errors=True)


class Sizes(unittest.TestCase):
    def test_small_window_is_asked_to_grow_and_shows_its_size(self):
        reference = References.viewer("sample")
        for term, asks in (("xterm-256color", True), ("linux", False), ("screen", False)):
            with self.subTest(term=term):
                program = PtyProgram([Documents.get("sample")], term, rows=24, columns=80)
                try:
                    program.settle(program.showing("it is 80 by 24."))
                    self.assertIn("Please make the terminal at least 80 columns by 25 rows; it is 80 by 24.",
                                  "".join(program.model.text()))
                    self.assertEqual(b"\x1b[8;25;80t" in program.output, asks)
                    program.resize(25, 80)
                    program.settle(lambda p: p.model.screen() == reference[0])
                    program.send(KEYS[term]["Down"])
                    program.await_screen(lambda p: p.model.screen() == reference[1])
                    self.assertIsNone(termmodel.first_difference(reference[1], program.model.screen()))
                    program.send(KEYS[term]["Esc"])
                    self.assertEqual(program.finish(), 0, program.errors)
                finally:
                    program.kill()
                output = bytes(program.output)
                self.assertEqual(program.model.window_requests, [(25, 80), (24, 80)] if asks else [])
                if not asks:
                    self.assertIsNone(re.search(rb"\x1b\[[\d;]*t", output))

    def test_small_window_that_stays_small_still_leaves_on_esc(self):
        program = PtyProgram([Documents.get("sample")], "xterm-256color", rows=24, columns=80)
        try:
            program.settle(program.showing("it is 80 by 24."))
            program.send(b"\x1b")
            self.assertEqual(program.finish(), 0, program.errors)
        finally:
            program.kill()
        self.assertEqual(program.model.window_requests, [(25, 80), (24, 80)])

    def assertCentred(self, model, screen, top, left, what):
        shown = model.screen()
        frame = [row[left:left + 80] for row in shown[top:top + 25]]
        self.assertIsNone(termmodel.first_difference(screen, frame), what)
        blank = (" ", None, termmodel.DEFAULT)
        for r, row in enumerate(shown):
            for c, cell in enumerate(row):
                if not (top <= r < top + 25 and left <= c < left + 80):
                    self.assertEqual(cell, blank, "%s: surround at row %d column %d" % (what, r, c))

    def test_large_window_shows_the_frame_centred(self):
        reference = References.viewer("sample")
        for term in ("xterm-256color", "linux", "screen"):
            with self.subTest(term=term):
                program = PtyProgram([Documents.get("sample")], term, rows=30, columns=100)
                try:
                    program.settle(program.new_output())
                    self.assertCentred(program.model, reference[0], 2, 10, "%s at start" % term)
                    for step, key in enumerate(SESSION, 1):
                        program.send(KEYS[term][key])
                        program.await_screen(lambda p, want=reference[step]: [
                            row[10:90] for row in p.model.screen()[2:27]] == want)
                        self.assertCentred(program.model, reference[step], 2, 10, "%s after %s" % (term, key))
                    # Kept centred on resize: the extra row and column below
                    # and to the right.
                    program.resize(26, 81)
                    program.settle(lambda p: p.model.screen()[0][:80] == reference[-1][0])
                    self.assertCentred(program.model, reference[-1], 0, 0, "%s at 81x26" % term)
                    program.send(KEYS[term]["Esc"])
                    self.assertEqual(program.finish(), 0, program.errors)
                finally:
                    program.kill()


class InRealTerminals(unittest.TestCase):
    """tmux and GNU screen interpreting what the viewer sends."""

    def setUp(self):
        self.tmux = sdfile.Tmux()

    def tearDown(self):
        self.tmux.close()

    def settled_screen(self, changed):
        """The pane once changed(screen) holds and it has stopped changing."""
        screen = self.tmux.wait_for(changed)
        while True:
            time.sleep(QUIET)
            again = self.tmux.screen()
            if again == screen:
                return screen
            screen = again

    def test_tmux_shows_the_same_text_under_every_term(self):
        document = Documents.get("sample")
        captures = {}
        for term in ("xterm-256color",) + OTHER_COLOUR_TERMS:
            with self.subTest(term=term):
                self.tmux.close()
                self.tmux = sdfile.Tmux()
                self.tmux.start("TERM=%s %s" % (term, document))
                screen = self.settled_screen(lambda s: "PgUp" in s)
                captures[term] = [screen]
                self.assertIn("A GUIDE TO SELF-DISPLAYING FILES", screen)
                for key in SESSION:
                    self.tmux.keys(TMUX_KEYS[key])
                    if term == "xterm-256color":
                        screen = self.settled_screen(lambda s, before=screen: s != before)
                    else:
                        want = captures["xterm-256color"][len(captures[term])]
                        try:
                            screen = self.tmux.wait_for(lambda s: s == want, timeout=5)
                        except AssertionError:
                            self.assertEqual(want.splitlines(), self.tmux.screen().splitlines(),
                                             "%s after %s" % (term, key))
                    captures[term].append(screen)
                self.tmux.keys("Escape")
                self.tmux.wait_text("EXIT=0")

    def test_gnu_screen_shows_no_holes_in_the_documents_colour(self):
        document = Documents.get("sample")
        sockets = os.path.join(self.tmux.dir, "screens")
        os.mkdir(sockets, 0o700)
        screenrc = os.path.join(self.tmux.dir, "screenrc")
        with open(screenrc, "w") as f:
            f.write("startup_message off\nautodetach off\nterm screen\nhardstatus off\n")
        self.tmux.start("SCREENDIR=%s SYSSCREENRC=/dev/null screen -c %s -S vellorin %s"
                        % (sockets, screenrc, document))
        screen = self.settled_screen(lambda s: "PgUp" in s)
        self.assertIn("A GUIDE TO SELF-DISPLAYING FILES", screen)
        for key in SESSION:
            self.tmux.keys(TMUX_KEYS[key])
            screen = self.settled_screen(lambda s, before=screen: s != before)
            rows = termmodel.parse_capture(self.tmux.screen(colours=True), 80, 25)
            holes = [(r, c) for r, row in enumerate(rows) for c, (_, _, bg) in enumerate(row)
                     if bg == termmodel.DEFAULT]
            self.assertEqual(holes, [], "after %s, cells in the default background (row, column):\n%s"
                             % (key, screen))
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")


class NoTerminalToDrawOn(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-noterm-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def plain_text(self, document):
        with open(os.path.join(self.dir, "out"), "wb") as out:
            self.assertEqual(subprocess.run([document], stdout=out, stdin=subprocess.DEVNULL).returncode, 0)
        with open(os.path.join(self.dir, "out"), "rb") as f:
            return f.read()

    def test_without_a_usable_term_the_stub_writes_plain_text(self):
        document = Documents.get("sample")
        plain = self.plain_text(document)
        self.assertIn(b"A GUIDE TO SELF-DISPLAYING FILES", plain)
        for term in ("dumb", None, "no-such-terminal"):
            with self.subTest(term=term):
                program = PtyProgram([document], term, profile=None, raw=True)
                status = program.finish()
                self.assertEqual(status, 0, program.errors)
                self.assertEqual(bytes(program.output), plain)

    def test_without_a_controlling_terminal_the_stub_ends_with_zero(self):
        cases = (
            ("password refused", sdfile.assemble(STUB, os.path.join(self.dir, "secret"), b"Hidden text.\r\n",
                                                 password=b"Sesame"),
             b"Access to this file requires a password on the command line.\r\n"),
            ("plain text", Documents.get("sample"), self.plain_text(Documents.get("sample"))),
        )
        for name, document, expected in cases:
            with self.subTest(name):
                out_path = os.path.join(self.dir, "setsid.out")
                with open(out_path, "wb") as out:
                    status = subprocess.run(["setsid", "-w", document], stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.PIPE, timeout=30)
                self.assertEqual(status.returncode, 0, status.stderr)
                with open(out_path, "rb") as f:
                    self.assertEqual(f.read(), expected)

    def test_defaults_editor_refuses_terminals_it_cannot_use(self):
        cases = (
            ("no controlling terminal", "xterm-256color", False, "kambrell: needs a terminal to run in."),
            ("no cursor addressing", "dumb", True, "kambrell: needs a terminal with cursor addressing (see TERM)."),
            ("no TERM", None, True, "kambrell: needs a terminal with cursor addressing (see TERM)."),
            ("no colours", "vt100", True, "kambrell: needs a colour terminal."),
        )
        for name, term, controlling, message in cases:
            with self.subTest(name):
                program = PtyProgram(["setsid", "-w", KAMBRELL] if not controlling else [KAMBRELL], term,
                                     profile=None, controlling=controlling, cwd=self.dir)
                status = program.finish()
                self.assertEqual(status, 1)
                self.assertEqual(program.errors, message + "\n")
                self.assertEqual(bytes(program.output), b"")
                self.assertEqual(os.listdir(self.dir), [])

    def test_defaults_editor_arguments(self):
        cases = (("--help", 0, "Usage: kambrell"), ("-h", 0, "Usage: kambrell"), ("--version", 0, "kambrell "),
                 ("--bogus", 2, None), ("extra", 2, None))
        for argument, code, stdout_start in cases:
            with self.subTest(argument):
                result = subprocess.run([KAMBRELL, argument], capture_output=True, text=True, cwd=self.dir,
                                        stdin=subprocess.DEVNULL, timeout=10)
                self.assertEqual(result.returncode, code)
                if stdout_start:
                    self.assertTrue(result.stdout.startswith(stdout_start), result.stdout)
                    self.assertEqual(result.stderr, "")
                else:
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(result.stderr, "Usage: kambrell [--help | --version]\n")
                self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    unittest.main()
