"""The viewer in a real terminal: a multi-block document scrolled page by page
to its end and back, End and Home on a document of 1 GiB, End against Down
pressed until the end shows. Each screen is compared with what the line
layout must show there."""
import os
import random
import tempfile
import time
import unittest

import sdfile
from sdfile import BUILD, STUB


# The example record: text window columns 2 to 79, rows 1 to 24.
LEFT, TOP, WIDTH, HEIGHT = 2, 1, 78, 24
BLOCK_STEP = 13332


def prose(rng, size):
    """Lower-case words in paragraphs ended by CR LF; no code characters."""
    out = bytearray()
    while len(out) < size:
        out += bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 10)))
        out += b"\r\n" if rng.random() < 0.1 else b" "
    out = out[:size]
    out[-2:] = b"\r\n"
    return bytes(out)


def measure(text, pos):
    """The row that starts at text[pos] (prose only): where the next row
    starts, and whether it reached the end. Word wrap with the space ending
    its row, CR LF ending a paragraph, the end reached at the second-to-last
    byte."""
    end = len(text) - 1
    columns, last_space, i, ended = 0, None, pos, False
    while True:
        columns += 1
        if i >= end - 1:
            ended, last_space = True, None
        x = text[i] if i < len(text) else 0
        if x == 13 and i + 1 < len(text) and text[i + 1] == 10:
            i += 1
            columns, last_space = WIDTH, None
        elif x in (10, 13):
            columns -= 1
        elif x == 32:
            last_space = i
        i += 1
        if ended or columns >= WIDTH:
            break
    if last_space is not None and last_space < i - 1:
        i = last_space + 1
    return i, ended


def page(text, top):
    """Rows of the page whose first character is text[top], how many bytes
    it consumed, and whether the end of the text is in view."""
    end = len(text) - 1
    rows, pos, ended = [], top, False
    for _ in range(HEIGHT):
        if ended:
            rows.append("")
            continue
        start = pos
        pos, ended = measure(text, pos)
        rows.append(bytes(c for c in text[start:pos] if c not in (10, 12, 13)).decode().rstrip())
    return rows, pos - top, ended and (pos - 1 >= end)


def end_top(text, start=0):
    """Where Down from the top comes to rest: the top that puts the row
    holding the end of the text on the window's last row. Rows are laid out
    from start, the text's start or any paragraph's: a paragraph end ends a
    row, so the rows after it are the same either way."""
    starts, pos, ended = [], start, False
    while not ended:
        starts.append(pos)
        pos, ended = measure(text, pos)
    return starts[max(len(starts) - HEIGHT, 0)]


def window_of(screen):
    lines = screen.split("\n")
    return [lines[r][LEFT - 1:LEFT - 1 + WIDTH].rstrip() if r < len(lines) else ""
            for r in range(TOP - 1, TOP - 1 + HEIGHT)]


class ViewerEndToEnd(unittest.TestCase):
    def setUp(self):
        self.tmux = sdfile.Tmux()
        self.dir = tempfile.mkdtemp(prefix="vellorin-view-")

    def tearDown(self):
        self.tmux.close()

    def expect_page(self, rows, timeout=10.0):
        self.tmux.wait_for(lambda s: window_of(s) == rows, timeout)

    def test_scroll_a_multi_block_document_to_the_end_and_back(self):
        text = prose(random.Random(1), 120_000)
        path = sdfile.assemble(STUB, os.path.join(self.dir, "long"), text)
        self.tmux.start(path)
        tops, top = [], 0
        while True:
            rows, consumed, in_view = page(text, top)
            self.expect_page(rows)
            tops.append(top)
            if in_view:
                break
            self.tmux.keys("PageDown")
            top += consumed
        self.assertGreater(top, 6 * BLOCK_STEP)
        # Back up page by page: the same pages in reverse.
        for earlier in reversed(tops[:-1]):
            self.tmux.keys("PageUp")
            self.expect_page(page(text, earlier)[0])
        # End, then Home.
        self.tmux.keys("End")
        self.expect_page(page(text, end_top(text))[0])
        self.tmux.keys("Home")
        self.expect_page(page(text, 0)[0])
        # A few rows down and up again.
        self.tmux.keys("Down", "Down", "Down")
        rows, _, _ = page(text, 0)
        first = page(text, 0)
        self.tmux.keys("Up", "Up", "Up")
        self.expect_page(first[0])
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def test_end_and_home_on_a_document_of_one_gibibyte(self):
        rng = random.Random(2)
        head = prose(rng, 50_000)
        tail = prose(rng, 50_000)
        path = sdfile.assemble(STUB, os.path.join(self.dir, "huge"), head)
        size = os.path.getsize(path)
        text_start = size - len(head)
        total = text_start + (1 << 30)
        with open(path, "r+b") as f:  # a hole in the middle, the tail at the end
            f.seek(total - len(tail))
            f.write(tail)
        self.tmux.start(path)
        self.expect_page(page(head, 0)[0])
        self.tmux.keys("End")
        # The end's rows lie within the tail: laid out from a paragraph's
        # start there, they are the rows of the whole document.
        self.expect_page(page(tail, end_top(tail, tail.index(b"\r\n") + 2))[0], timeout=30.0)
        self.tmux.keys("Home")
        self.expect_page(page(head, 0)[0], timeout=30.0)
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")


