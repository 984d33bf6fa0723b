"""Alt-P in a real terminal: the progress box, the exact printer bytes, the
document shown again from its first line, and a printer that cannot be used."""
import os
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

    def open_document_away_from_top(self):
        self.tmux.start(self.path)
        self.tmux.wait_text(FIRST)
        self.tmux.keys("PgDn")
        self.tmux.wait_for(lambda s: FIRST not in s)

    def wait_for_printout(self):
        """Alt-P: the box while printing, then the document from its first line."""
        self.tmux.keys("M-p")
        box = self.tmux.wait_text("Printing: ").splitlines()
        self.assertEqual(box[10][29:39], "Printing: ")
        self.assertRegex(box[10][40:45], r"^\d+ *$")
        coloured = self.tmux.screen(colours=True).splitlines()[10]
        coloured = coloured.replace("\x1b[97m\x1b[44m", "\x1b[97;44m")
        self.assertIn("\x1b[97;44m" + " " * 5 + "Printing: ", coloured)
        screen = self.tmux.wait_for(lambda s: "Printing" not in s, timeout=30).splitlines()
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

    def test_ctrl_break_stops_the_printout_with_255(self):
        self.open_document_away_from_top()
        self.tmux.keys("M-p")
        self.tmux.wait_text("Printing: ")
        self.tmux.keys("C-c")
        screen = self.tmux.wait_exit()
        self.assertIn("^C", screen)
        self.assertIn("EXIT=255", screen)
        self.assertNotIn("Use Keys", screen)
        self.assertLess(len(read_printer()), len(PRINTOUT))


if __name__ == "__main__":
    unittest.main()
