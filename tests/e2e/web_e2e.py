"""A document packed as a web page (vellorin-pack --arch web), opened from
file:// in headless Chromium through chromium-driver, against the Linux
viewer in tmux at 80x25: for the same document, settings and keys every
cell's character and colours are the same; the wheel, a swipe and a tap on
the key line do what Down and PgDn do; a protected page asks for its password with
the viewer's sentences; Alt-P lays out the printout's pages for the print
dialogue (printed to PDF: the page count and the lines of the Linux
printout) and shows the document again from the top; Esc leaves a cleared
screen with one line; no request leaves the page. The packing tool reads a
page back: --info, --extract byte for byte, --verify accepting a genuine
page and refusing a changed one, --update between a page and a program."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time
import unicodedata
import unittest

import sdfile
import termmodel
from sdfile import BUILD, FIRST, LONG_TEXT, PACK, STUB, TEXT

WEB_VIEWER = os.environ.get("VELLORIN_WEB_VIEWER", os.path.join(BUILD, "viewers", "web", "vellorin.html"))
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
except ImportError:  # the test is skipped below
    webdriver = None

MARK = b"\xef\xbb\xbf"
# A UTF-8 document: scripts with and without spaces, combining marks, an
# emoji, a wide character that would straddle the last column and one that
# just fits, colour codes between wide characters.
UNICODE_LINES = [
    "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac: \u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 "
    "\u0420\u0443\u0441\u0441\u043a\u0438\u0439: \u041c\u043e\u0441\u043a\u0432\u0430",
    "\u6771\u4eac\u3068\u5927\u962a\u3001\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u306f\u7a7a\u767d\u3092"
    "\u4f7f\u308f\u306a\u3044\u3002\ud55c\uad6d\uc5b4" * 3,
    "Ti\u1ebfng Vi\u1ec7t q\u0323\u0302 x\u0301\u0327 \U0001F600 smile \U0001F30F globe",
    "a" * 77 + "\u6771",
    "a" * 76 + "\u6771",
    "\u6771~\u4eac+\u5927{\u962a}\u3068}\u65e5\u672c} \u03a9~\u5927~",
]


def unicode_document(count):
    paragraphs = ["The first paragraph, in many scripts"]
    for i in range(count):
        paragraphs.append("%d %s" % (i, UNICODE_LINES[i % len(UNICODE_LINES)]))
    text = "".join(p + "\r\n" for p in paragraphs)
    return MARK + unicodedata.normalize("NFC", text).encode()


UNICODE_TEXT = unicode_document(80)

RECORDS = {
    "example settings": sdfile.EXAMPLE_RECORD,
    "double border": sdfile.record(BorderAttr=0x1E, BorderStyle=2, BorderLeft=1, BorderRight=80,
                                   BorderTop=1, BorderBottom=25, TextLeft=3, TextRight=78, TextTop=2,
                                   TextBottom=24, KeyLineAttr=0x1F),
}

# Each key as tmux sends it to the Linux viewer, and the browser's name for it.
SESSION = [("Down", "ARROW_DOWN"), ("Down", "ARROW_DOWN"), ("NPage", "PAGE_DOWN"), ("NPage", "PAGE_DOWN"),
           ("End", "END"), ("Up", "ARROW_UP"), ("PPage", "PAGE_UP"), ("Home", "HOME"),
           ("C-NPage", ("CONTROL", "PAGE_DOWN")), ("C-PPage", ("CONTROL", "PAGE_UP"))]

# The page's cells as (glyph, ink, paper), ink None on a blank as a reader
# sees it: the characters are the text over the screen, the colours those
# the screen was painted with (the pixels are looked at in their own test).
READ_CELLS = """
return [...document.querySelectorAll('#screen .row')].map(row => {
  // A wide character or a cluster is one box in the text, over its cells.
  const glyphs = [];
  for (const node of row.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) {
      glyphs.push(...Array.from(node.data));
    } else {
      glyphs.push(node.textContent);
      for (let i = 1; i < Number(node.dataset.cells); ++i) glyphs.push('');
    }
  }
  const colours = row.dataset.colours || '07'.repeat(80);
  return glyphs.map((glyph, i) => {
    const attribute = parseInt(colours.substr(2 * i, 2), 16);
    return [glyph, glyph === ' ' ? null : attribute & 15, (attribute >> 4) & 7];
  });
});
"""


def terminal_colour(pc):
    """A PC colour as a terminal numbers it: blue and red, cyan and brown
    trade places."""
    return (pc & 8) | (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2


def linux_cells(tmux):
    grid = termmodel.parse_capture(tmux.screen(colours=True), tmux.width, tmux.height, wide=True)
    seen = []
    for row in grid:
        cells = []
        for glyph, ink, paper in row:
            ink = 7 if ink == termmodel.DEFAULT else ink
            paper = 0 if paper == termmodel.DEFAULT else paper
            cells.append((glyph, None if glyph == " " else ink, paper))
        seen.append(cells)
    return seen


def skip_reason():
    if webdriver is None:
        return "python3-selenium is not installed"
    if not os.path.exists(WEB_VIEWER):
        return "the web page viewer was not built"
    if not os.access(CHROMEDRIVER, os.X_OK):
        return "chromium-driver is not installed"
    return None


@unittest.skipIf(skip_reason(), skip_reason() or "")
class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        options = webdriver.ChromeOptions()
        for argument in ["--headless=new", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1280,800"]:
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses its sandbox to root
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        cls.browser = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-web-")
        self.terminals = []
        self.browser.set_window_size(1280, 800)

    def tearDown(self):
        for tmux in self.terminals:
            tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    # ---- making documents

    def pack(self, name, record=sdfile.EXAMPLE_RECORD, password=b"", text=TEXT):
        """The document packed for Linux and, by vellorin-pack --arch web, as a
        page: (linux, page)."""
        linux = sdfile.assemble(STUB, os.path.join(self.dir, name), text, record, password)
        for extension, data in {"txt": text, "def": record, "pw": password + b"\n"}.items():
            with open(os.path.join(self.dir, "%s.%s" % (name, extension)), "wb") as f:
                f.write(data)
        args = [PACK, "--arch", "web", "--raw", name + ".txt", "--defaults", name + ".def"]
        if password:
            args += ["--password-file", name + ".pw"]
        subprocess.run(args, check=True, capture_output=True, cwd=self.dir)
        page = os.path.join(self.dir, name + ".html")
        viewer = sdfile.read(WEB_VIEWER)
        self.assertEqual(sdfile.read(page)[:len(viewer)], viewer)
        return linux, page

    def terminal(self, command):
        tmux = sdfile.Tmux()
        self.terminals.append(tmux)
        tmux.start(command)
        return tmux

    # ---- the page

    def open(self, page):
        self.browser.get("file://" + page)
        self.wait_for(lambda: self.browser.execute_script(
            "return document.getElementById('screen').hidden === false || "
            "document.getElementById('password').hidden === false || "
            "document.getElementById('message').hidden === false"), "the page to start")

    def wait_for(self, condition, what, timeout=20.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.05)
        self.fail("waited in vain for " + what + "; the page said: " + "\n".join(
            e["message"] for e in self.browser.get_log("browser")))

    def cells(self):
        """The page's cells, the colours numbered as a terminal's."""
        return [[(glyph, None if ink is None else terminal_colour(ink), terminal_colour(paper))
                 for glyph, ink, paper in row] for row in self.browser.execute_script(READ_CELLS)]

    def rows(self):
        return ["".join(cell[0] for cell in row) for row in self.cells()]

    def press(self, *keys):
        ActionChains(self.browser).send_keys(*keys).perform()

    def wait_same(self, linux, step, timeout=20.0):
        """Waits until the page shows the Linux screen, cell for cell."""
        deadline = time.time() + timeout
        while True:
            want, got = linux_cells(linux), self.cells()
            if want == got:
                return
            if time.time() > deadline:
                self.fail("%s: %s\nLinux:\n%s\nPage:\n%s" % (
                    step, termmodel.first_difference(want, got), linux.screen(), "\n".join(self.rows())))
            time.sleep(0.1)

    def linux_key(self, linux, key):
        before = linux_cells(linux)
        linux.keys(key)
        linux.wait_for(lambda s: linux_cells(linux) != before)

    # ---- the tests

    def test_every_screen_of_a_session_is_the_linux_one(self):
        for name, record in RECORDS.items():
            with self.subTest(name):
                linux_path, page = self.pack(name.replace(" ", "-"), record, text=LONG_TEXT)
                linux = self.terminal(linux_path)
                linux.wait_text(FIRST)
                self.open(page)
                self.wait_same(linux, "first screen")
                for linux_key, page_key in SESSION:
                    self.linux_key(linux, linux_key)
                    if isinstance(page_key, tuple):
                        modifier, key = (getattr(Keys, name) for name in page_key)
                        ActionChains(self.browser).key_down(modifier).send_keys(key).key_up(modifier).perform()
                    else:
                        self.press(getattr(Keys, page_key))
                    self.wait_same(linux, "after " + linux_key)
                # A key that cannot move beeps on both and changes nothing.
                linux.keys("Up")
                self.press(Keys.ARROW_UP)
                self.wait_same(linux, "after Up at the top")

    def test_a_utf8_document_shows_as_on_a_terminal(self):
        linux_path, page = self.pack("unicode", text=UNICODE_TEXT)
        self.assertIn("UTF-8", subprocess.run([PACK, "--info", page], capture_output=True, text=True,
                                              check=True).stdout)
        linux = self.terminal(linux_path)
        linux.wait_text("many scripts")
        self.open(page)
        self.wait_same(linux, "first screen")
        for linux_key, page_key in [("Down", "ARROW_DOWN"), ("NPage", "PAGE_DOWN"), ("Down", "ARROW_DOWN"),
                                    ("NPage", "PAGE_DOWN"), ("End", "END"), ("PPage", "PAGE_UP"), ("Home", "HOME")]:
            self.linux_key(linux, linux_key)
            self.press(getattr(Keys, page_key))
            self.wait_same(linux, "after " + linux_key)
        # The text a reader copies has each character once, and each box of
        # a wide character or cluster lies over the cells that show it.
        text = self.browser.execute_script("return document.querySelector('#screen .text').textContent")
        self.assertIn("\u6771\u4eac\u3068\u5927\u962a", text)
        self.assertIn("q\u0323\u0302 x\u0327\u0301 \U0001F600 smile", unicodedata.normalize("NFC", text))
        self.assertNotIn("\ufffd", text)
        misplaced = self.browser.execute_script("""
            const screen = document.getElementById('screen').getBoundingClientRect();
            const cell = screen.width / 80, wrong = [];
            for (const row of document.querySelectorAll('#screen .row')) {
              let column = 0;
              for (const node of row.childNodes) {
                if (node.nodeType === Node.TEXT_NODE) { column += Array.from(node.data).length; continue; }
                const box = node.getBoundingClientRect();
                const cells = Number(node.dataset.cells);
                if (Math.abs(box.left - screen.left - column * cell) > 1 || Math.abs(box.width - cells * cell) > 1)
                  wrong.push([row.dataset.row, column, node.textContent, box.left - screen.left, box.width]);
                column += cells;
              }
            }
            return wrong;""")
        self.assertEqual(misplaced, [])

    def test_the_wheel_a_swipe_and_a_tap_on_the_key_line_scroll_as_the_keys(self):
        linux_path, page = self.pack("pointer", text=LONG_TEXT)
        linux = self.terminal(linux_path)
        linux.wait_text(FIRST)
        self.open(page)
        self.wait_same(linux, "first screen")
        for _ in range(3):
            self.linux_key(linux, "Down")
        # Three rows' worth of wheel, in one turn.
        self.browser.execute_script("""
            const screen = document.getElementById('screen');
            const row = screen.getBoundingClientRect().height / 25;
            screen.dispatchEvent(new WheelEvent('wheel', {deltaY: 3 * row, bubbles: true, cancelable: true}));""")
        self.wait_same(linux, "after three rows of wheel")
        self.linux_key(linux, "NPage")
        # The key line's word PgDn, tapped.
        column = self.rows()[24].index("PgDn") + 1
        screen = self.browser.find_element("id", "screen")
        width, height = screen.size["width"], screen.size["height"]
        ActionChains(self.browser).move_to_element_with_offset(
            screen, int((column + 0.5) * width / 80 - width / 2), int(24.5 * height / 25 - height / 2)).click().perform()
        self.wait_same(linux, "after a tap on PgDn")
        # A finger drawn up the screen by two rows and a half: two rows on.
        for _ in range(2):
            self.linux_key(linux, "Down")
        box = screen.rect
        x, y = box["x"] + box["width"] / 2, box["y"] + box["height"] / 2
        row = box["height"] / 25
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
        for kind, dy in [("touchStart", 0), ("touchMove", -1.2 * row), ("touchMove", -2.5 * row), ("touchEnd", None)]:
            points = [] if dy is None else [{"x": x, "y": y + dy}]
            self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        self.wait_same(linux, "after a swipe of two rows")

    def test_a_protected_page_asks_for_its_password(self):
        _, page = self.pack("locked", password="café".encode())
        self.open(page)
        form = self.browser.find_element("id", "password")
        self.assertTrue(form.is_displayed())
        self.assertEqual(self.browser.find_element("id", "password-message").text,
                         "Access to this document requires a password.")
        self.assertFalse(self.browser.find_element("id", "screen").is_displayed())
        field = self.browser.find_element("id", "password-input")
        field.send_keys("cafe", Keys.ENTER)
        self.wait_for(lambda: self.browser.find_element("id", "password-message").text == "Wrong password.",
                      "the wrong password's sentence")
        self.assertTrue(form.is_displayed())
        field = self.browser.find_element("id", "password-input")
        field.send_keys("café", Keys.ENTER)
        self.wait_for(lambda: FIRST in "".join(self.rows()), "the document after the right password")
        self.assertFalse(form.is_displayed())

    def test_alt_p_prints_the_linux_printout_and_shows_the_top_again(self):
        linux_path, page = self.pack("printed")
        printout = os.path.join(self.dir, "lpt1")
        linux = self.terminal("VELLORIN_PRINTER='%s' %s" % (printout, linux_path))
        linux.wait_text(FIRST)
        first_screen = linux_cells(linux)
        # Into a file, at the file's speed: the box may come and go unseen;
        # the first page again tells that the printout is done.
        linux.keys("NPage")
        linux.wait_for(lambda s: FIRST not in s)
        linux.keys("M-p")
        linux.wait_for(lambda s: "Printing" not in s and FIRST in s, 120)
        expected = sdfile.read(printout).decode("cp437")
        self.open(page)
        # The dialogue itself is the browser's: here it only counts, and the
        # page is printed to PDF as the dialogue would print it.
        self.browser.execute_script("window.printed = 0; window.print = () => { window.printed += 1; };")
        self.press(Keys.PAGE_DOWN)
        self.wait_for(lambda: FIRST not in "".join(self.rows()), "the second page")
        ActionChains(self.browser).key_down(Keys.ALT).send_keys("p").key_up(Keys.ALT).perform()
        self.wait_for(lambda: self.browser.execute_script("return window.printed") == 1, "the print dialogue", 120)
        self.wait_for(lambda: self.cells() == first_screen, "the first page after printing", 30)
        sheets = self.browser.execute_script(
            "return [...document.querySelectorAll('#printout .sheet')].map(s => s.textContent)")
        pages = expected.replace("\r\n", "\n").split("\f")[:-1]
        self.assertGreater(len(pages), 1)
        self.assertEqual(sheets, [p[:-1] if p.endswith("\n") else p for p in pages])
        pdf_path = os.path.join(self.dir, "printout.pdf")
        with open(pdf_path, "wb") as f:
            f.write(base64.b64decode(self.browser.execute_cdp_cmd("Page.printToPDF", {})["data"]))
        info = subprocess.run(["pdfinfo", pdf_path], capture_output=True, text=True, check=True).stdout
        self.assertRegex(info, r"\nPages: +%d\n" % len(pages))
        text = subprocess.run(["pdftotext", "-layout", pdf_path, "-"], capture_output=True, text=True,
                              check=True).stdout
        # The PDF's text as words a line: its extraction spaces words as it
        # measures them; the sheets above are compared character for character.
        printed_lines = [" ".join(line.split()) for line in expected.replace("\f", "\r\n").split("\r\n")]
        pdf_lines = [" ".join(line.split()) for line in text.replace("\f", "\n").split("\n")]
        printed_lines = [line for line in printed_lines if line]
        pdf_lines = [line for line in pdf_lines if line]
        self.assertEqual(pdf_lines, printed_lines)

    def test_esc_clears_the_screen_and_says_how_to_read_again(self):
        _, page = self.pack("leaving")
        self.open(page)
        self.wait_for(lambda: FIRST in "".join(self.rows()), "the document")
        self.press(Keys.ESCAPE)
        self.wait_for(lambda: "reload the page" in self.rows()[0], "the closing line")
        self.assertTrue(all(row.strip() == "" for row in self.rows()[1:]))
        self.press(Keys.ENTER)
        self.wait_for(lambda: FIRST in "".join(self.rows()), "the document again after Enter")

    def test_no_request_leaves_a_page_opened_from_disk(self):
        _, page = self.pack("quiet")
        self.browser.get_log("performance")
        self.open(page)
        self.wait_for(lambda: FIRST in "".join(self.rows()), "the document")
        # A request the page's own script would make is refused by its policy.
        outcome = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('http://127.0.0.1:9/').then(() => done('fetched'), (e) => done('refused'));""")
        self.assertEqual(outcome, "refused")
        urls = []
        for entry in self.browser.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        self.assertEqual([url for url in urls if not url.startswith("file://")], [])
        self.assertTrue(self.browser.current_url.startswith("file://"))

    def test_the_screen_scales_from_a_phone_to_a_monitor(self):
        _, page = self.pack("sizes")
        for width, height in [(360, 740), (1280, 800), (2560, 1440)]:
            with self.subTest(width=width):
                self.browser.set_window_size(width, height)
                self.open(page)
                self.wait_for(lambda: FIRST in "".join(self.rows()), "the document")
                inner = self.browser.execute_script("return [window.innerWidth, window.innerHeight]")
                box = self.browser.execute_script(
                    "const r = document.getElementById('screen').getBoundingClientRect(); return [r.width, r.height]")
                # The whole screen in the window, filling it one way or the other.
                self.assertLessEqual(box[0], inner[0] + 0.5)
                self.assertLessEqual(box[1], inner[1] + 0.5)
                self.assertGreater(max(box[0] / inner[0], box[1] / inner[1]), 0.97)
                shot = os.path.join(self.dir, "screen-%d.png" % width)
                self.browser.save_screenshot(shot)
                self.assertGreater(os.path.getsize(shot), 5000)
                # The pixels: the key line's paper (blue) in its first cell,
                # the text window's (light gray) beside the text, the ink
                # (blue on light gray) somewhere in the first row's letters.
                pixels = self.browser.execute_script("""
                    const canvas = document.querySelector('#screen canvas');
                    const paint = canvas.getContext('2d');
                    const w = canvas.width / 80, h = canvas.height / 25;
                    const at = (row, column) => Array.from(paint.getImageData(
                        Math.floor(column * w + 1), Math.floor(row * h + 1), 1, 1).data.slice(0, 3));
                    const inks = new Set();
                    const row = paint.getImageData(0, 0, canvas.width, Math.floor(h)).data;
                    for (let i = 0; i < row.length; i += 4) inks.add(row[i] + ',' + row[i + 1] + ',' + row[i + 2]);
                    return [at(24, 0), at(0, 79), [...inks]];""")
                self.assertEqual(pixels[0], [0, 0, 0xaa])
                self.assertEqual(pixels[1], [0xaa, 0xaa, 0xaa])
                self.assertIn("0,0,170", pixels[2])

    def test_the_packing_tool_reads_a_page_back(self):
        linux_path, page = self.pack("kept", password=b"secret")

        def pack(*args, check=True):
            return subprocess.run([PACK, *args], capture_output=True, text=True, check=check, cwd=self.dir)

        info = pack("--info", page).stdout
        self.assertIn("architecture: web", info)
        self.assertIn("genuine:      yes", info)
        self.assertIn("password:     yes", info)
        extracted = os.path.join(self.dir, "out.txt")
        pack("--extract", page, "--raw", "-o", extracted, "--defaults-out", "out.def", "--password-file", "kept.pw")
        self.assertEqual(sdfile.read(extracted), TEXT)
        self.assertEqual(sdfile.read(os.path.join(self.dir, "out.def")), sdfile.EXAMPLE_RECORD)
        self.assertEqual(pack("--verify", page).returncode, 0)
        # A changed viewer part, a script added after the document, a cut
        # page: none is a genuine page.
        original = sdfile.read(page)
        viewer_length = len(sdfile.read(WEB_VIEWER))
        changed = {
            "a letter of the script": original.replace(b"use strict", b"use strikt", 1),
            "a script after the document": original[:-len(b"</script>\n</body>\n</html>\n")] +
            b"</script><script>alert(1)</script>\n</body>\n</html>\n",
            "markup inside the document": original[:viewer_length + 8] + b"<" + original[viewer_length + 9:],
            "a cut page": original[:-10],
        }
        for what, data in changed.items():
            with self.subTest(what):
                bad = os.path.join(self.dir, "bad.html")
                with open(bad, "wb") as f:
                    f.write(data)
                verdict = pack("--verify", bad, check=False)
                self.assertEqual(verdict.returncode, 1, verdict.stdout)
        # Into a program and back: the same page again, byte for byte.
        pack("--update", "--stub", STUB, page)
        self.assertEqual(sdfile.read(page)[len(sdfile.read(STUB)):], sdfile.read(linux_path)[len(sdfile.read(STUB)):])
        pack("--update", "--arch", "web", page)
        self.assertEqual(sdfile.read(page), original)

    def test_packing_for_the_web_chooses_the_charset_as_for_a_program(self):
        def pack(*args, check=True):
            return subprocess.run([PACK, *args], capture_output=True, text=True, check=check, cwd=self.dir)

        def write(name, data):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
            return name

        greek = "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u6771\u4eac\n".encode()
        cases = [("greek.txt", greek, [], "UTF-8"), ("plain.txt", "caf\u00e9 \u2502\n".encode(), [], "code page 437"),
                 ("asked.txt", b"plain\n", ["--charset", "utf-8"], "UTF-8")]
        for name, text, args, charset in cases:
            with self.subTest(name):
                pack("--arch", "web", write(name, text), *args)
                page = name.replace(".txt", ".html")
                self.assertRegex(pack("--info", page).stdout, r"paragraphs?, %s\n" % charset)
                self.assertEqual(pack("--extract", page).stdout.encode(), text)
                self.assertEqual(pack("--verify", page).returncode, 0)
        # A page's viewer without the tag naming UTF-8, as every one before
        # UTF-8 pages: never put in front of a UTF-8 text.
        older = write("older.html", sdfile.read(WEB_VIEWER).replace(
            b'<meta name="vellorin-charsets" content="utf-8">\n', b"", 1))
        refused = pack("--stub", older, "--charset", "utf-8", "greek.txt", "-o", "refused.html", check=False)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("is UTF-8", refused.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "refused.html")))
        chosen = pack("--stub", older, "greek.txt", "-o", "chosen.html")
        self.assertIn("became '?'", chosen.stderr)
        self.assertRegex(pack("--info", "chosen.html").stdout, r"paragraphs?, code page 437\n")
        before = sdfile.read(os.path.join(self.dir, "greek.html"))
        update = pack("--update", "--stub", older, "greek.html", check=False)
        self.assertEqual(update.returncode, 1)
        self.assertIn("its text is UTF-8", update.stderr)
        self.assertEqual(sdfile.read(os.path.join(self.dir, "greek.html")), before)
        # A UTF-8 page into a program and back.
        pack("--update", "--stub", STUB, "greek.html")
        pack("--update", "--arch", "web", "greek.html")
        self.assertEqual(sdfile.read(os.path.join(self.dir, "greek.html")), before)


if __name__ == "__main__":
    unittest.main()
