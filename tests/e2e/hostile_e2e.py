"""Hostile self-displaying files, printers and disks, with the real programs in
tmux at 80x25. Every case checks what the program shows or reports and that
the shell gets its terminal back in its ordinary mode afterwards."""
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

import sdfile
from sdfile import BUILD, STUB, FILEPRINTER, PACK, KAMBRELL, PRINTER_DIR, PRINTER


# Bytes 2 to 9 of the record: the frame and the text window.
GEOMETRY = range(2, 10)



def with_geometry(value):
    rec = bytearray(sdfile.EXAMPLE_RECORD)
    for i in GEOMETRY:
        rec[i] = value
    return bytes(rec)


def as_nobody(command):
    """File modes bind every user but root, so such cases run as nobody."""
    if os.geteuid() == 0:
        return "setpriv --reuid=65534 --regid=65534 --clear-groups " + command
    return command


class HostileCase(unittest.TestCase):
    def setUp(self):
        self.tmux = sdfile.Tmux()
        self.dir = tempfile.mkdtemp(prefix="vellorin-hostile-")
        os.chmod(self.dir, 0o755)

    def tearDown(self):
        self.tmux.close()
        subprocess.run(["chmod", "-R", "u+w", self.dir], check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def doc(self, text, name="doc", rec=sdfile.EXAMPLE_RECORD, stub=STUB):
        return sdfile.assemble(stub, os.path.join(self.dir, name), text, rec=rec)

    def quoted(self, path):
        return "'" + path.replace("'", "'\\''") + "'"

    def ends(self, code):
        """Waits for the program's end; returns the screen then."""
        screen = self.tmux.wait_exit(timeout=30)
        self.assertIn("EXIT=%d" % code, screen)
        return screen

    def assert_terminal_usable(self):
        """After the program, the shell's terminal is line-based and echoes."""
        self.assertEqual(self.tmux.line_modes(), ("icanon", "echo"))

    def view_then_leave(self, command, first_text, *keys_and_texts):
        """Starts command, waits for first_text, then sends each group of keys
        and waits for the text after it; Esc at the end must leave with code 0."""
        self.tmux.start(command, cwd=self.dir)
        self.tmux.wait_text(first_text)
        for keys, text in keys_and_texts:
            self.tmux.keys(*keys.split())
            self.tmux.wait_text(text, timeout=30)
        self.tmux.keys("Escape")
        self.ends(0)
        self.assert_terminal_usable()


class DamagedFiles(HostileCase):
    """Files whose appended blocks are missing or cut short end with the
    report of a read past the end, before the screen is taken over."""

    def test_cut_short_files_report_error_100(self):
        with open(STUB, "rb") as f:
            stub = f.read()
        blocks = sdfile.EXAMPLE_RECORD + sdfile.password_block()
        cases = [
            ("stub alone", b"", "0001:0038"),
            ("inside the record", blocks[:10], "0001:0038"),
            ("inside the password block", blocks[:30], "0001:004B"),
            ("one byte short of the blocks", blocks[:41], "0001:004B"),
        ]
        for name, tail, site in cases:
            with self.subTest(name):
                path = os.path.join(self.dir, "cut")
                with open(path, "wb") as f:
                    f.write(stub + tail)
                os.chmod(path, 0o755)
                self.tmux.start(path, cwd=self.dir)
                screen = self.ends(100)
                self.assertIn("Runtime error 100 at %s." % site, screen)
                self.assert_terminal_usable()
                self.tmux.close()
                self.tmux = sdfile.Tmux()

    def test_empty_text_draws_the_frame_then_reports_the_empty_document(self):
        path = self.doc(b"")
        self.tmux.start(path, cwd=self.dir)
        # The scroller's read of the 50 bytes before the end finds none.
        self.assertIn("Runtime error 100 at ", self.ends(100))
        self.assert_terminal_usable()

    def test_empty_input_file_packed_then_run(self):
        # Packing makes an empty text one empty paragraph, which opens.
        empty = os.path.join(self.dir, "empty.txt")
        open(empty, "wb").close()
        out = os.path.join(self.dir, "empty")
        packed = subprocess.run([PACK, "--stub", STUB, empty, "-o", out], capture_output=True,
                                text=True)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        self.tmux.start(out, cwd=self.dir)
        self.tmux.wait_text("Use Keys")
        self.tmux.keys("Escape")
        self.assertIn("EXIT=0", self.tmux.wait_exit())
        self.assert_terminal_usable()


class StrangeTexts(HostileCase):
    def test_every_byte_value_is_shown_in_place(self):
        text = bytes(range(256)) + b"\r\nAFTER ALL BYTES\r\n"
        self.tmux.start(self.doc(text), cwd=self.dir)
        screen = self.tmux.wait_text("AFTER ALL BYTES").split("\n")
        # No control byte moved the terminal's cursor: the key line is still
        # on row 25 and the printable run stays in one piece.
        self.assertIn("Use Keys:", screen[24])
        self.assertTrue(any("ABCDEFGHIJKLMNOPQRSTUVWXYZ" in row for row in screen))
        self.tmux.keys("Escape")
        self.ends(0)
        self.assert_terminal_usable()

    def test_long_and_many_lines_scroll_to_their_ends(self):
        # End shows the view that starts a quarter of the window's cells
        # before the end: with empty paragraphs, a run of blank rows that
        # PgDn goes through to the last line.
        cases = [
            ("one 100 KB line without spaces",
             b"HEAD" + b"0123456789" * 10000 + b"TAIL\r\n", "HEAD", "End", "TAIL"),
            ("100 000 empty paragraphs",
             b"FIRST LINE\r\n" + b"\r\n" * 100000 + b"LAST LINE\r\n", "FIRST LINE",
             "End" + " PgDn" * 12, "LAST LINE"),
        ]
        for name, text, first, to_end, last in cases:
            with self.subTest(name):
                path = self.doc(text, name="long")
                self.view_then_leave(path, first, (to_end, last), ("Home", first),
                                     ("PgDn", "Use Keys:"))
                self.tmux.close()
                self.tmux = sdfile.Tmux()

    def test_sparse_document_of_3_gib_reaches_its_end(self):
        path = self.doc(b"FIRST OF THREE GIB\r\n", name="sparse")
        size = 3 * 1024 ** 3
        try:
            with open(path, "r+b") as f:
                f.truncate(size)
                f.seek(size - len(b"\r\nLAST OF THREE GIB\r\n"))
                f.write(b"\r\nLAST OF THREE GIB\r\n")
        except OSError as error:
            self.skipTest("no room for a sparse file here: %s" % error)
        self.view_then_leave(path, "FIRST OF THREE GIB", ("End", "LAST OF THREE GIB"),
                             ("Home", "FIRST OF THREE GIB"))


class StrangeRecords(HostileCase):
    def test_records_with_extreme_bytes_show_the_text_and_end_cleanly(self):
        text = b"Word " * 400 + b"\r\nEND OF TEXT\r\n"
        cases = [
            ("every byte 0", bytes(21)),
            ("every byte 255", b"\xff" * 21),
            ("geometry bytes 0", with_geometry(0)),
            ("geometry bytes 255", with_geometry(255)),
        ]
        for name, rec in cases:
            with self.subTest(name):
                path = self.doc(text, name="rec", rec=rec)
                # Whatever the window, End brings the last line into it.
                self.view_then_leave(path, "Word", ("End", "END OF TEXT"))
                self.tmux.close()
                self.tmux = sdfile.Tmux()


class StrangePlaces(HostileCase):
    TEXT = b"Shown from a strange place.\r\n"

    def test_the_stub_finds_itself_wherever_and_however_it_is_run(self):
        deep = os.path.join(self.dir, "d" * 200)
        os.mkdir(deep)
        long_path = os.path.join(deep, "f" * 100)
        spaced_dir = os.path.join(self.dir, "a folder with spaces")
        os.mkdir(spaced_dir)
        read_only_dir = os.path.join(self.dir, "read-only")
        os.mkdir(read_only_dir)
        cases = [
            ("path with spaces", os.path.join(spaced_dir, "my document"), None, None),
            ("path of more than 300 characters", long_path, None, None),
            ("through a symbolic link", os.path.join(self.dir, "target"),
             os.path.join(self.dir, "link to it"), None),
            ("from a read-only folder", os.path.join(read_only_dir, "doc"), None, read_only_dir),
        ]
        self.assertGreater(len(long_path), 300)
        for name, path, link, lock in cases:
            with self.subTest(name):
                sdfile.assemble(STUB, path, self.TEXT)
                command = self.quoted(path)
                if link:
                    os.symlink(path, link)
                    command = self.quoted(link)
                if lock:
                    os.chmod(path, 0o555)
                    os.chmod(lock, 0o555)
                    command = as_nobody(command)
                self.view_then_leave(command, "Shown from a strange place.")
                self.tmux.close()
                self.tmux = sdfile.Tmux()


class StubbornPrinters(HostileCase):
    """The printer fails part of the way through a printout: the run ends
    with the report of the failure and the terminal comes back."""

    TEXT = b"".join(b"Printed line %d\r\n" % i for i in range(1, 3001))

    def setUp(self):
        super().setUp()
        shutil.rmtree(PRINTER_DIR, ignore_errors=True)
        os.makedirs(PRINTER_DIR)

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(PRINTER_DIR, ignore_errors=True)

    def print_and_expect(self, code):
        path = self.doc(self.TEXT, stub=FILEPRINTER)
        self.tmux.start(path, cwd=self.dir)
        self.tmux.wait_text("Printed line 1")
        self.tmux.keys("M-p")
        screen = self.ends(code)
        self.assertIn("Runtime error %03d at " % code, screen)
        self.assert_terminal_usable()

    def test_a_full_device_is_a_write_error(self):
        os.symlink("/dev/full", PRINTER)
        self.print_and_expect(101)

    def test_a_pipe_whose_reader_leaves_is_a_device_write_fault(self):
        os.mkfifo(PRINTER)
        taken = []

        def reader():
            # Takes the first part of the printout, then goes away.
            with open(PRINTER, "rb") as fifo:
                taken.append(fifo.read(4096))

        thread = threading.Thread(target=reader, daemon=True)
        thread.start()
        self.print_and_expect(160)
        thread.join(timeout=10)
        self.assertTrue(taken and taken[0].startswith(b"\r\n" * 5 + b"     Printed line 1\r\n"))


class FullDisk(HostileCase):
    """kambrell on a disk with no room left keeps the earlier VELLORIN.DEF."""

    EARLIER = b"E" * 21

    def setUp(self):
        super().setUp()
        self.mount = os.path.join(self.dir, "small")
        os.mkdir(self.mount)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", self.mount],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            os.rmdir(self.mount)
            self.skipTest("cannot mount a small tmpfs here (%s); a file-size limit would "
                          "not fail a 21-byte write" % mounted.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", self.mount], check=False)

    def fill_disk(self):
        with open(os.path.join(self.mount, "VELLORIN.DEF"), "wb") as f:
            f.write(self.EARLIER)
        filler = os.open(os.path.join(self.mount, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(filler, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass
        finally:
            os.close(filler)

    def answer(self, prompt, *keys):
        self.tmux.wait_text(prompt)
        self.tmux.keys(*keys)

    def test_no_room_keeps_the_earlier_file(self):
        self.fill_disk()
        self.tmux.start(KAMBRELL, cwd=self.mount)
        self.answer("Choose a screen background color by typing a number:", "1")
        self.answer("border around the text window? (Y/N)", "n")
        for prompt in ("left margin", "right margin", "top margin", "bottom margin"):
            self.answer(prompt, "0", "Enter")
        self.answer("listed at the top or bottom? T/B", "b")
        self.answer("Choose keyline background color:", "2")
        self.answer("Choose keyline foreground color:", "7")
        self.answer("Choose main (first) text color:", "7")
        self.answer("use to set the main color:", "~")
        # No colour is the black background's: nothing is asked twice.
        for colour, digit, code in (("second", "4", "+"), ("third", "5", "{"), ("fourth", "2", "}")):
            self.answer("Choose %s text color:" % colour, digit)
            self.answer("use to set the %s color:" % colour, code)
        self.answer("Are your choices all OK? Y/N", "y")
        self.assertIn("Runtime error 101 at ", self.ends(101))
        with open(os.path.join(self.mount, "VELLORIN.DEF"), "rb") as f:
            self.assertEqual(f.read(), self.EARLIER)
        self.assertEqual(sorted(os.listdir(self.mount)), ["VELLORIN.DEF", "filler"])
        self.assert_terminal_usable()


if __name__ == "__main__":
    unittest.main()
