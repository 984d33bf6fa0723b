"""Alt-P in a real terminal: the exact printer bytes, the document shown again
from its first line, the progress box on a printer port (which the printout
paces), Esc that cancels, Ctrl-C, and a printer that cannot be used."""
import os
import shlex
import shutil
import tempfile
import time
import unittest

import sdfile
from sdfile import BUILD, PRINTER_DIR, PRINTER

STUB = sdfile.FILEPRINTER

MARGIN = b"\r\n" * 5
FF = b"\f"
FIRST = "First paragraph of the document."


def line(text):
    return b"     " + text + b"\r\n"


def paragraphs(first, last):
    # Paragraph 2 holds accented letters, box drawing and a symbol of the
    # code page, which a printer on a port gets as they are.
    return [b"Paragraph %d" % i + (ACCENTED if i == 2 else b"") for i in range(first, last + 1)]


ACCENTED = ": Caf\x82 na\x8bve \x81ber se\xa4or \xda\xc4\xbf \xab".encode("latin-1")

# 81 print lines: two pages, the second closed by the empty line at the end.
TEXT = FIRST.encode() + b"\r\n" + b"".join(p + b"\r\n" for p in paragraphs(2, 80))
PRINTOUT = (MARGIN + line(FIRST.encode()) + b"".join(line(p) for p in paragraphs(2, 50)) + FF
            + MARGIN + b"".join(line(p) for p in paragraphs(51, 80)) + line(b"") + FF)


def utf8_form(printout):
    """What a program is sent for a printout in the code page: each byte as
    its glyph in UTF-8. Only for printouts of printable characters, line ends
    and form feeds (the glyphs of the other control bytes are the unit
    tests')."""
    out = bytearray()
    for byte in printout:
        if byte in b"\r\n\f" or 0x20 <= byte < 0x7F:
            out.append(byte)
        elif byte >= 0x80:
            out += bytes([byte]).decode("cp437").encode()
        else:
            raise ValueError("control byte %d in a printout" % byte)
    return bytes(out)


def read_printer():
    with open(PRINTER, "rb") as f:
        return f.read()


class PrintingEndToEnd(unittest.TestCase):
    def setUp(self):
        self.tmux = sdfile.Tmux()
        self.dir = tempfile.mkdtemp(prefix="vellorin-doc-")
        shutil.rmtree(PRINTER_DIR, ignore_errors=True)
        os.makedirs(PRINTER_DIR)
        self.path = sdfile.assemble(STUB, os.path.join(self.dir, "printable"), TEXT)

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(PRINTER_DIR, ignore_errors=True)

    def open_document_away_from_top(self, printer=None, path=None):
        """The document, its first screen, and the screen after PgDn;
        VELLORIN_PRINTER set to printer, or left to the build's."""
        command = path or self.path
        if printer is not None:
            command = "env VELLORIN_PRINTER=%s %s" % (shlex.quote(printer), command)
        self.tmux.start(command)
        first = self.tmux.wait_text(FIRST)
        self.tmux.keys("PgDn")
        self.tmux.wait_for(lambda s: FIRST not in s)
        return first

    def wait_for_printout(self):
        """Alt-P into a file, at the file's speed: the document from its first
        line, and every byte in the printer file."""
        self.tmux.keys("M-p")
        screen = self.tmux.wait_for(lambda s: FIRST in s and "Printing" not in s, timeout=30).splitlines()
        self.assertEqual(screen[0][1:1 + len(FIRST)], FIRST)
        deadline = time.time() + 5
        while read_printer() != PRINTOUT and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(read_printer(), PRINTOUT)

    def test_alt_p_prints_exact_pages_and_shows_the_document_again_from_the_top(self):
        self.open_document_away_from_top()
        self.wait_for_printout()
        # A second printout replaces the first in the printer file, complete again.
        self.tmux.keys("PgDn")
        self.tmux.wait_for(lambda s: FIRST not in s)
        self.wait_for_printout()
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def test_printer_that_cannot_be_opened_ends_with_the_runtime_error(self):
        for name, break_printer, report in [
            ("folder missing", lambda: shutil.rmtree(PRINTER_DIR), "Runtime error 002 at 0007:0010."),
            ("lpt1 a directory", lambda: os.makedirs(PRINTER), "Runtime error 005 at 0007:0010."),
        ]:
            with self.subTest(name):
                shutil.rmtree(PRINTER_DIR, ignore_errors=True)
                os.makedirs(PRINTER_DIR)
                break_printer()
                self.tmux.close()
                self.tmux = sdfile.Tmux()
                self.tmux.start(self.path)
                self.tmux.wait_text(FIRST)
                self.tmux.keys("M-p")
                screen = self.tmux.wait_exit()
                self.assertIn(report, screen)
                self.assertIn("EXIT=" + report[14:17].lstrip("0"), screen)
                self.assertNotIn(FIRST, screen)  # the terminal is given back
                self.assertNotIn("Use Keys", screen)

    def test_on_a_printer_port_the_box_says_which_line_of_how_many(self):
        # /dev/null is a character device, as a printer port is: the printout
        # waits 25 ms after each of its 81 lines, and the box can be seen.
        first = self.open_document_away_from_top(printer="/dev/null")
        self.tmux.keys("M-p")
        box = [l.ljust(80) for l in self.tmux.wait_text("Printing line").splitlines()]
        self.assertRegex(box[10][19:61], r"^ +Printing line \d+ of (about )?\d+ +$")
        self.assertEqual((box[9][19:61], box[11][19:61]), (" " * 42, " " * 42))
        coloured = self.tmux.screen(colours=True).splitlines()[10]
        self.assertIn("\x1b[97;44m", coloured.replace("\x1b[97m\x1b[44m", "\x1b[97;44m"))
        # Then the first page, the screen as it was before the box.
        self.tmux.wait_for(lambda s: s == first, timeout=30)
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def test_esc_cancels_the_printout_and_keys_typed_meanwhile_are_dropped(self):
        # 2000 lines on a port would take 50 s.
        text = FIRST.encode() + b"\r\n" + b"".join(b"Line %d\r\n" % n for n in range(2, 2001))
        path = sdfile.assemble(STUB, os.path.join(self.dir, "long"), text)
        first = self.open_document_away_from_top(printer="/dev/null", path=path)
        self.tmux.keys("M-p")
        self.tmux.wait_text("Printing line")
        self.tmux.keys("PgDn", "End", "x", "Down")
        self.tmux.keys("Escape")
        # Back at the first page long before the printout would have ended,
        # and none of the keys typed while it printed has moved it.
        self.tmux.wait_for(lambda s: s == first, timeout=5)
        time.sleep(0.5)
        self.assertEqual(self.tmux.screen(), first)
        # Esc goes on working as ever: it leaves.
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def test_ctrl_break_stops_the_printout_with_255(self):
        self.open_document_away_from_top(printer="/dev/null")
        self.tmux.keys("M-p")
        self.tmux.wait_text("Printing line")
        self.tmux.keys("C-c")
        screen = self.tmux.wait_exit()
        self.assertIn("^C", screen)
        self.assertIn("EXIT=255", screen)
        self.assertNotIn("Use Keys", screen)


if __name__ == "__main__":
    unittest.main()
