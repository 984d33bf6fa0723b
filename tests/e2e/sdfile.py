"""Putting self-displaying files together, and driving programs in tmux."""
import os
import re
import shutil
import subprocess
import tempfile
import time

# Where the programs under test are: the build folder CTest names, else build/.
BUILD = os.environ.get("VELLORIN_BUILD", os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../build"))
SOURCE = os.environ.get("VELLORIN_SOURCE", os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
STUB = os.path.join(BUILD, "vellorin")
FILEPRINTER = os.path.join(BUILD, "vellorin-fileprinter")  # prints into PRINTER
PACK = os.path.join(BUILD, "vellorin-pack")
KAMBRELL = os.path.join(BUILD, "kambrell")
PRINTER_DIR = os.path.join(BUILD, "test-printer")
PRINTER = os.path.join(PRINTER_DIR, "lpt1")

EXAMPLE_RECORD = bytes.fromhex("000001500119024F011801011771 7E742B707B7E7D".replace(" ", ""))


# Has the shell say whether its terminal is line-based and echoes.
TTY_CHECK = "stty -a | tr -s ' ;' '\\n\\n' | grep -E -x -e '-?icanon' -e '-?echo' | tr '\\n' ' '; echo :TTY"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def stub_bytes():
    return read(STUB)


def process_state(pid):
    """The state letter of a process, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return None


def record(**fields):
    """A 21-byte record: the example record with some fields changed."""
    names = ["BorderAttr", "BorderStyle", "BorderLeft", "BorderRight", "BorderTop",
             "BorderBottom", "TextLeft", "TextRight", "TextTop", "TextBottom",
             "KeyLinePos", "KeyLineStyle", "KeyLineAttr", "Color1Attr", "Color1Code",
             "Color2Attr", "Color2Code", "Color3Attr", "Color3Code", "Color4Attr",
             "Color4Code"]
    data = bytearray(EXAMPLE_RECORD)
    for name, value in fields.items():
        data[names.index(name)] = value
    return bytes(data)


def password_block(password=b""):
    return bytes([len(password)]) + password + bytes(20 - len(password))


def assemble(stub, path, text, rec=EXAMPLE_RECORD, password=b""):
    """stub + record + password block + text, made executable."""
    with open(stub, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data + rec + password_block(password) + text)
    os.chmod(path, 0o755)
    return path


class Tmux:
    """A private tmux server with one 80x25 window."""

    def __init__(self, width=80, height=25):
        self.dir = tempfile.mkdtemp(prefix="vellorin-e2e-")
        self.socket = os.path.join(self.dir, "tmux.sock")
        self.width, self.height = width, height

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=check,
                              capture_output=True, text=True)

    def start(self, command, cwd=None):
        """Runs command in a shell; the pane stays after it ends."""
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(self.width), "-y",
                  str(self.height), "-c", cwd or self.dir, "sh")
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("resize-window", "-x", str(self.width), "-y", str(self.height), check=False)
        self.tmux("send-keys", "-t", "0", "clear; " + command + "; echo EXIT=$?", "Enter")

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def screen(self, colours=False):
        args = ["capture-pane", "-p", "-t", "0"]
        if colours:
            args.append("-e")
        return self.tmux(*args).stdout

    def wait_for(self, predicate, timeout=10.0):
        """Polls the screen until predicate(screen) holds; returns the screen."""
        deadline = time.time() + timeout
        screen = self.screen()
        while time.time() < deadline:
            screen = self.screen()
            if predicate(screen):
                return screen
            time.sleep(0.05)
        raise AssertionError("screen never matched; last screen:\n" + screen)

    def wait_text(self, text, timeout=10.0):
        return self.wait_for(lambda s: text in s, timeout)

    def wait_exit(self, timeout=10.0):
        """Waits for the exit status that start() has the shell print: a
        number after "EXIT=", never the typed "echo EXIT=$?" itself."""
        return self.wait_for(lambda s: re.search(r"EXIT=\d", s), timeout)

    def line_modes(self):
        """At the shell's prompt: whether the terminal is line-based and
        echoes, as ("icanon" or "-icanon", "echo" or "-echo")."""
        self.keys(TTY_CHECK, "Enter")
        screen = self.wait_for(lambda s: re.search(r"(-?icanon) (-?echo) :TTY", s))
        return re.search(r"(-?icanon) (-?echo) :TTY", screen).groups()

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)


# The document the Windows and web viewers are compared with the Linux one
# on. Its first paragraph starts with FIRST.
FIRST = "The first paragraph"
# Accented letters, box drawing, shades, Greek and symbols of the code page,
# the colour codes of the settings (~ + { }), a TAB-indented paragraph, long
# paragraphs that wrap: enough for many pages.
GLYPHS = "Café naïve über señor ┌─┬─┐ ║═╬═║ ░▒▓█ αßΓπΣ ½¼ ±≥≤÷ °·√ⁿ² ¢£¥"


def document(count):
    paragraphs = [FIRST + " of the document, " + GLYPHS]
    for i in range(2, count + 1):
        words = " ".join("word%d" % (i * 7 + j) for j in range(i % 23))
        colour = "+red+ }bright} {grey{ " if i % 5 == 0 else ""
        tab = "\t" if i % 7 == 0 else ""
        paragraphs.append("%sParagraph %d: %s%s %s" % (tab, i, colour, words, GLYPHS[: i % 40]))
    return "".join(p + "\r\n" for p in paragraphs).encode("cp437")


# A few pages to print; several blocks of the buffer to show.
TEXT = document(90)
LONG_TEXT = document(600)
