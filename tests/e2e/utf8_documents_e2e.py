"""Documents in any script: vellorin-pack makes a UTF-8 document of a text
that code page 437 cannot hold, and the viewer lays it out by display
columns in tmux at 80x25, writes it as plain text and prints it."""
import os
import random
import shutil
import subprocess
import tempfile
import unicodedata
import unittest

import sdfile
from sdfile import FILEPRINTER, PACK, PRINTER, PRINTER_DIR, read, stub_bytes

MARK = b"\xef\xbb\xbf"

# A line in each of the scripts the documents are for.
SCRIPTS = ("Portugu\u00eas: n\u00e3o, cora\u00e7\u00e3o\n"
           "Polski: \u0141\u00f3d\u017a, \u017c\u00f3\u0142\u0107\n"
           "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u0420\u0443\u0441\u0441\u043a\u0438\u0439: \u041c\u043e\u0441\u043a\u0432\u0430\n"
           "Ti\u1ebfng Vi\u1ec7t, T\u00fcrk\u00e7e, \u010ce\u0161tina\n"
           "\u6771\u4eac\u3068\u5927\u962a\u3001\ud55c\uad6d\uc5b4\n")


def run_pack(*args, **kwargs):
    return subprocess.run([PACK, *args], capture_output=True, **kwargs)


