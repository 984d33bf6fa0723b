"""The viewer in a real terminal: a multi-block document scrolled page by page
to its end and back, End and Home on a document of 1 GiB. Each screen is
compared with what the line layout must show there."""
import os
import random
import tempfile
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


def page(text, top):
    """Rows of the page whose first character is text[top] (prose only):
    word wrap with the space ending its row, CR LF ending a paragraph, the
    end reached at the second-to-last byte."""
    end = len(text) - 1
    rows, pos, ended = [], top, False
    for _ in range(HEIGHT):
        if ended:
            rows.append("")
            continue
        start, columns, last_space, i = pos, 0, None, pos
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
        rows.append(bytes(c for c in text[start:i] if c not in (10, 12, 13)).decode().rstrip())
        pos = i
    return rows, pos - top, ended and (top + (pos - top) - 1 >= end)


def bottom_top(text):
    """Text index where End's view starts, for a text
    longer than one block step plus a screenful."""
    end = len(text) - 1
    last = (end // BLOCK_STEP) * BLOCK_STEP
    if end - last <= (WIDTH * HEIGHT) // 8 + 80:
        last -= BLOCK_STEP
    offset = max((end - last) - (WIDTH * HEIGHT) // 4, 0)
    l = last + offset
    if text[l] == 32:
        offset += 1
    else:
        j, k = 49, 0
        while True:
            j -= 1
            k += 1
            if text[l - 49 + j] == 32 or j == 0:
                break
        if k > 1:
            offset -= k - 1
    return last + offset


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
        self.expect_page(page(text, bottom_top(text))[0])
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
        # The bottom view lies within the tail: compute it on the tail's own
        # indexes, shifted so that block steps line up with the file's.
        shift = (total - len(tail) - text_start) % BLOCK_STEP
        padded = bytes(shift) + tail
        self.expect_page(page(padded, bottom_top(padded))[0], timeout=30.0)
        self.tmux.keys("Home")
        self.expect_page(page(head, 0)[0], timeout=30.0)
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")


if __name__ == "__main__":
    unittest.main()
