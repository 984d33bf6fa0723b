"""The stub's start-up in a real terminal: frame, key line, colours, the end."""
import os
import subprocess
import tempfile
import unittest

import sdfile
from sdfile import BUILD, STUB



class StartupEndToEnd(unittest.TestCase):
    def setUp(self):
        self.tmux = sdfile.Tmux()
        self.dir = tempfile.mkdtemp(prefix="vellorin-doc-")

    def tearDown(self):
        self.tmux.close()

    def doc(self, name, text=b"Hello, reader.\r\n", **kwargs):
        return sdfile.assemble(STUB, os.path.join(self.dir, name), text, **kwargs)

    def test_frame_key_line_and_colours_then_esc_restores_the_shell(self):
        rec = sdfile.record(BorderAttr=0x1E, BorderStyle=2, BorderLeft=1, BorderRight=80,
                            BorderTop=1, BorderBottom=25, TextLeft=2, TextRight=79,
                            TextTop=2, TextBottom=24, KeyLinePos=1, KeyLineStyle=1,
                            KeyLineAttr=0x1E)
        path = self.doc("framed", rec=rec)
        self.tmux.start(path)
        screen = self.tmux.wait_text("PgUp").splitlines()
        self.assertEqual(screen[0], "\u2554" + "\u2550" * 78 + "\u2557")
        self.assertEqual(screen[24][:10], "\u255a" + "\u2550" * 9)
        self.assertEqual(screen[24][10:70], "  \u2191  \u2193  PgUp  PgDn  Home  End;  Alt-P prints;  ESC exits.   ")
        self.assertEqual(screen[5][0], "\u2551")
        coloured = self.tmux.screen(colours=True)
        self.assertIn("\x1b[93;44m", coloured.replace("\x1b[93m\x1b[44m", "\x1b[93;44m"))
        self.tmux.keys("Escape")
        screen = self.tmux.wait_text("EXIT=0")
        self.assertNotIn("PgUp", screen)

    def test_key_line_without_border_fills_the_bottom_row(self):
        self.tmux.start(self.doc("plain"))
        screen = self.tmux.wait_text("Use Keys").splitlines()
        self.assertEqual(screen[24], "   Use Keys:   \u2191   \u2193   PgUp   PgDn   Home   End;   Alt-P prints;   ESC exits.")
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def test_file_cut_short_reports_error_100(self):
        path = os.path.join(self.dir, "short")
        with open(STUB, "rb") as f, open(path, "wb") as out:
            out.write(f.read() + sdfile.EXAMPLE_RECORD + b"\x00" * 5)
        os.chmod(path, 0o755)
        self.tmux.start(path)
        screen = self.tmux.wait_exit()
        self.assertRegex(screen, r"Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.")
        self.assertIn("EXIT=100", screen)

    def test_a_refused_password_is_a_failure_on_standard_error(self):
        path = self.doc("secret", password=b"Sesame")
        for name, args, said in [
                ("wrong", " sesame", "Wrong password."),
                ("missing", "", "Access to this file requires a password on the command line.")]:
            with self.subTest(name):
                # In the shell of a terminal: the message, status 1, the
                # shell's screen as it was.
                self.tmux.start("echo before" + "; " + path + args)
                screen = self.tmux.wait_exit()
                lines = [l.rstrip() for l in screen.splitlines() if l.strip()]
                at = lines.index(said)
                self.assertEqual(lines[at - 1:at + 2], ["before", said, "EXIT=1"])
                # Into a file: nothing in it, the message on standard error.
                out = os.path.join(self.dir, "out.txt")
                with open(out, "wb") as f:
                    result = subprocess.run([path] + args.split(), stdout=f, stderr=subprocess.PIPE,
                                            stdin=subprocess.DEVNULL)
                self.assertEqual((result.returncode, result.stderr), (1, said.encode() + b"\n"))
                self.assertEqual(os.path.getsize(out), 0)
                self.tmux.close()
                self.tmux = sdfile.Tmux()

    def test_keys_come_from_the_terminal_when_input_is_a_pipe(self):
        self.tmux.start("echo ignored | " + self.doc("piped"))
        self.tmux.wait_text("Use Keys")
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def test_right_password_with_a_space_opens(self):
        path = self.doc("spaced", password=b"open sesame")
        self.tmux.start(path + " 'open sesame'")
        self.tmux.wait_text("Use Keys")
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")


class StubBinary(unittest.TestCase):
    def test_depends_on_no_shared_library_but_the_c_and_terminfo_libraries(self):
        libraries = subprocess.run(["ldd", STUB], capture_output=True, text=True).stdout
        names = {line.split()[0] for line in libraries.splitlines() if line.strip()}
        self.assertLessEqual(names - {"linux-vdso.so.1", "/lib64/ld-linux-x86-64.so.2"},
                             {"libc.so.6", "libtinfo.so.6"})

    def test_fits_in_128_kib_when_not_instrumented(self):
        # Every self-displaying file carries the viewer: reading the terminal's
        # description, the print spooler and the version note brought it from
        # 59 to 71 KB, its own terminfo reader and the built-in descriptions of
        # common terminals to 91 KB, and linking it static, C library and all,
        # to 113 KB; a jump past this bound would be news.
        if "sanitize" in BUILD:
            self.skipTest("sanitizer builds are larger on purpose")
        self.assertLessEqual(os.path.getsize(STUB), 128 * 1024)


if __name__ == "__main__":
    unittest.main()