class Packing(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-utf8-")

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def pack(self, text, *args, name="doc"):
        result = run_pack(self.write("in.txt", text), "-o", self.path(name), *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result, read(self.path(name))[len(stub_bytes()) + 42:]

    def test_a_text_in_any_script_packs_as_utf8_without_a_question_mark(self):
        result, text = self.pack(SCRIPTS.encode())
        self.assertEqual(result.stderr, b"")
        self.assertEqual(text, MARK + SCRIPTS.replace("\n", "\r\n").encode())
        info = run_pack("--info", self.path("doc"), text=True)
        self.assertIn("paragraphs, UTF-8\n", info.stdout)
        back = run_pack("--extract", self.path("doc"))
        self.assertEqual(back.stdout, SCRIPTS.encode())
        _, again = self.pack(back.stdout, name="again")
        self.assertEqual(again, text)

    def test_a_code_page_text_packs_byte_for_byte_as_before(self):
        # These bytes are what every earlier vellorin-pack wrote for it.
        text = "\u250c\u2500\u2510 caf\u00e9 \u2191\n\t\u00a7 \u00bd\fx".encode()
        before = b"\xda\xc4\xbf caf\x82 \x18\r\n\t\x15 \xab\fx\r\n"
        self.assertEqual(self.pack(text)[1], before)
        self.assertEqual(self.pack(text, "--charset", "cp437")[1], before)
        info = run_pack("--info", self.path("doc"), text=True)
        self.assertIn("paragraphs, code page 437\n", info.stdout)

    def test_the_charset_asked_for(self):
        result, text = self.pack("\u6771\u4eac caf\u00e9\n".encode(), "--charset", "cp437")
        self.assertEqual(text, b"?? caf\x82\r\n")
        self.assertIn(b"2 characters of the text have no place", result.stderr)
        _, text = self.pack(b"plain\n", "--charset", "UTF-8")
        self.assertEqual(text, MARK + b"plain\r\n")
        # Composed form: a letter and its combining mark become one character.
        _, text = self.pack("na\u0303o\n".encode(), "--charset", "utf-8")
        self.assertEqual(text, MARK + "n\u00e3o\r\n".encode())
        for wrong in (["--charset", "latin1"], ["--charset", "utf-8", "--raw"]):
            result = run_pack(self.write("in.txt", b"x\n"), "-o", self.path("no"), *wrong)
            self.assertEqual(result.returncode, 2)
            self.assertFalse(os.path.exists(self.path("no")))

    def older_viewer(self):
        """The viewer as it was before UTF-8 documents: no note naming UTF-8."""
        stub = bytearray(stub_bytes())
        note = bytes(stub).index(b"\x09\0\0\0\x10\0\0\0\x02\0\0\0vellorin\0")
        stub[note + 8] = 7  # a note of a type no viewer reads
        path = self.write("older", bytes(stub))
        os.chmod(path, 0o755)
        return path

    def test_an_older_viewer_is_never_put_in_front_of_a_utf8_text(self):
        older = self.older_viewer()
        # Asked for UTF-8, it is refused; left to choose, the text is packed
        # as that viewer can show it.
        result = run_pack(self.write("in.txt", SCRIPTS.encode()), "-o", self.path("doc"), "--stub", older,
                          "--charset", "utf-8")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"is UTF-8", result.stderr)
        self.assertFalse(os.path.exists(self.path("doc")))
        result, text = self.pack("caf\u00e9 \u6771\n".encode(), "--stub", older, name="cp437")
        self.assertEqual(text, b"caf\x82 ?\r\n")
        self.assertIn(b"1 character of the text has no place", result.stderr)
        self.pack(SCRIPTS.encode())
        before = read(self.path("doc"))
        result = run_pack("--update", self.path("doc"), "--stub", older, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("its text is UTF-8", result.stderr)
        self.assertEqual(read(self.path("doc")), before)
        # A code page document takes it, as before.
        self.pack(b"plain\n", name="plain")
        result = run_pack("--update", self.path("plain"), "--stub", older, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


def window(screen):
    """The text window of the example record (columns 2 to 79, rows 1 to
    24) as tmux shows it: a wide character once, in its first column."""
    lines = screen.split("\n")
    return [lines[row][1:].rstrip() if row < len(lines) else "" for row in range(24)]


class Showing(unittest.TestCase):
    """UTF-8 documents in tmux at 80x25."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-utf8-view-")
        self.tmux = sdfile.Tmux()

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def packed(self, text, *args, stub=None):
        source = os.path.join(self.dir, "in.txt")
        with open(source, "wb") as f:
            f.write(text)
        out = os.path.join(self.dir, "doc")
        result = run_pack(source, "-o", out, *args, *(["--stub", stub] if stub else []))
        self.assertEqual(result.returncode, 0, result.stderr)
        return out

    def show(self, path):
        self.tmux.start(path)
        return self.tmux.wait_text("Use Keys")

    def test_a_page_in_many_scripts(self):
        text = (SCRIPTS
                + "a" * 77 + "\u6771\n"             # a wide character that would straddle the last column
                + "a" * 76 + "\u6771\n"             # one that just fits
                + "\u6771~\u4eac+\u5927{\u962a}\n"  # colour codes between wide characters
                + "Vi\u0323\u0302e\u0302\u0323t q\u0323\u0302 \U0001F1F5\U0001F1F9\U0001F1E7\U0001F1F7 end\n"
                + "\U0001F468\u200d\U0001F469\u200d\U0001F467 family\n")
        screen = self.show(self.packed(text.encode()))
        rows = window(screen)
        self.assertEqual(rows[:5], SCRIPTS.splitlines())
        # A row filled to its last column leaves its paragraph end to the
        # next row, as in every document.
        vietnamese = unicodedata.normalize("NFC", "Vi\u0323\u0302e\u0302\u0323t")
        self.assertEqual(rows[5:11], ["a" * 77, "\u6771", "a" * 76 + "\u6771", "", "\u6771\u4eac\u5927\u962a",
                                      vietnamese + " q\u0323\u0302 \U0001F1F5\U0001F1F9\U0001F1E7\U0001F1F7 end"])
        # tmux draws the joined emoji in two columns; the viewer gives it the
        # six its characters take, blank where tmux draws nothing.
        self.assertEqual(rows[11], "\U0001F468\u200d\U0001F469\u200d\U0001F467     family")
        self.assertNotIn("\ufffd", screen)
        self.tmux.keys("Escape")
        self.tmux.wait_exit()

    def test_bad_bytes_show_as_replacement_characters(self):
        doc = self.packed(MARK + b"a\xe6\x9db\xff \xc3\r\nnext\r\n", "--raw")
        rows = window(self.show(doc))
        self.assertEqual(rows[:2], ["a\ufffd\ufffdb\ufffd \ufffd", "next"])

    def test_scrolling_through_blocks_never_splits_a_character(self):
        rng = random.Random(3)
        words = ["\u6771\u4eac", "\u00e9\u00e9\u00e9", "\u041c\u043e\u0441\u043a\u0432\u0430", "word",
                 "\U0001F600", "q\u0323\u0302", "\uD55C\uAD6D"]
        # An odd number of ASCII bytes first, so two-byte letters straddle
        # the even block edges.
        text = "x"
        while len(text.encode()) < 45000:
            text += rng.choice(words) + ("\n" if rng.random() < 0.05 else " ")
        text += "\nTHE END\n"
        doc = self.packed(text.encode())
        screen = self.show(doc)
        pages = [window(screen)]
        while "THE END" not in screen:
            self.tmux.keys("PageDown")
            screen = self.tmux.wait_for(lambda s: window(s) != pages[-1])
            self.assertNotIn("\ufffd", screen)
            pages.append(window(screen))
        self.assertGreater(len(pages), 8)
        for earlier in reversed(pages[:-1]):
            self.tmux.keys("PageUp")
            self.tmux.wait_for(lambda s: window(s) == earlier)
        # End shows the end; a row up goes back into the wide text before
        # it, whole characters only.
        self.tmux.keys("End")
        at_end = window(self.tmux.wait_text("THE END"))
        self.tmux.keys("Up")
        above = self.tmux.wait_for(lambda s: window(s) != at_end)
        self.assertIn("THE END", above)
        self.assertNotIn("\ufffd", above)
        self.tmux.keys("Home")
        self.tmux.wait_for(lambda s: window(s) == pages[0])

    def test_plain_output_and_printout(self):
        text = "\u6771\u4eac~ n\u00e3o\n" + "\u5927" * 40 + "\n"
        doc = self.packed(text.encode())
        plain = subprocess.run([doc], capture_output=True)
        self.assertEqual(plain.stdout, ("\u6771\u4eac n\u00e3o\n" + "\u5927" * 40 + "\n").encode())
        printing = self.packed(text.encode(), stub=FILEPRINTER)
        shutil.rmtree(PRINTER_DIR, ignore_errors=True)
        os.makedirs(PRINTER_DIR)
        self.show(printing)
        self.tmux.keys("M-p")
        self.tmux.wait_for(lambda s: os.path.exists(PRINTER) and read(PRINTER).endswith(b"\f"))
        self.tmux.keys("Escape")
        self.tmux.wait_exit()
        lines = read(PRINTER).decode().split("\r\n")
        self.assertEqual(lines[5:9], ["     \u6771\u4eac n\u00e3o", "     " + "\u5927" * 35, "     " + "\u5927" * 5, "     "])


if __name__ == "__main__":
    unittest.main()
