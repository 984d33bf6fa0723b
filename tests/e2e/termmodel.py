"""A small model of a VT terminal, to replay what the programs send.

One model, parameterised by a profile of what the terminal of a TERM does:
which control sequences it understands (any other one fails the test,
named), how many colours it has (with 8, a bold base ink shows as the bright
one), whether an erase or a scroll fills with the current background (bce)
or the default one, whether it has an alternate screen. Autowrap is modelled
with the deferred wrap of am + xenl terminals and can be switched off
(CSI ? 7 l); scroll regions, line feed at the region's foot and reverse index
at its head scroll them.

Cells keep the glyph and the SGR state they were written with; shown()
gives what a reader sees: the glyph and the colours as shown, or, on a
terminal without colours, bold, underline and reverse video."""
import collections
import re
import unicodedata

DEFAULT = "default"

# Everything any profile may accept, by kind. CSI kinds are named by their
# final byte (with "?" for DEC private ones); modes by their number.
_BASE_CSI = {"H", "J", "K", "C", "G", "r", "m", "L", "M"}


class Profile:
    """What one terminal understands and how it shows it."""

    def __init__(self, name, csi, private_modes, modes=(), colours=16, bce=True,
                 alternate_screen=True, window_ops=False, bold_brightens=False,
                 insert_delete_homes_column=True):
        self.name = name
        self.csi = set(csi)                      # finals of plain CSI sequences
        self.private_modes = set(private_modes)  # CSI ? n h / l
        self.modes = set(modes)                  # CSI n h / l (ANSI modes)
        self.colours = colours                   # 0, 8 or 16
        self.bce = bce
        self.alternate_screen = alternate_screen
        self.window_ops = window_ops             # CSI ... t
        self.bold_brightens = bold_brightens     # 8 colours: bold + base ink = bright ink
        # xterm puts the cursor in the first column after IL/DL; the Linux
        # console leaves it where it was. The renderer must not care.
        self.insert_delete_homes_column = insert_delete_homes_column

    def __repr__(self):
        return "Profile(%s)" % self.name


_MOUSE_ALL = {1000, 1001, 1002, 1003, 1005, 1006, 1015}

PROFILES = {
    # xterm-256color: everything the renderer may send.
    "xterm": Profile("xterm", _BASE_CSI | {"X", "S", "T"}, {25, 7, 1049, 12} | _MOUSE_ALL,
                     colours=16, window_ops=True),
    # tmux-256color: no ech and no autowrap switch declared; cnorm carries
    # CSI 34 h; tmux itself fills erased cells with the current background.
    "tmux": Profile("tmux", _BASE_CSI | {"S", "T"}, {25, 1049, 1000}, modes={34}, colours=16),
    # GNU screen's entry: 8 colours, no bce, no ech, no autowrap switch.
    "screen": Profile("screen", _BASE_CSI | {"S", "T"}, {25, 1049, 1000}, modes={34}, colours=8,
                      bce=False, bold_brightens=True),
    # The Linux console: no SU/SD, no alternate screen, no window operations,
    # only the basic mouse mode; 8 colours with bright inks by bold; bce, ech,
    # IL/DL and scroll regions. CSI ? n c sets its cursor's shape.
    "linux": Profile("linux", _BASE_CSI | {"X", "?c"}, {25, 7, 1000}, colours=8,
                     alternate_screen=False, bold_brightens=True, insert_delete_homes_column=False),
    # vt100: no colours, no cursor visibility, no column address, no IL/DL.
    "vt100": Profile("vt100", {"H", "J", "K", "C", "r", "m"}, {7}, colours=0,
                     alternate_screen=False),
}

# The SGR parameters each colour depth understands.
_SGR_MONO = {0, 1, 4, 7}
_SGR_8 = _SGR_MONO | set(range(30, 38)) | set(range(40, 48))
_SGR_16 = _SGR_8 | set(range(90, 98))


