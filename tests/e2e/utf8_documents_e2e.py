"""Documents in any script: vellorin-pack makes a UTF-8 document of a text
that code page 437 cannot hold, and the viewer lays it out by display
columns in tmux at 80x25, writes it as plain text and prints it."""
import os
import subprocess
import tempfile
import unittest

from sdfile import PACK, STUB, read, stub_bytes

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
        self.assertIn(b"2 character(s)", result.stderr)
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
        self.assertIn(b"1 character(s)", result.stderr)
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


if __name__ == "__main__":
    unittest.main()
