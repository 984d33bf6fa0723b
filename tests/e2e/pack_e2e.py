"""vellorin-pack from the outside: the bytes it writes, its refusals, and
what a packed file does in a terminal, in a pipe and after installing."""
import hashlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import sdfile
from sdfile import BUILD, SOURCE, PACK, STUB, FILEPRINTER, read, stub_bytes
from viewer_archs import NATIVE_ARCH

VERSION = os.environ["VELLORIN_VERSION"]
WINDOWS_VIEWER = os.path.join(BUILD, "viewers", "win64", "vellorin.exe")


class PackBytes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-pack-")

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def pack(self, text, *args, cwd=None):
        src = self.write("in.txt", text)
        out = os.path.join(self.dir, "out")
        result = subprocess.run([PACK, src, "-o", out, *args], capture_output=True,
                                cwd=cwd or self.dir)
        return result, out

    def packed(self, text, *args):
        result, out = self.pack(text, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            data = f.read()
        stub = stub_bytes()
        self.assertEqual(data[:len(stub)], stub)
        self.assertTrue(os.stat(out).st_mode & stat.S_IXUSR)
        rest = data[len(stub):]
        return rest[:21], rest[21:42], rest[42:], result.stderr.decode()

    def test_built_in_record_without_defaults(self):
        record, block, _, _ = self.packed(b"x")
        self.assertEqual(record, sdfile.EXAMPLE_RECORD)
        self.assertEqual(block, bytes(21))

    def test_defaults_file_in_current_folder_and_by_option(self):
        mine = bytes(range(1, 22))
        self.write("VELLORIN.DEF", mine)
        record, _, _, _ = self.packed(b"x")
        self.assertEqual(record, mine)
        other = sdfile.record(BorderStyle=1)
        record, _, _, _ = self.packed(b"x", "--defaults", self.write("other.def", other))
        self.assertEqual(record, other)

    def test_defaults_of_wrong_size_refused(self):
        for size in (20, 22):
            with self.subTest(size):
                result, out = self.pack(b"x", "--defaults", self.write("bad.def", bytes(size)))
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"21 bytes", result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_password_file(self):
        _, block, _, _ = self.packed(b"x", "--password-file", self.write("pw", b"A" * 20 + b"\nsecond line\n"))
        self.assertEqual(block, bytes([20]) + b"A" * 20)

    def test_password_on_the_command_line_refused(self):
        result, _ = self.pack(b"x", "--password", "secret")
        self.assertEqual(result.returncode, 2)

    def test_unwritable_output_leaves_nothing_behind(self):
        folder = os.path.join(self.dir, "locked")
        os.mkdir(folder)
        target = os.path.join(folder, "out")
        os.chmod(folder, 0o555)
        try:
            src = self.write("in.txt", b"x")
            cmd = [PACK, src, "-o", target]
            if os.geteuid() == 0:  # root writes anywhere; ask as another user
                os.chmod(self.dir, 0o755)
                os.chmod(src, 0o644)
                cmd = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *cmd, "--stub", STUB]
            result = subprocess.run(cmd, capture_output=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertEqual(os.listdir(folder), [])
        finally:
            os.chmod(folder, 0o755)

    def test_stdin_and_help(self):
        result = subprocess.run([PACK, "-", "-o", os.path.join(self.dir, "s")], input=b"a\n",
                                capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        help_text = subprocess.run([PACK, "--help"], capture_output=True, text=True).stdout
        self.assertIn("--password-file", help_text)
        self.assertEqual(subprocess.run([PACK], capture_output=True).returncode, 2)


# Settings with a space as the third code character, and with a key line
# place the viewer does not know.
SPACE_CODE_RECORD = sdfile.record(Color3Code=ord(" "))
ODD_RECORD = sdfile.record(KeyLinePos=7)
CODES_WARNING = ("the viewer takes 5 characters of the text as colour switches and does not show them: "
                 "'~' once (first at line 1, column 22), '+' 2 times (first at line 1, column 15), "
                 "'{' once (first at line 1, column 30), '}' once (first at line 1, column 37); to show them, "
                 "choose other code characters with --codes (or in kambrell), or --codes none")
TECHNICAL = b"Compile with C++; cd ~/docs; {braces}\n"


class PackCases(unittest.TestCase):
    """One table of what an author packs: the input's bytes and the options,
    then the exit status, a part of the one line on standard error (None:
    nothing said; several parts for several lines) and the text packed
    behind the viewer (None: no file at all, not even a temporary one), then
    the code characters packed when they matter."""

    CASES = [
        # Line ends of every system, mixed too.
        ("LF to CR LF", b"one\ntwo\n", [], 0, None, b"one\r\ntwo\r\n"),
        ("CR LF kept", b"one\r\ntwo\r\n", [], 0, None, b"one\r\ntwo\r\n"),
        ("CR alone ends a line", b"first line\rsecond line\r", [], 0, None, b"first line\r\nsecond line\r\n"),
        ("mixed line ends", b"a\r\nb\nc\rd", [], 0, None, b"a\r\nb\r\nc\r\nd\r\n"),
        ("final line end added", b"hello world", [], 0, None, b"hello world\r\n"),
        ("empty text is one empty paragraph", b"", [], 0, None, b"\r\n"),
        ("BOM dropped", b"\xef\xbb\xbfhi\n", [], 0, None, b"hi\r\n"),
        ("TAB inside a line expanded, leading TAB kept", b"1\tMilk\n\tIndented\n", [], 0, None,
         b"1       Milk\r\n\tIndented\r\n"),
        # Characters of the viewer's set, composed first.
        ("box drawing and accents", "\u250c\u2500\u2510 caf\u00e9\n".encode(), [], 0, None, b"\xda\xc4\xbf caf\x82\r\n"),
        ("a decomposed letter is composed", "cafe\u0301\n".encode(), [], 0, None, b"caf\x82\r\n"),
        # Characters code page 437 lacks make a UTF-8 document, composed, behind its mark.
        ("a text in another script is UTF-8", "\u0141\u00f3d\u017a \u201cok\u201d\rz\u0301\n".encode(), [], 0, None,
         "\ufeff\u0141\u00f3d\u017a \u201cok\u201d\r\n\u017a\r\n".encode()),
        ("UTF-8 asked for", b"plain\n", ["--charset", "utf-8"], 0, None, b"\xef\xbb\xbfplain\r\n"),
        ("TAB stops in display columns", "\u6771\u4eac\tx\n".encode(), [], 0, None,
         "\ufeff\u6771\u4eac    x\r\n".encode()),
        # In code page 437, characters the set lacks get stand-ins, or '?', each
        # said with where the first stood.
        ("typographic characters get their stand-ins", "\u201cHi\u201d \u2014 wait\u2026\n".encode(),
         ["--charset", "cp437"], 0,
         "4 characters of the text have no place in the viewer's character set and became their usual "
         "stand-ins: \u201c as \", \u201d as \", \u2014 as --, \u2026 as ... (the first at line 1, column 1)",
         b"\"Hi\" -- wait...\r\n"),
        ("characters without a place become '?'", "ok\na\u4e2db\U0001f600\n".encode(), ["--charset", "cp437"], 0,
         "2 characters of the text have no place in the viewer's character set (code page 437) and became '?': "
         "\u4e2d (U+4E2D), \U0001f600 (U+1F600) (the first at line 2, column 2)", b"ok\r\na?b?\r\n"),
        # Code characters: said with how to keep them, and chosen or cleared by --codes.
        ("code characters of the built-in settings", TECHNICAL, [], 0, CODES_WARNING, TECHNICAL.replace(b"\n", b"\r\n")),
        ("--codes none shows every character", TECHNICAL, ["--codes", "none"], 0, None,
         TECHNICAL.replace(b"\n", b"\r\n"), b"\0\0\0\0"),
        ("--codes takes characters the text lacks", TECHNICAL, ["--codes", "#%^&"], 0, None,
         TECHNICAL.replace(b"\n", b"\r\n"), b"#%^&"),
        ("--codes with fewer characters", b"50% off\n", ["--codes", "%"], 0,
         "'%' once (first at line 1, column 3)", b"50% off\r\n", b"%\0\0\0"),
        ("--codes with a character twice", TECHNICAL, ["--codes", "##"], 2, "'#' is given twice", None),
        ("--codes with a space", TECHNICAL, ["--codes", "# "], 2, "the space cannot be a code character", None),
        ("a space as a code character", b"two words\n", ["--defaults", "space.def"], 0,
         ("the code character of colour 3 is a space: every space of the text would vanish",
          "the space once (first at line 1, column 4)"), b"two words\r\n"),
        ("settings the editor never writes", b"x\n", ["--defaults", "odd.def"], 0,
         "odd.def: the key line's place is 7, not 1 (bottom) or 2 (top); the viewer shows no key line", b"x\r\n"),
        # Texts in other encodings: refused where they go wrong, with the encoding to give.
        ("Latin-1", "Gr\u00f6\u00dfe\n".encode("latin-1"), [], 1,
         "not UTF-8 at line 1, column 3 (byte 0xF6); name its encoding with --encoding (LATIN1 or WINDOWS-1252, say)",
         None),
        ("Latin-1 named", "Gr\u00f6\u00dfe\n".encode("latin-1"), ["--encoding", "LATIN1"], 0, None, b"Gr\x94\xe1e\r\n"),
        ("bad byte on a later line", b"line one\rline two\r\nthird \xff", [], 1, "not UTF-8 at line 3, column 7", None),
        ("UTF-16 without a byte-order mark", "Hello\n".encode("utf-16-le"), [], 1,
         "it looks like UTF-16LE: give --encoding UTF-16LE", None),
        ("UTF-16 big-endian with one accented letter", "caf\u00e9\n".encode("utf-16-be"), [], 1,
         "it looks like UTF-16BE: give --encoding UTF-16BE", None),
        ("UTF-16 with its byte-order mark", "hi there\n".encode("utf-16"), [], 1,
         "it looks like UTF-16 (it starts with a byte-order mark): give --encoding UTF-16", None),
        ("UTF-16 named", "caf\u00e9\n".encode("utf-16-le"), ["--encoding", "UTF-16LE"], 0, None, b"caf\x82\r\n"),
        ("UTF-16 named, cut in a character", b"a\0\n\0b\0c", ["--encoding", "UTF-16LE"], 1,
         "not UTF-16LE text at line 2, column 2 (counted in the characters before it)", None),
        # --raw: the bytes as they are, and what the viewer will make of them.
        ("raw keeps every byte", b"\xef\xbb\xbfa\tx\r\nb\xff\r\n", ["--raw"], 0, None, b"\xef\xbb\xbfa\tx\r\nb\xff\r\n"),
        ("raw with Unix line ends", b"first\nsecond\r\n", ["--raw"], 0,
         "the text has 1 line feed without a CR before it (first at line 1); the viewer ends a paragraph only at "
         "CR LF, so those lines run together", b"first\nsecond\r\n"),
        ("raw without a final line end", b"hello world", ["--raw"], 0, "will not show its last character",
         b"hello world"),
        ("raw and empty", b"", ["--raw"], 0, "the text is empty", b""),
        ("raw with a code character", b"C++\r\n", ["--raw"], 0, "'+' 2 times (first at line 1, column 2)",
         b"C++\r\n"),
        # Passwords are measured in the bytes the block holds.
        ("password of twenty accented letters", b"x\n", ["--password-file", "accents.pw"], 1,
         "accents.pw: its first line is too long: a password holds at most 20 bytes; this one has 40 bytes in 20 "
         "characters (\u00e9 takes 2 bytes)", None),
    ]

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-cases-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for name, data in (("space.def", SPACE_CODE_RECORD), ("odd.def", ODD_RECORD),
                           ("accents.pw", "\u00e9".encode() * 20 + b"\n")):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)

    def test_cases(self):
        stub = stub_bytes()
        for name, text, options, status, said, packed, *codes in self.CASES:
            with self.subTest(name):
                with open(os.path.join(self.dir, "in.txt"), "wb") as f:
                    f.write(text)
                before = sorted(os.listdir(self.dir))
                result = subprocess.run([PACK, "in.txt", "-o", "out", *options], capture_output=True, cwd=self.dir)
                message = result.stderr.decode("utf-8")
                self.assertEqual(result.returncode, status, message)
                said = () if said is None else (said,) if isinstance(said, str) else said
                lines = message.splitlines(keepends=True)
                self.assertEqual(len(lines), len(said), message)
                for line, part in zip(lines, said):
                    self.assertIn(part, line)
                    self.assertTrue(line.startswith("vellorin-pack: ") and line.endswith("\n"), line)
                if packed is None:
                    self.assertEqual(sorted(os.listdir(self.dir)), before)
                    continue
                data = read(os.path.join(self.dir, "out"))
                self.assertEqual(data[:len(stub)], stub)
                self.assertEqual(data[len(stub) + 42:], packed)
                record = data[len(stub):len(stub) + 21]
                if codes:
                    self.assertEqual(bytes(record[14:21:2]), codes[0])
                os.remove(os.path.join(self.dir, "out"))
                self.assertEqual(sorted(os.listdir(self.dir)), before)


def flat(text):
    """text without its blanks and line ends: a message as the terminal shows
    it, wrapped at 80 columns, compares with the message as written."""
    return "".join(text.split())


def run_pack(*args, **kwargs):
    return subprocess.run([PACK, *args], capture_output=True, **kwargs)


class OutputNames(unittest.TestCase):
    """Where packing writes: -o - for standard output, and a name the user
    did not give, which never takes the place of another kind of file."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-names-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        with open(self.path("rows.txt"), "wb") as f:
            f.write(b"row one\nrow two\n")

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_dash_writes_the_file_to_standard_output(self):
        subprocess.run([PACK, "rows.txt", "-o", "rows"], check=True, cwd=self.dir)
        piped = subprocess.run([PACK, "rows.txt", "-o", "-"], capture_output=True, cwd=self.dir)
        self.assertEqual((piped.returncode, piped.stderr), (0, b""))
        self.assertEqual(piped.stdout, read(self.path("rows")))
        self.assertFalse(os.path.exists(self.path("-")))
        # Standard input to standard output, as a filter.
        both = subprocess.run([PACK, "-", "-o", "-"], input=b"row one\nrow two\n", capture_output=True)
        self.assertEqual(both.stdout, read(self.path("rows")))
        # A text that shows itself a UTF-8 document only far in is packed again
        # from its start: into a file standard output goes to (appended to,
        # too) as into a pipe, only this program's bytes taken back.
        with open(self.path("late.txt"), "wb") as f:
            f.write(b"plain line\n" * 50000 + "\u0141\u00f3d\u017a\n".encode())
        subprocess.run([PACK, "late.txt", "-o", "late"], check=True, cwd=self.dir)
        expected = read(self.path("late"))
        self.assertTrue(expected[len(stub_bytes()) + 42:].startswith(b"\xef\xbb\xbf"))
        shell = ("%s late.txt -o - > out1; printf before > out2; %s late.txt -o - >> out2; "
                 "%s late.txt -o - | cat > out3") % (PACK, PACK, PACK)
        subprocess.run(shell, shell=True, check=True, cwd=self.dir)
        self.assertEqual(read(self.path("out1")), expected)
        self.assertEqual(read(self.path("out2")), b"before" + expected)
        self.assertEqual(read(self.path("out3")), expected)

    def test_dash_to_a_terminal_is_refused(self):
        tmux = sdfile.Tmux()
        try:
            tmux.start("%s rows.txt -o -" % PACK, cwd=self.dir)
            screen = tmux.wait_exit()
        finally:
            tmux.close()
        self.assertIn("EXIT=2", screen)
        self.assertIn("standard output, which is a terminal", screen)

    def test_default_name_never_replaces_another_kind_of_file(self):
        with open(self.path("rows"), "wb") as f:
            f.write(b"a spreadsheet of rows, kept\n")
        result = subprocess.run([PACK, "rows.txt"], capture_output=True, text=True, cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "vellorin-pack: rows: exists and is no self-displaying file; left untouched "
                                        "(name the output with -o to replace it)\n")
        self.assertEqual(read(self.path("rows")), b"a spreadsheet of rows, kept\n")
        self.assertEqual(sorted(os.listdir(self.dir)), ["rows", "rows.txt"])
        # Named with -o it is replaced; a self-displaying file under the
        # default name is replaced as well.
        for args in (["rows.txt", "-o", "rows"], ["rows.txt"]):
            result = subprocess.run([PACK, *args], capture_output=True, cwd=self.dir)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(read(self.path("rows"))[:len(stub_bytes())], stub_bytes())


# A line of 64 bytes, so that a gibibyte is a whole number of lines, with
# an accented letter and curly quotes.
LINE = "The quick brown fox jumps over the lazy dogs; caf\u00e9 \u201cok\u201d...\n".encode()
assert len(LINE) == 64


def text_generator(size):
    """A command that writes size bytes of text, made as they are read."""
    block = LINE * 1024
    return [sys.executable, "-c",
            "import sys\nfor _ in range(%d): sys.stdout.buffer.write(%r)" % (size // len(block), block)]


class Streaming(unittest.TestCase):
    """A text of any size passes through bounded memory; a bad byte is
    refused as soon as it is read; Ctrl-C and SIGTERM leave no file behind."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-stream-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_a_gibibyte_packs_within_32_mib_of_address_space(self):
        size = 1 << 30
        generator = subprocess.Popen(text_generator(size), stdout=subprocess.PIPE)
        result = subprocess.run(["prlimit", "--as=%d" % (32 << 20), PACK, "-", "-o", "doc"],
                                stdin=generator.stdout, capture_output=True, text=True, cwd=self.dir)
        generator.stdout.close()
        generator.wait()
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        # Its curly quotes make it a UTF-8 document, known at its first line:
        # nothing of standard input is kept beyond it.
        info = run_pack("--info", self.path("doc"), text=True).stdout
        self.assertRegex(info, r"text: +\d+ bytes, %d paragraphs, UTF-8" % (size // len(LINE)))
        os.remove(self.path("doc"))

    def test_too_little_memory_is_one_sentence_and_no_file(self):
        # Downwards from enough until the program cannot even be loaded: every
        # run either packs or says so in one sentence, and leaves nothing.
        text = self.path("in.txt")
        with open(text, "wb") as f:
            f.write("caf\u00e9 cafe\u0301 \u4e2d\n".encode() * 10000)
        said = set()
        for kib in range(16 * 1024, 4 * 1024, -64):
            result = subprocess.run(["prlimit", "--as=%d" % (kib << 10), PACK, "in.txt", "-o", "doc"],
                                    capture_output=True, text=True, cwd=self.dir)
            if result.returncode == 127:  # the loader could not map the libraries
                break
            if result.returncode == 0:
                os.remove(self.path("doc"))
                continue
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
            self.assertNotRegex(result.stderr, r"std::|bad_alloc|what\(\)|terminate")
            said.add(result.stderr)
            self.assertEqual(os.listdir(self.dir), ["in.txt"])
        self.assertLessEqual(said, {"vellorin-pack: not enough memory to go on; nothing written\n",
                                    "vellorin-pack: stopped short, most likely for lack of memory; nothing written\n"})

    def test_random_bytes_are_refused_at_once(self):
        started = time.monotonic()
        result = subprocess.run([PACK, "/dev/urandom", "-o", "doc"], capture_output=True, text=True, cwd=self.dir,
                                timeout=10)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"^vellorin-pack: /dev/urandom: not UTF-8 at line \d+, column \d+ \(byte 0x")
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(os.listdir(self.dir), [])

    def wait_for_temporary_file(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if any(name.startswith(".doc.") for name in os.listdir(self.dir)):
                return
            time.sleep(0.02)
        self.fail("no temporary file appeared: " + str(os.listdir(self.dir)))

    @staticmethod
    def surviving_ctrl_c(command):
        """command in a shell that goes on after Ctrl-C ends it, as an
        interactive shell would not, so that its exit status is shown."""
        return "sh -c 'trap true INT; %s; echo EXIT=$?'" % command

    def test_ctrl_c_in_the_middle_leaves_no_file(self):
        tmux = sdfile.Tmux()
        try:
            # An endless text: only Ctrl-C ends it.
            tmux.start(self.surviving_ctrl_c("yes an endless line of text | %s - -o doc" % PACK), cwd=self.dir)
            self.wait_for_temporary_file()
            tmux.keys("C-c")
            screen = tmux.wait_exit()
        finally:
            tmux.close()
        self.assertIn("EXIT=130", screen)
        self.assertNotIn("vellorin-pack:", screen)
        self.assertEqual(os.listdir(self.dir), [])

    def test_sigterm_in_the_middle_leaves_no_file(self):
        generator = subprocess.Popen(["yes", "an endless line of text"], stdout=subprocess.PIPE)
        pack = subprocess.Popen([PACK, "-", "-o", "doc"], stdin=generator.stdout, stderr=subprocess.PIPE,
                                cwd=self.dir)
        generator.stdout.close()
        try:
            self.wait_for_temporary_file()
            pack.send_signal(signal.SIGTERM)
            self.assertEqual(pack.wait(timeout=10), -signal.SIGTERM)
        finally:
            pack.kill()
            generator.kill()
            generator.wait()
        self.assertEqual(pack.stderr.read(), b"")
        self.assertEqual(os.listdir(self.dir), [])

    def test_ctrl_c_at_the_password_gives_the_terminal_back(self):
        with open(self.path("in.txt"), "wb") as f:
            f.write(b"secret\n")
        tmux = sdfile.Tmux()
        try:
            tmux.start(self.surviving_ctrl_c("%s in.txt --ask-password -o doc" % PACK), cwd=self.dir)
            tmux.wait_text("Password:")
            tmux.keys("sec", "C-c")
            self.assertIn("EXIT=130", tmux.wait_exit())
            self.assertEqual(tmux.line_modes(), ("icanon", "echo"))
        finally:
            tmux.close()
        self.assertEqual(os.listdir(self.dir), ["in.txt"])


class CodeCharactersOnScreen(unittest.TestCase):
    """The warning an author sees on the terminal, and what the reader then
    sees: the built-in code characters hide C++'s pluses, --codes none
    shows them."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-codes-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        with open(os.path.join(self.dir, "notes.txt"), "wb") as f:
            f.write(TECHNICAL)
        self.tmux = sdfile.Tmux()
        self.addCleanup(self.tmux.close)

    def run_in_tmux(self, command):
        self.tmux.start(command, cwd=self.dir)
        return self.tmux.wait_exit()

    def read_document(self):
        self.tmux.keys("clear; ./notes; echo READ=$?", "Enter")
        row = self.tmux.wait_text("Use Keys").split("\n")[0]
        self.tmux.keys("Escape")
        self.tmux.wait_text("READ=0")
        return row.rstrip()

    def test_warning_then_what_the_reader_sees(self):
        screen = self.run_in_tmux("%s notes.txt" % PACK)
        self.assertIn("EXIT=0", screen)
        self.assertIn(flat("vellorin-pack: warning: notes.txt: " + CODES_WARNING), flat(screen))
        self.assertEqual(self.read_document(), " Compile with C; cd /docs; braces")
        self.tmux.close()
        self.tmux = sdfile.Tmux()
        screen = self.run_in_tmux("%s notes.txt --codes none -o notes" % PACK)
        self.assertNotIn("warning", screen)
        self.assertEqual(self.read_document(), " Compile with C++; cd ~/docs; {braces}")
        self.tmux.close()
        self.tmux = sdfile.Tmux()
        screen = self.run_in_tmux("%s notes.txt --codes '#%%^&' -o notes" % PACK)
        self.assertNotIn("warning", screen)
        self.assertEqual(self.read_document(), " Compile with C++; cd ~/docs; {braces}")


class FilesAlreadySent(unittest.TestCase):
    """--info, --extract and --update on files made earlier."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-sent-")

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def pack(self, text_path, out, *args):
        result = run_pack(text_path, "-o", out, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return read(out)

    def test_pack_extract_pack_gives_the_same_bytes(self):
        coloured = sdfile.record(Color1Code=ord("~"), Color2Code=ord("+"), Color3Code=ord("{"), Color4Code=ord("}"))
        cases = [
            ("plain", "Plain text\n\nwith paragraphs\n".encode(), b"", [], []),
            ("coloured with code characters",
             "~Title+ and {box} \u250c\u2500\u2510 caf\u00e9 \u2191\n\tx\fy\r\n".encode(), coloured, [], []),
            ("with a password", "secret notes\n".encode(), b"", ["--password-file"], []),
            ("raw", b"\xef\xbb\xbfbytes\nas\rthey\r\r\nare\xff", b"", [], ["--raw"]),
            ("empty text", b"", b"", [], []),
            ("no final line end", b"last line", b"", [], []),
        ]
        password = self.write("pw", b"Open Sesame\n")
        for name, text, record, password_args, raw in cases:
            with self.subTest(name):
                args = list(raw)
                if record:
                    args += ["--defaults", self.write("in.def", record)]
                if password_args:
                    args += ["--password-file", password]
                first = self.pack(self.write("in.txt", text), self.path("first"), *args)
                extract = [PACK, "--extract", self.path("first"), "-o", self.path("back.txt"),
                           "--defaults-out", self.path("back.def"), *raw]
                if password_args:
                    extract += ["--password-file", password]
                result = subprocess.run(extract, capture_output=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                if not raw:
                    # Packing gives a text without a final line end one.
                    plain = text.replace(b"\r\n", b"\n")
                    self.assertEqual(read(self.path("back.txt")), plain if plain.endswith(b"\n") else plain + b"\n")
                again = [*raw, "--defaults", self.path("back.def")]
                if password_args:
                    again += ["--password-file", password]
                second = self.pack(self.path("back.txt"), self.path("second"), *again)
                self.assertEqual(second, first)

    def test_extract_to_standard_output(self):
        self.pack(self.write("in.txt", "caf\u00e9\n".encode()), self.path("doc"))
        result = run_pack("--extract", self.path("doc"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "caf\u00e9\n".encode())

    def test_extract_never_writes_over_the_file_itself(self):
        doc = self.path("doc")
        data = self.pack(self.write("in.txt", b"keep me\n"), doc)
        for args in (["-o", doc], ["--defaults-out", doc], ["-o", self.path("same"), "--defaults-out", self.path("same")]):
            with self.subTest(args):
                result = run_pack("--extract", doc, *args)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(read(doc), data)
                self.assertFalse(os.path.exists(self.path("same")))

    def test_wrong_or_missing_password_extracts_nothing(self):
        self.pack(self.write("in.txt", b"hidden\n"), self.path("doc"), "--password-file",
                  self.write("pw", b"Right\n"))
        # The words the viewer itself uses when run without the password.
        viewer = subprocess.run([self.path("doc")], capture_output=True).stdout.decode().strip()
        self.assertIn("password", viewer)
        for name, args in [("none", []), ("wrong", ["--password-file", self.write("bad", b"right\n")])]:
            with self.subTest(name):
                result = run_pack("--extract", self.path("doc"), "-o", self.path("out.txt"),
                                  "--defaults-out", self.path("out.def"), *args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.decode().strip().endswith(viewer), result.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), ["bad", "doc", "in.txt", "pw"])
                self.assertFalse(os.path.exists(self.path("out.txt")))
                self.assertFalse(os.path.exists(self.path("out.def")))

    def test_info_lists_the_sample_settings(self):
        sample = self.path("sample")
        self.pack(os.path.join(SOURCE, "sample", "sample.txt"), sample, "--defaults",
                  os.path.join(SOURCE, "sample", "sample.def"))
        result = run_pack("--info", sample, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        version = os.environ.get("VELLORIN_VERSION", "")
        self.assertRegex(lines[0], r"^viewer: +%d bytes, version %s$" % (os.path.getsize(STUB), version))
        expected = [
            "architecture: " + NATIVE_ARCH,
            "SHA-256:      " + hashlib.sha256(stub_bytes()).hexdigest(),
            "genuine:      yes, viewer %s for %s (the program is a known build; the text and settings are not "
            "checked, and nothing vouches for the sender)" % (version, NATIVE_ARCH),
            "border:       double, columns 1 to 80, rows 1 to 25, yellow on blue",
            "text window:  columns 3 to 78, rows 2 to 24 (76 columns, 23 rows)",
            "margins:      left 1, right 1, top 0, bottom 0",
            "key line:     bottom, wide, blue on light gray",
            "colour 1:     white on blue, code character ~",
            "colour 2:     yellow on blue, code character +",
            "colour 3:     light gray on blue, code character {",
            "colour 4:     green on blue, code character }",
            "password:     none",
        ]
        self.assertEqual(lines[1:13], expected)
        text_bytes = os.path.getsize(sample) - os.path.getsize(STUB) - 42
        paragraphs = read(sample)[-text_bytes:].count(b"\r\n")
        self.assertEqual(lines[13], "text:         %d bytes, %d paragraphs, code page 437" % (text_bytes, paragraphs))

    def test_files_that_are_not_self_displaying_are_refused(self):
        doc = self.pack(self.write("in.txt", b"text\n"), self.path("doc"))
        cases = [
            ("truncated", self.write("truncated", doc[:len(stub_bytes()) + 41])),
            ("plain ELF program", self.write("program", stub_bytes())),
            ("text file", self.write("notes.txt", b"just a text\n" * 10)),
            ("empty file", self.write("empty", b"")),
            # Any program with bytes behind it has the shape; only a viewer's
            # version or settings the tool writes make it a document.
            ("program with other data behind it", self.write("data", read(PACK) + bytes(100))),
            ("folder", self.dir),
        ]
        os.mkfifo(self.path("fifo"))
        cases.append(("fifo", self.path("fifo")))  # must not wait for a writer
        before = {name: read(self.path(name)) for name in ("truncated", "program", "notes.txt", "empty", "data")}
        for name, path in cases:
            for command in (["--info", path], ["--extract", path, "-o", self.path("x.txt"),
                                               "--defaults-out", self.path("x.def")],
                            ["--update", path, "--stub", FILEPRINTER]):
                with self.subTest(name=name, command=command[0]):
                    result = run_pack(*command, timeout=10)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, b"")
                    message = result.stderr.decode()
                    self.assertEqual(message.count("\n"), 1, message)
                    self.assertIn(os.path.basename(path), message)
                    # Said first, before any advice on viewers or architectures.
                    self.assertRegex(message, r": (is a folder, )?not a (regular file, so not a )?self-displaying file")
                    self.assertNotIn("architecture", message)
        for name, data in before.items():
            self.assertEqual(read(self.path(name)), data, name)
        self.assertFalse(os.path.exists(self.path("x.txt")))
        self.assertFalse(os.path.exists(self.path("x.def")))
        self.assertEqual(len(os.listdir(self.dir)), 8)  # no temporary file left

    def test_hostile_program_length_in_a_huge_sparse_file(self):
        # The headers claim a section table a terabyte in; the file is sparse,
        # so a reader that read it whole would run out of memory or time.
        header = bytearray(stub_bytes()[:64])
        header[0x28:0x30] = (1 << 40).to_bytes(8, "little")  # e_shoff
        header[0x3C:0x3E] = bytes(2)  # e_shnum: the table ends where it starts
        path = self.write("huge", bytes(header))
        with open(path, "r+b") as f:
            f.seek(1 << 40)
            f.write(sdfile.EXAMPLE_RECORD + sdfile.password_block() + b"text\n")
        result = run_pack("--info", path, text=True, timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("version unknown", result.stdout)
        self.assertIn("text:         5 bytes", result.stdout)

    def test_update_puts_another_viewer_in_front_and_keeps_the_rest(self):
        text = "~Updated+ document\nsecond line\n".encode()
        password = self.write("pw", b"pw\n")
        doc = self.path("doc")
        old = self.pack(self.write("in.txt", text), doc, "--password-file", password)
        os.chmod(doc, 0o750)
        inode = os.stat(doc).st_ino
        result = run_pack("--update", doc, "--stub", FILEPRINTER, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("updated", result.stdout)
        new = read(doc)
        printer = read(FILEPRINTER)
        self.assertNotEqual(printer, stub_bytes())
        self.assertEqual(new[:len(printer)], printer)
        self.assertEqual(new[len(printer):], old[len(stub_bytes()):])  # 42 bytes and text, exactly
        self.assertEqual(stat.S_IMODE(os.stat(doc).st_mode), 0o750)
        self.assertNotEqual(os.stat(doc).st_ino, inode)  # replaced by rename, not rewritten in place
        self.assertEqual(sorted(os.listdir(self.dir)), ["doc", "in.txt", "pw"])

        tmux = sdfile.Tmux()
        try:
            tmux.start(doc + " pw")
            tmux.wait_text("Use Keys")
            self.assertIn("Updated document", tmux.screen())
            tmux.keys("Escape")
            tmux.wait_text("EXIT=0")
        finally:
            tmux.close()

        # Again with the same viewer: nothing to do, and the file is not touched.
        inode = os.stat(doc).st_ino
        result = run_pack("--update", doc, "--stub", FILEPRINTER, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("left untouched", result.stdout)
        self.assertEqual(os.stat(doc).st_ino, inode)

    def test_update_several_files_names_the_versions(self):
        stub = bytearray(stub_bytes())
        version = os.environ.get("VELLORIN_VERSION", "").encode()
        at = stub.find(b"vellorin\0\0\0\0" + version)
        self.assertGreater(at, 0)
        stub[at + 12:at + 12 + 16] = b"7.7.7".ljust(16, b"\0")
        newer = self.write("newer-stub", bytes(stub))
        docs = [self.path("a"), self.path("b")]
        for doc in docs:
            self.pack(self.write("in.txt", b"x\n"), doc)
        link = self.path("link")
        os.symlink("a", link)
        result = run_pack("--update", link, docs[1], self.path("missing"), "--stub", newer, text=True)
        self.assertEqual(result.returncode, 1)  # the missing file, after the others were done
        self.assertEqual(result.stdout.count("to 7.7.7"), 2, result.stdout)
        self.assertIn("missing", result.stderr)
        self.assertTrue(os.path.islink(link))
        for doc in docs:
            info = run_pack("--info", doc, text=True).stdout
            self.assertIn("version 7.7.7", info)

    def test_versions_agree(self):
        version = os.environ.get("VELLORIN_VERSION")
        if not version:
            self.skipTest("run through ctest, which names the project's version")
        self.assertEqual(run_pack("--version", text=True).stdout, "vellorin-pack %s\n" % version)
        doc = self.path("doc")
        self.pack(self.write("in.txt", b"x"), doc)
        self.assertIn("version %s" % version, run_pack("--info", doc, text=True).stdout)
        for page in ("vellorin-pack.1", "kambrell.1", "vellorin.7"):
            with open(os.path.join(SOURCE, "docs", "man", page), encoding="utf-8") as f:
                self.assertIn('"vellorin %s"' % version, f.readline(), page)

    def test_help_shows_the_three_commands(self):
        help_text = run_pack("--help", text=True).stdout
        for command in ("--info", "--extract", "--update", "--defaults-out"):
            self.assertIn(command, help_text)
        for args in (["--info", "a", "b"], ["--info", "a", "--stub", "s"], ["--update", "a", "-o", "b"],
                     ["--info", "a", "--update", "b"], ["--extract", "a", "--defaults", "d"]):
            with self.subTest(args):
                self.assertEqual(run_pack(*args).returncode, 2)


@unittest.skipUnless(os.path.exists(WINDOWS_VIEWER), "the Windows viewer is not built")
class WindowsFiles(unittest.TestCase):
    """--arch win64: the Windows viewer in front, a name Windows runs, and
    --info, --extract, --update and --verify reading its PE headers."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-win64-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.viewer = read(WINDOWS_VIEWER)
        self.text = "Letter for Windows\n\u250c\u2500\u2510 caf\u00e9\n"
        with open(self.path("letter.txt"), "w", encoding="utf-8") as f:
            f.write(self.text)

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_pack(self, *args):
        return subprocess.run([PACK, *args], capture_output=True, text=True, cwd=self.dir)

    def test_both_names_put_the_windows_viewer_in_front_of_a_name_ending_in_exe(self):
        for name in ("win64", "windows-amd64"):
            with self.subTest(name):
                result = self.run_pack("--arch", name, "letter.txt")
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                data = read(self.path("letter.exe"))
                self.assertEqual(data[:len(self.viewer)], self.viewer)
                self.assertEqual(data[len(self.viewer):len(self.viewer) + 21], sdfile.EXAMPLE_RECORD)
                self.assertEqual(data[len(self.viewer) + 42:], self.text.replace("\n", "\r\n").encode("cp437"))
                os.remove(self.path("letter.exe"))
        # An explicit name is kept, with a word on why Windows will not run it.
        result = self.run_pack("--arch", "win64", "letter.txt", "-o", "letter")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("warning: letter: Windows runs it only by a name ending in .exe", result.stderr)
        self.assertEqual(result.stderr.count("\n"), 1)
        self.assertTrue(os.path.exists(self.path("letter")))
        self.assertEqual(self.run_pack("--arch", "win64", "letter.txt", "-o", "LETTER.EXE").stderr, "")
        # Packing a file already named .exe would write over it.
        os.rename(self.path("letter.txt"), self.path("notes.exe"))
        result = self.run_pack("--arch", "win64", "notes.exe")
        self.assertEqual(result.returncode, 2)
        self.assertIn("name the output with -o", result.stderr)

    def test_update_to_windows_says_so_and_names_the_missing_exe(self):
        self.assertEqual(self.run_pack("letter.txt", "-o", "letter").returncode, 0)
        shutil.copy(self.path("letter"), self.path("copy.EXE"))
        result = self.run_pack("--update", "--arch", "Windows", "letter", "copy.EXE")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("letter: viewer updated, version %s to %s; architecture %s to win64\n" % (VERSION, VERSION,
                                                                                             NATIVE_ARCH),
                      result.stdout)
        self.assertEqual(result.stderr,
                         "vellorin-pack: warning: letter: now a file for Windows, no longer for Linux, and Windows "
                         "runs it only by a name ending in .exe: rename it\n"
                         "vellorin-pack: warning: copy.EXE: now a file for Windows, no longer for Linux\n")
        self.assertEqual(read(self.path("letter"))[:len(self.viewer)], self.viewer)

    def test_info_extract_update_and_verify_know_a_windows_file(self):
        # An earlier viewer: the built one with another version in its note.
        older = bytearray(self.viewer)
        note = older.find(b"vellorin\0\0\0\0" + VERSION.encode())
        self.assertGreater(note, 0)
        older[note + 12:note + 28] = b"0.9.0".ljust(16, b"\0")
        with open(self.path("older.exe"), "wb") as f:
            f.write(older)
        password = self.path("pw")
        with open(password, "w") as f:
            f.write("Sesame\n")
        result = self.run_pack("--stub", "older.exe", "letter.txt", "--password-file", "pw")
        self.assertEqual((result.returncode, result.stderr), (0, ""))  # .exe follows the viewer, not --arch

        info = self.run_pack("--info", "letter.exe").stdout.splitlines()
        self.assertEqual(info[0], "viewer:       %d bytes, version 0.9.0" % len(self.viewer))
        self.assertEqual(info[1], "architecture: win64")
        self.assertEqual(info[2], "SHA-256:      " + hashlib.sha256(older).hexdigest())
        self.assertIn("no, not a viewer vellorin-pack knows", info[3])
        verify = self.run_pack("--verify", "letter.exe")
        self.assertEqual(verify.returncode, 1)
        self.assertIn("is not one vellorin-pack knows", verify.stdout)

        extract = self.run_pack("--extract", "letter.exe", "--password-file", "pw")
        self.assertEqual((extract.returncode, extract.stdout), (0, self.text))

        before = read(self.path("letter.exe"))
        update = self.run_pack("--update", "letter.exe")
        self.assertEqual((update.returncode, update.stderr), (0, ""))
        self.assertIn("version 0.9.0 to " + VERSION, update.stdout)
        after = read(self.path("letter.exe"))
        self.assertEqual(after[:len(self.viewer)], self.viewer)  # still for Windows
        self.assertEqual(after[len(self.viewer):], before[len(older):])
        verify = self.run_pack("--verify", "letter.exe")
        self.assertEqual(verify.returncode, 0, verify.stdout)
        self.assertIn("genuine viewer %s for win64" % VERSION, verify.stdout)
        self.assertIn("password protected", verify.stdout)


def snapshot(folder):
    """Every entry of folder: kind and mode, size, modification time, inode
    and bytes, so that a refusal is seen to have changed nothing at all."""
    state = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        info = os.lstat(path)
        entry = (info.st_mode, info.st_size, info.st_mtime_ns, info.st_ino)
        if stat.S_ISREG(info.st_mode):
            entry += (read(path),)
        state[name] = entry
    return state


NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


class Refusals(unittest.TestCase):
    """What a new user may try that would lose an input or weaken a file:
    each is refused in one line with exit status 1, before anything is
    written, and the folder stays as it was."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-refusals-")
        self.stub = os.path.join(self.dir, "viewer")
        shutil.copy(STUB, self.stub)
        self.write("budget.txt", b"Rent\t500\nFood\t300\n")
        self.write("VELLORIN.DEF", sdfile.EXAMPLE_RECORD)
        self.write("other.def", sdfile.record(BorderStyle=1))
        self.write("pw", b"Sesame\n")
        self.write("empty-pw", b"")
        self.write("blank-line-pw", b"\nsecond line\n")
        os.mkdir(self.path("folder"))
        self.write("latin1.txt", "Gr\u00f6\u00dfe caf\u00e9\n".encode("latin-1"))
        self.write("letter", b"")  # becomes a self-displaying file below
        subprocess.run([PACK, self.path("budget.txt"), "-o", self.path("letter"), "--stub", self.stub],
                       check=True, capture_output=True)
        self.write("readonly", b"kept as it is")
        os.chmod(self.path("readonly"), 0o444)
        os.link(self.path("budget.txt"), self.path("budget-link"))
        os.symlink("budget.txt", self.path("budget-symlink"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def test_each_refusal_writes_nothing(self):
        budget, letter = "budget.txt", "letter"
        cases = [
            ("-o names the text", [budget, "-o", budget], "text being packed"),
            ("-o names a second name of the text", [budget, "-o", "budget-link"], "text being packed"),
            ("-o names a link to the text", [budget, "-o", "budget-symlink"], "text being packed"),
            ("-o names --defaults", [budget, "--defaults", "other.def", "-o", "other.def"], "settings file"),
            ("-o names the VELLORIN.DEF taken", [budget, "-o", "VELLORIN.DEF"], "settings file"),
            ("-o names --stub", [budget, "--stub", "viewer", "-o", "viewer"], "viewer program"),
            ("-o names --password-file", [budget, "--password-file", "pw", "-o", "pw"], "password file"),
            ("-o names a read-only file", [budget, "-o", "readonly"], "read-only"),
            ("empty --password-file", [budget, "--password-file", "empty-pw", "-o", "new"], "empty password"),
            ("--password-file whose first line is empty", [budget, "--password-file", "blank-line-pw", "-o", "new"],
             "empty password"),
            ("a folder as --password-file", [budget, "--password-file", "folder", "-o", "new"], "is a folder"),
            ("a folder as the text", ["folder", "-o", "new"], "is a folder"),
            ("a program that is no viewer as --stub", [budget, "--stub", PACK, "-o", "new"], "not a viewer program"),
            ("--update with a program that is no viewer", ["--update", letter, "--stub", PACK],
             "not a viewer program"),
            ("--update of the viewer's own file", ["--update", letter, "--stub", letter], "appended"),
            ("--extract -o the password file", ["--extract", letter, "-o", "pw", "--password-file", "pw"],
             "password file"),
            ("--extract -o a read-only file", ["--extract", letter, "-o", "readonly"], "read-only"),
            ("--extract --defaults-out a read-only file", ["--extract", letter, "--defaults-out", "readonly"],
             "read-only"),
        ]
        for name, args, reason in cases:
            with self.subTest(name):
                before = snapshot(self.dir)
                # Root included: the checks do not rest on permissions root passes.
                result = subprocess.run([PACK, *args], capture_output=True, cwd=self.dir, timeout=30)
                message = result.stderr.decode(errors="replace")
                self.assertEqual(result.returncode, 1, message)
                self.assertEqual(message.count("\n"), 1, message)
                self.assertTrue(message.startswith("vellorin-pack: "), message)
                self.assertIn(reason, message)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(snapshot(self.dir), before)

    def test_update_of_many_files_with_a_program_that_is_no_viewer(self):
        letters = []
        for name in ("a", "b"):
            letters.append(self.path(name))
            subprocess.run([PACK, self.path("budget.txt"), "-o", letters[-1]], check=True)
        before = snapshot(self.dir)
        result = subprocess.run([PACK, "--update", *letters, "--stub", PACK], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertEqual(snapshot(self.dir), before)
        self.assertIn("version 1", run_pack("--info", letters[0], text=True).stdout)

    def test_unknown_encoding_is_a_usage_error(self):
        before = snapshot(self.dir)
        result = subprocess.run([PACK, "latin1.txt", "--encoding", "NO-SUCH", "-o", "new"], capture_output=True,
                                text=True, cwd=self.dir)
        self.assertEqual(result.returncode, 2)
        self.assertIn("NO-SUCH", result.stderr)
        self.assertEqual(snapshot(self.dir), before)

    def ask_password(self, *entries):
        """Runs --ask-password in tmux, typing each entry at the next
        question; returns the screen after the tool ended."""
        tmux = sdfile.Tmux()
        try:
            tmux.start("%s budget.txt --ask-password -o new" % PACK, cwd=self.dir)
            asked = 0
            for entry in entries:
                asked += 1
                tmux.wait_for(lambda s, n=asked: s.count("Password") >= n)
                if entry:
                    tmux.keys("-l", entry)
                tmux.keys("Enter")
            return tmux.wait_exit()
        finally:
            tmux.close()

    def test_ask_password_checks_each_entry_and_asks_again(self):
        # Empty, then too long, then two that agree: asked again after each refusal.
        screen = self.ask_password("", "x" * 25, "Sesame", "Sesame")
        self.assertIn("an empty password protects nothing; once more.", screen)
        self.assertIn(flat("a password holds at most 20 bytes; this one has 25; once more."), flat(screen))
        self.assertIn("EXIT=0", screen)
        block = read(self.path("new"))[len(stub_bytes()) + 21:len(stub_bytes()) + 42]
        self.assertEqual(block, sdfile.password_block(b"Sesame"))

    def test_three_refused_passwords_write_nothing(self):
        before = snapshot(self.dir)
        screen = self.ask_password("", "\u00e9" * 11, "one", "two")
        self.assertIn(flat("this one has 22 bytes in 11 characters (\u00e9 takes 2 bytes); once more."), flat(screen))
        self.assertIn("vellorin-pack: the two passwords differ; nothing written", screen)
        self.assertIn("EXIT=1", screen)
        self.assertEqual(snapshot(self.dir), before)

    def test_output_in_a_folder_the_user_may_not_write(self):
        # Root writes into any folder, so the tool runs as nobody, for whom
        # the folder's mode holds.
        os.chmod(self.dir, 0o755)
        for name in os.listdir(self.dir):
            if not os.path.islink(self.path(name)):
                os.chmod(self.path(name), 0o755 if os.path.isdir(self.path(name)) else 0o644)
        os.chmod(self.path("readonly"), 0o444)
        command = [PACK, "budget.txt", "-o", "letter", "--stub", "viewer"]
        if os.geteuid() == 0:
            command = NOBODY + command
        before = snapshot(self.dir)
        result = subprocess.run(command, capture_output=True, text=True, cwd=self.dir)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("read-only", result.stderr)
        self.assertEqual(snapshot(self.dir), before)


class Encodings(unittest.TestCase):
    """--encoding reads texts that are not UTF-8 through iconv."""

    def test_other_encodings_come_out_as_their_letters(self):
        folder = tempfile.mkdtemp(prefix="vellorin-encodings-")
        try:
            text = "Gr\u00f6\u00dfe caf\u00e9\n"
            cases = [
                ("Latin-1", "LATIN1", text.encode("latin-1")),
                ("Windows-1252", "WINDOWS-1252", text.encode("cp1252")),
                ("UTF-16 with its byte-order mark", "UTF-16", text.encode("utf-16")),
            ]
            for name, encoding, data in cases:
                with self.subTest(name):
                    source = os.path.join(folder, "in.txt")
                    with open(source, "wb") as f:
                        f.write(data)
                    out = os.path.join(folder, "doc")
                    result = run_pack(source, "--encoding", encoding, "-o", out, text=True)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, "")  # every letter has its place in the viewer's set
                    self.assertEqual(run_pack("--extract", out).stdout.decode("utf-8"), text)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

class EveryCharacterOnTheScreen(unittest.TestCase):
    """Texts packed from what users write, read in tmux at 80x25."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-screens-")
        self.tmux = sdfile.Tmux()

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def show(self, text):
        """Packs text and starts it; returns the first screen as rows."""
        source = os.path.join(self.dir, "in.txt")
        with open(source, "wb") as f:
            f.write(text)
        doc = os.path.join(self.dir, "doc")
        subprocess.run([PACK, source, "-o", doc], check=True, capture_output=True)
        self.tmux.start(doc, cwd=self.dir)
        return self.tmux.wait_text("Use Keys").split("\n")

    def leave(self):
        self.tmux.keys("Escape")
        self.assertIn("EXIT=0", self.tmux.wait_exit())

    def test_text_without_a_final_line_end_shows_its_last_character(self):
        screen = self.show(b"hello world")
        self.assertEqual(screen[0].rstrip(), " hello world")
        self.leave()

    def test_last_row_of_a_long_text_without_a_final_line_end(self):
        self.show(b"\n".join(b"%d" % n for n in range(1, 3001)))
        self.tmux.keys("End")
        self.tmux.wait_for(lambda s: " 1\n" not in s)
        for _ in range(5):  # End shows the last block; the pages after it lead to the end
            self.tmux.keys("PgDn")
        screen = self.tmux.wait_text(" 3000").split("\n")
        self.assertEqual([row.rstrip() for row in screen[:24] if row.strip()][-1], " 3000")
        self.leave()

    def test_empty_text_opens_an_empty_window(self):
        screen = self.show(b"")
        self.assertEqual([row[1:79].strip() for row in screen[:24]], [""] * 24)
        self.leave()

    def test_tabs_inside_a_line_are_spaces_to_the_next_stop(self):
        screen = self.show(b"1\tMilk\n22\tEggs\n")
        self.assertEqual(screen[0].rstrip(), " 1       Milk")
        self.assertEqual(screen[1].rstrip(), " 22      Eggs")
        self.leave()


class PackedFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-packed-")
        self.text = os.path.join(self.dir, "notes.txt")
        with open(self.text, "w", encoding="utf-8") as f:
            f.write("~Title\n\n\u250c\u2500\u2500\u2510 caf\u00e9\nsecond paragraph\n")

    def test_shows_box_drawing_and_paragraphs_in_a_terminal(self):
        subprocess.run([PACK, self.text], check=True)
        tmux = sdfile.Tmux()
        try:
            tmux.start(os.path.join(self.dir, "notes"))
            screen = tmux.wait_text("Use Keys").splitlines()
            self.assertEqual(screen[0][1:6], "Title")
            self.assertEqual(screen[2][1:10], "\u250c\u2500\u2500\u2510 caf\u00e9")
            self.assertEqual(screen[3][1:17], "second paragraph")
            tmux.keys("Escape")
            tmux.wait_text("EXIT=0")
        finally:
            tmux.close()

    def test_piped_into_cat_gives_the_plain_text(self):
        subprocess.run([PACK, self.text], check=True)
        out = subprocess.run(os.path.join(self.dir, "notes") + " | cat", shell=True,
                             capture_output=True, check=True).stdout
        self.assertEqual(out.decode("utf-8"), "Title\n\n\u250c\u2500\u2500\u2510 caf\u00e9\nsecond paragraph\n")
        self.assertNotIn(b"\x1b", out)

    def test_installed_tool_packs_with_the_installed_stub(self):
        prefix = os.path.join(self.dir, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True)
        installed_stub = os.path.join(prefix, "libexec", "vellorin", "vellorin")
        self.assertEqual(os.path.getsize(installed_stub), os.path.getsize(STUB))
        out = os.path.join(self.dir, "installed-notes")
        subprocess.run([os.path.join(prefix, "bin", "vellorin-pack"), self.text, "-o", out], check=True)
        plain = subprocess.run([out], capture_output=True, check=True).stdout
        self.assertTrue(plain.startswith(b"Title\n"))


if __name__ == "__main__":
    unittest.main()