class UnsupportedSequence(AssertionError):
    """The program sent something this terminal does not understand."""


Attr = collections.namedtuple("Attr", "fg bg bold underline reverse")
PLAIN = Attr(DEFAULT, DEFAULT, False, False, False)
Cell = collections.namedtuple("Cell", "glyph attr")
BLANK = Cell(" ", PLAIN)


def _describe(seq):
    return repr(seq.decode("latin-1"))


class Terminal:
    """The screen a terminal of a profile shows after the bytes fed to it."""

    def __init__(self, profile, rows=25, columns=80):
        self.profile = PROFILES[profile] if isinstance(profile, str) else profile
        self.rows, self.columns = rows, columns
        self.main = self._blank_grid()
        self.alternate = None  # the grid of the alternate screen while it is on
        self.grid = self.main
        self.row = self.column = 0
        self.pending_wrap = False
        self.attr = PLAIN
        self.top, self.bottom = 0, rows - 1
        self.autowrap = True
        self.cursor_visible = True
        self.private = {}   # DEC private modes last set: number -> True/False
        self.saved_cursor = None
        self.window_requests = []  # (rows, columns) asked by CSI 8 ; r ; c t
        self.sequences = []        # every control sequence, as sent
        self.bells = 0
        self._pending = b""

    def _blank_grid(self, attr=None):
        return [[Cell(" ", attr or PLAIN) for _ in range(self.columns)] for _ in range(self.rows)]

    # Feeding bytes.

    def feed(self, data):
        """Takes bytes as they come; a sequence or character cut between two
        calls is completed by the next."""
        data = self._pending + data
        self._pending = b""
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B:
                end = self._escape_end(data, i)
                if end is None:
                    self._pending = data[i:]
                    return
                self._escape(data[i:end])
                i = end
            elif b < 0x20 or b == 0x7F:
                self._control(b)
                i += 1
            else:
                length = 1 if b < 0x80 else 2 if b >= 0xC0 and b < 0xE0 else 3 if b < 0xF0 else 4
                if i + length > len(data):
                    self._pending = data[i:]
                    return
                try:
                    glyph = data[i:i + length].decode("utf-8")
                except UnicodeDecodeError:
                    raise UnsupportedSequence("%s: invalid UTF-8 %r" % (self.profile.name, data[i:i + length]))
                self._print(glyph)
                i += length

    @staticmethod
    def _escape_end(data, i):
        if i + 1 >= len(data):
            return None
        if data[i + 1] != ord("["):
            return i + 2
        j = i + 2
        while j < len(data):
            if 0x40 <= data[j] <= 0x7E:
                return j + 1
            if not 0x20 <= data[j] <= 0x3F:
                return j + 1  # malformed: reported by _escape
            j += 1
        return None

    def _unsupported(self, seq, why="not understood"):
        raise UnsupportedSequence("%s terminal: %s %s" % (self.profile.name, _describe(seq), why))

    def _control(self, b):
        self.sequences.append(bytes([b]))
        if b == 0x0D:
            self.column, self.pending_wrap = 0, False
        elif b == 0x0A:
            self._line_feed()
        elif b == 0x07:
            self.bells += 1
        elif b == 0x08:
            self.column, self.pending_wrap = max(self.column - 1, 0), False
        else:
            self._unsupported(bytes([b]), "control character")

    def _escape(self, seq):
        self.sequences.append(seq)
        if seq == b"\x1bM":
            self._reverse_index()
            return
        if seq[1:2] != b"[":
            self._unsupported(seq)
        body = seq[2:-1].decode("latin-1")
        final = chr(seq[-1])
        private = body.startswith("?")
        if private:
            body = body[1:]
        if any(c not in "0123456789;" for c in body):
            self._unsupported(seq)
        params = [int(p) if p else None for p in body.split(";")] if body else []
        if private:
            self._private(seq, final, params)
        else:
            self._csi(seq, final, params)

    def _param(self, params, index, default):
        value = params[index] if index < len(params) and params[index] is not None else default
        return value if value != 0 or default == 0 else default

    def _private(self, seq, final, params):
        if final == "c":
            if "?c" not in self.profile.csi:
                self._unsupported(seq)
            return  # the cursor's shape
        if final not in "hl" or len(params) != 1 or params[0] not in self.profile.private_modes:
            self._unsupported(seq)
        mode, on = params[0], final == "h"
        self.private[mode] = on
        if mode == 25:
            self.cursor_visible = on
        elif mode == 7:
            self.autowrap = on
            self.pending_wrap = False
        elif mode == 1049:
            self._alternate(on)

    def _csi(self, seq, final, params):
        p = self.profile
        if final == "t":
            if not p.window_ops:
                self._unsupported(seq, "(window operation)")
            if len(params) == 3 and params[0] == 8:
                self.window_requests.append((params[1], params[2]))
            elif params not in ([22, 0, 0], [23, 0, 0]):  # title stack, in xterm's smcup/rmcup
                self._unsupported(seq)
            return
        if final in "hl":
            if len(params) != 1 or params[0] not in p.modes:
                self._unsupported(seq)
            return  # CSI 34 h: the cursor's look
        if final not in p.csi:
            self._unsupported(seq)
        if final == "m":
            self._sgr(seq, params or [0])
            return
        self.pending_wrap = False
        if final == "H":
            self.row = min(self._param(params, 0, 1), self.rows) - 1
            self.column = min(self._param(params, 1, 1), self.columns) - 1
        elif final == "G":
            self.column = min(self._param(params, 0, 1), self.columns) - 1
        elif final == "C":
            self.column = min(self.column + self._param(params, 0, 1), self.columns - 1)
        elif final == "K":
            mode = self._param(params, 0, 0)
            start, end = {0: (self.column, self.columns), 1: (0, self.column + 1), 2: (0, self.columns)}[mode]
            self._erase(self.row, start, end)
        elif final == "J":
            mode = self._param(params, 0, 0)
            if mode == 0:
                self._erase(self.row, self.column, self.columns)
                rows = range(self.row + 1, self.rows)
            elif mode == 1:
                self._erase(self.row, 0, self.column + 1)
                rows = range(0, self.row)
            elif mode == 2:
                rows = range(self.rows)
            else:
                self._unsupported(seq)
            for r in rows:
                self._erase(r, 0, self.columns)
        elif final == "X":
            self._erase(self.row, self.column, min(self.column + self._param(params, 0, 1), self.columns))
        elif final == "r":
            top = self._param(params, 0, 1) - 1
            bottom = min(self._param(params, 1, self.rows), self.rows) - 1
            if top < bottom:
                self.top, self.bottom = top, bottom
                self.row = self.column = 0  # a region homes the cursor
        elif final == "S":
            self._scroll_up(self._param(params, 0, 1))
        elif final == "T":
            self._scroll_down(self._param(params, 0, 1))
        elif final in "LM":
            if self.top <= self.row <= self.bottom:
                count = self._param(params, 0, 1)
                saved_top = self.top
                self.top = self.row
                if final == "L":
                    self._scroll_down(count)
                else:
                    self._scroll_up(count)
                self.top = saved_top
                if p.insert_delete_homes_column:
                    self.column = 0

    def _sgr(self, seq, params):
        allowed = {0: _SGR_MONO, 8: _SGR_8, 16: _SGR_16}[self.profile.colours]
        fg, bg, bold, underline, reverse = self.attr
        for value in params:
            value = 0 if value is None else value
            if value not in allowed:
                self._unsupported(seq, "(SGR %d)" % value)
            if value == 0:
                fg, bg, bold, underline, reverse = PLAIN
            elif value == 1:
                bold = True
            elif value == 4:
                underline = True
            elif value == 7:
                reverse = True
            elif 30 <= value <= 37:
                fg = value - 30
            elif 40 <= value <= 47:
                bg = value - 40
            elif 90 <= value <= 97:
                fg = value - 90 + 8
        self.attr = Attr(fg, bg, bold, underline, reverse)

    # Screen operations.

    def _fill_attr(self):
        """What an erased or scrolled-in cell takes: the current background
        with bce, else the terminal's default."""
        if self.profile.bce and self.profile.colours:
            return Attr(DEFAULT, self.attr.bg, False, False, False)
        return PLAIN

    def _erase(self, row, start, end):
        fill = Cell(" ", self._fill_attr())
        for c in range(start, end):
            self.grid[row][c] = fill

    def _scroll_up(self, count):
        fill = self._fill_attr()
        for _ in range(min(count, self.bottom - self.top + 1)):
            del self.grid[self.top]
            self.grid.insert(self.bottom, [Cell(" ", fill) for _ in range(self.columns)])

    def _scroll_down(self, count):
        fill = self._fill_attr()
        for _ in range(min(count, self.bottom - self.top + 1)):
            del self.grid[self.bottom]
            self.grid.insert(self.top, [Cell(" ", fill) for _ in range(self.columns)])

    def _line_feed(self):
        self.pending_wrap = False
        if self.row == self.bottom:
            self._scroll_up(1)
        elif self.row < self.rows - 1:
            self.row += 1

    def _reverse_index(self):
        self.pending_wrap = False
        if self.row == self.top:
            self._scroll_down(1)
        elif self.row > 0:
            self.row -= 1

    def _print(self, glyph):
        if self.pending_wrap and self.autowrap:
            self.column = 0
            self._line_feed()
        self.pending_wrap = False
        self.grid[self.row][self.column] = Cell(glyph, self.attr)
        if self.column < self.columns - 1:
            self.column += 1
        elif self.autowrap:
            self.pending_wrap = True  # xenl: the wrap waits for the next glyph

    def _alternate(self, on):
        if not self.profile.alternate_screen:
            raise UnsupportedSequence("%s terminal: no alternate screen" % self.profile.name)
        if on and self.alternate is None:
            self.saved_cursor = (self.row, self.column, self.attr)
            self.alternate = self._blank_grid()
            self.grid = self.alternate
        elif not on and self.alternate is not None:
            self.alternate = None
            self.grid = self.main
            self.row, self.column, self.attr = self.saved_cursor

    def resize(self, rows, columns):
        """The window changed size: rows and columns kept from the top left,
        the region reset, as xterm does."""
        for name in ("main", "alternate"):
            grid = getattr(self, name)
            if grid is None:
                continue
            new = [[grid[r][c] if r < len(grid) and c < len(grid[0]) else BLANK for c in range(columns)]
                   for r in range(rows)]
            if self.grid is grid:
                self.grid = new
            setattr(self, name, new)
        self.rows, self.columns = rows, columns
        self.top, self.bottom = 0, rows - 1
        self.row, self.column = min(self.row, rows - 1), min(self.column, columns - 1)
        self.pending_wrap = False

    # What a reader sees.

    def shown(self, row, column, mono=None):
        """A cell as seen: (glyph, ink, paper) on a colour terminal, with a
        bold base ink shown bright where the terminal does so; on one without
        colours, or with mono, (glyph, bold, underline, reverse). A blank's
        ink is not seen, nor is its boldness."""
        glyph, attr = self.grid[row][column]
        if mono or (mono is None and self.profile.colours == 0):
            return (glyph, attr.bold and glyph != " ", attr.underline, attr.reverse)
        fg = attr.fg
        if self.profile.bold_brightens and attr.bold and fg != DEFAULT and fg < 8:
            fg += 8
        if glyph == " ":
            fg = None
        return (glyph, fg, attr.bg)

    def screen(self, mono=None):
        """Every cell as seen, row by row."""
        return [[self.shown(r, c, mono) for c in range(self.columns)] for r in range(self.rows)]

    def text(self):
        """The glyphs, one string per row, trailing blanks kept."""
        return ["".join(cell.glyph for cell in row) for row in self.grid]

    def cursor(self):
        return (self.row, self.column) if self.cursor_visible else None