class EndEndToEnd(unittest.TestCase):
    """End shows the view that Down from the top comes to rest on: the end of
    the text on the window's last row."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-end-")
        self.tmux = None

    def tearDown(self):
        if self.tmux:
            self.tmux.close()

    def run_with(self, path, *keys, colours=False):
        """The first screen, and the screen after keys once it has settled;
        the document is left with Esc."""
        if self.tmux:
            self.tmux.close()
        self.tmux = sdfile.Tmux()
        self.tmux.start(path)
        self.tmux.wait_text("PgUp")
        first = self.tmux.screen(colours)
        self.tmux.keys(*keys)
        last, same_since = None, time.time()
        while time.time() - same_since < 1.0:  # a second without a change
            screen = self.tmux.screen(colours)
            if screen != last:
                last, same_since = screen, time.time()
            time.sleep(0.05)
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0", timeout=30)  # after the beeps of Down at the end
        return first, last

    def test_lists_end_with_their_last_row_on_the_windows_last_row(self):
        for count in (30, 60, 100):
            with self.subTest(rows=count):
                text = b"".join(b"row %d\r\n" % n for n in range(1, count + 1))
                path = sdfile.assemble(STUB, os.path.join(self.dir, "r%d" % count), text)
                _, ended = self.run_with(path, "End")
                self.assertEqual(window_of(ended), ["row %d" % n for n in range(count - 23, count + 1)])
                # Down until the end is in view (and then beeps): the same screen.
                _, down = self.run_with(path, *["Down"] * (count - 20))
                self.assertEqual(down, ended)

    def test_a_million_rows_end_with_the_millionth(self):
        text = b"".join(b"row %d\r\n" % n for n in range(1, 1000001))
        path = sdfile.assemble(STUB, os.path.join(self.dir, "million"), text)
        _, ended = self.run_with(path, "End")
        self.assertEqual(window_of(ended), ["row %d" % n for n in range(999977, 1000001)])

    def test_prose_and_a_text_that_fits(self):
        for name, text in [("prose", prose(random.Random(3), 70_000)),
                           ("a text that fits", b"short\r\ntext\r\n")]:
            with self.subTest(name):
                path = sdfile.assemble(STUB, os.path.join(self.dir, "doc"), text)
                first, ended = self.run_with(path, "End")
                self.assertEqual(window_of(ended), page(text, end_top(text))[0])
                if name == "a text that fits":
                    self.assertEqual(ended, first)

    def test_colour_codes_and_a_border_end_as_down_shows_them(self):
        # A double border from column 5 to 76, rows 2 to 24, the text window
        # inside it; the colour codes ~ + { } switch colours mid-paragraph.
        rec = sdfile.record(BorderStyle=2, BorderLeft=5, BorderRight=76, BorderTop=2,
                            BorderBottom=24, TextLeft=6, TextRight=75, TextTop=3, TextBottom=23)
        rng = random.Random(4)
        words = []
        for n in range(900):
            words.append("~+{}"[rng.randrange(4)] if rng.random() < 0.1 else "w%d" % n)
            words.append("\r\n" if rng.random() < 0.08 else " ")
        text = "".join(words).encode() + b"\r\n"
        path = sdfile.assemble(STUB, os.path.join(self.dir, "coloured"), text, rec=rec)
        _, ended = self.run_with(path, "End", colours=True)
        _, down = self.run_with(path, *["Down"] * 200, colours=True)
        self.assertEqual(down, ended)
        self.assertIn("w899", ended)


if __name__ == "__main__":
    unittest.main()
