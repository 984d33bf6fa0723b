"""vellorin-pack from the outside: the bytes it writes, its refusals, and
what a packed file does in a terminal, in a pipe and after installing."""
import os
import stat
import subprocess
import tempfile
import unittest

import sdfile
from sdfile import BUILD, SOURCE, PACK, STUB



def stub_bytes():
    with open(STUB, "rb") as f:
        return f.read()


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

    def test_text_conversion_table(self):
        cases = [
            ("LF to CR LF", b"one\ntwo\n", [], b"one\r\ntwo\r\n"),
            ("CR LF kept", b"one\r\ntwo\r\n", [], b"one\r\ntwo\r\n"),
            ("box drawing and accents", "\u250c\u2500\u2510 caf\u00e9\n".encode(), [], b"\xda\xc4\xbf caf\x82\r\n"),
            ("BOM dropped", b"\xef\xbb\xbfhi", [], b"hi"),
            ("raw", b"\xef\xbb\xbfa\nb\xff", ["--raw"], b"\xef\xbb\xbfa\nb\xff"),
        ]
        for name, text, args, expected in cases:
            with self.subTest(name):
                _, _, body, _ = self.packed(text, *args)
                self.assertEqual(body, expected)

    def test_unmappable_character_replaced_and_counted(self):
        _, _, body, err = self.packed("a\u4e2db\u4e2d\n".encode())
        self.assertEqual(body, b"a?b?\r\n")
        self.assertIn("2 character(s)", err)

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

    def test_out_of_range_defaults_warn(self):
        _, _, _, err = self.packed(b"x", "--defaults", self.write("odd.def", sdfile.record(KeyLinePos=7)))
        self.assertIn("warning", err)
        self.assertIn("KeyLinePos", err)

    def test_password_file(self):
        _, block, _, _ = self.packed(b"x", "--password-file", self.write("pw", b"A" * 20 + b"\nsecond line\n"))
        self.assertEqual(block, bytes([20]) + b"A" * 20)
        os.remove(os.path.join(self.dir, "out"))
        result, out = self.pack(b"x", "--password-file", self.write("pw", b"A" * 21 + b"\n"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"at most 20", result.stderr)
        self.assertFalse(os.path.exists(out))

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