def first_difference(expected, actual):
    """Where two screens of shown cells first differ, as a readable line; None
    when they are the same."""
    if len(expected) != len(actual):
        return "%d rows against %d" % (len(expected), len(actual))
    for r, (want, got) in enumerate(zip(expected, actual)):
        for c, (w, g) in enumerate(zip(want, got)):
            if w != g:
                return "row %d column %d (0-based): expected %r, got %r" % (r, c, w, g)
    return None


_CAPTURE_TOKEN = re.compile(r"\x1b\[([0-9;:]*)m|\x1b\(.|\x1b.|(.)", re.S)


def _extended_colour(values, i):
    """The colour of an SGR 38/48 at values[i]: (colour, next index)."""
    if i + 1 < len(values) and values[i + 1] == 5 and i + 2 < len(values):
        return values[i + 2], i + 3
    if i + 1 < len(values) and values[i + 1] == 2 and i + 4 < len(values):
        return tuple(values[i + 2:i + 5]), i + 5
    return None, len(values)


def _joins_previous(c, row):
    """Whether a code point belongs to the glyph before it: a combining mark,
    a joiner or a variation selector, or what follows a joiner."""
    if not row:
        return False
    before = row[-2][0] if row[-1][0] == "" and len(row) > 1 else row[-1][0]
    return (unicodedata.combining(c) != 0 or unicodedata.category(c) in ("Mn", "Me")
            or c in "\u200d\ufe0e\ufe0f" or before.endswith("\u200d"))


def parse_capture(text, columns, rows, wide=False):
    """The cells of a tmux capture-pane -e: rows of (glyph, ink, paper), the
    colours as SGR numbers name them (0-15, 256-colour indices or RGB) or
    DEFAULT. A row's colours carry on to the next, as tmux writes them.
    With wide, a glyph is a whole character (a letter with its marks) and
    a wide one (East Asian wide or fullwidth) takes two cells, the second
    with the glyph ""."""
    fg = bg = DEFAULT
    grid = []
    for line in text.split("\n")[:rows]:
        row = []
        for match in _CAPTURE_TOKEN.finditer(line):
            params, glyph = match.group(1), match.group(2)
            if glyph is not None and wide and _joins_previous(glyph, row):
                cover = row[-1][0] == "" and len(row) > 1
                at = -2 if cover else -1
                row[at] = (row[at][0] + glyph,) + row[at][1:]
                continue
            if glyph is not None:
                row.append((glyph, fg, bg))
                if wide and unicodedata.east_asian_width(glyph) in "WF":
                    row.append(("", fg, bg))
                continue
            if params is None:
                continue  # a character set or other non-colour escape
            values = [int(v) if v else 0 for v in re.split("[;:]", params)] if params else [0]
            i = 0
            while i < len(values):
                v = values[i]
                if v == 0:
                    fg = bg = DEFAULT
                elif 30 <= v <= 37:
                    fg = v - 30
                elif 90 <= v <= 97:
                    fg = v - 90 + 8
                elif v == 39:
                    fg = DEFAULT
                elif 40 <= v <= 47:
                    bg = v - 40
                elif 100 <= v <= 107:
                    bg = v - 100 + 8
                elif v == 49:
                    bg = DEFAULT
                elif v in (38, 48):
                    colour, i = _extended_colour(values, i)
                    if v == 38:
                        fg = colour
                    else:
                        bg = colour
                    continue
                i += 1
        row += [(" ", fg, bg)] * (columns - len(row))
        grid.append(row[:columns])
    while len(grid) < rows:
        grid.append([(" ", DEFAULT, DEFAULT)] * columns)
    return grid
