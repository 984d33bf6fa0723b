// The page's script. The viewer itself is the WebAssembly module above:
// it lays the document out, scrolls it and prints it. This script only
// draws the cells the module hands over, passes the reader's keys in,
// sounds its tones and opens the print dialogue; and since a browser
// cannot block, it suspends the module while it waits for a key and
// resumes it with the key (the module is built to be unwound and rewound).
"use strict";
(() => {
  const COLUMNS = 80;
  const ROWS = 25;
  const SUSPENSION_HEADER = 8;

  const PC_KEYS = {
    ArrowUp: 0x4800, ArrowDown: 0x5000, PageUp: 0x4900, PageDown: 0x5100,
    Home: 0x4700, End: 0x4f00, Escape: 0x011b, Enter: 0x1c0d,
    Backspace: 0x0e08, Tab: 0x0f09,
  };
  const CTRL_KEYS = { PageUp: 0x8400, PageDown: 0x7600 };
  const ALT_P = 0x1900;
  // The words of the key line and the keys they name.
  const KEY_WORDS = {
    "\u2191": 0x4800, "\u2193": 0x5000, PgUp: 0x4900, PgDn: 0x5100, Home: 0x4700,
    End: 0x4f00, "Alt-P": ALT_P, prints: ALT_P, ESC: 0x011b, exits: 0x011b,
  };

  const screen = document.getElementById("screen");
  const passwordForm = document.getElementById("password");
  const passwordInput = document.getElementById("password-input");
  const passwordMessage = document.getElementById("password-message");
  const message = document.getElementById("message");
  const printout = document.getElementById("printout");
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();

  // ---- the document, as the page carries it: base64, decoded piece by
  // piece. The browser keeps a long text in many pieces; they are looked up
  // where they lie, never joined, so even a document of 100 MB opens at once.
  const page = { parts: [], starts: [], length: 0, size: 0 };
  function loadDocument() {
    const element = document.getElementById("vellorin-document");
    if (element) {
      for (const node of element.childNodes) {
        page.parts.push(node.data);
        page.starts.push(page.length);
        page.length += node.data.length;
      }
    }
    const end = encoded(Math.max(0, page.length - 2), page.length);
    const padding = end.endsWith("==") ? 2 : end.endsWith("=") ? 1 : 0;
    page.size = page.length / 4 * 3 - padding;
  }
  // The base64 characters from one place to another.
  function encoded(from, to) {
    let low = 0, high = page.parts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (page.starts[middle] <= from) low = middle; else high = middle - 1;
    }
    let text = "";
    for (let i = low; i < page.parts.length && page.starts[i] < to; ++i) {
      text += page.parts[i].substring(Math.max(0, from - page.starts[i]), to - page.starts[i]);
    }
    return text;
  }
  function documentBytes(position, count, target) {
    const first = Math.floor(position / 3);
    const last = Math.ceil((position + count) / 3);
    const binary = atob(encoded(first * 4, last * 4));
    const skip = position - first * 3;
    for (let i = 0; i < count; ++i) target[i] = binary.charCodeAt(skip + i);
  }

  // ---- the screen: 80x25 cells painted on a canvas, cell by cell, and over
  // it the same characters as text, one line a row, transparent: what a
  // reader selects and copies and a screen reader reads. A cell holds a code
  // point; COVERED, when the character to its left is wide and shows over
  // it too; or a cluster of several code points, by its number.
  const COVERED = 0x110000;
  const FIRST_CLUSTER = 0x110001;
  const clusters = [];
  // Numbers given a new cluster since the screen was last drawn: the cells
  // that carry them are drawn again even where their values stayed.
  const renamed = new Set();
  function cellText(value) {
    const code = value & 0x1fffff;
    if (code === 0) return " ";
    if (code === COVERED) return "";
    if (code > COVERED) return clusters[code - FIRST_CLUSTER] || "\ufffd";
    return String.fromCodePoint(code);
  }
  const isCovered = (value) => (value & 0x1fffff) === COVERED;
  // The first cell of the character a cell is part of, and how many cells
  // that character takes.
  function leader(index, cells) {
    const rowStart = index - index % COLUMNS;
    while (index > rowStart && isCovered(cells[index])) --index;
    return index;
  }
  function span(index, cells) {
    const rowEnd = index - index % COLUMNS + COLUMNS;
    let width = 1;
    while (index + width < rowEnd && isCovered(cells[index + width])) ++width;
    return width;
  }
  const PALETTE = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"];
  const FONT = '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", "Courier New", monospace';
  const canvas = document.createElement("canvas");
  const paint = canvas.getContext("2d", { alpha: false });
  const textLayer = document.createElement("div");
  const rowLines = [];
  const INVALID = 0xffffffff;
  let drawn = new Uint32Array(COLUMNS * ROWS).fill(INVALID);
  let shown = new Uint32Array(COLUMNS * ROWS).fill(0x20 | 0x07 << 24);
  // A cell's size in device pixels. Cells start and end on whole pixels,
  // so that every edge is sharp; on a small screen some are a pixel wider.
  let cellWidth = 9, cellHeight = 16, blinkOff = false;
  const left = (column) => Math.round(column * cellWidth), top = (row) => Math.round(row * cellHeight);

  function buildScreen() {
    canvas.setAttribute("aria-hidden", "true");
    textLayer.className = "text";
    for (let row = 0; row < ROWS; ++row) {
      const line = document.createElement("div");
      line.className = "row";
      line.dataset.row = row + 1;
      line.appendChild(document.createTextNode(" ".repeat(COLUMNS)));
      rowLines.push(line);
      textLayer.appendChild(line);
    }
    screen.append(canvas, textLayer);
    fitScreen();
    window.addEventListener("resize", fitScreen);
    // Blinking cells blink as a PC's do, about twice a second.
    setInterval(() => {
      blinkOff = !blinkOff;
      for (let i = 0; i < shown.length; ++i) if (shown[i] & 0x80000000) paintCell(i, shown);
    }, 533);
  }

  // The largest screen of cells 9 by 16 the window holds.
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    cellWidth = Math.max(1, Math.min(window.innerWidth / COLUMNS, window.innerHeight / ROWS * 9 / 16) * ratio);
    cellHeight = cellWidth * 16 / 9;
    canvas.width = left(COLUMNS);
    canvas.height = top(ROWS);
    const width = canvas.width / ratio, height = canvas.height / ratio;
    screen.style.width = canvas.style.width = textLayer.style.width = width + "px";
    screen.style.height = canvas.style.height = textLayer.style.height = height + "px";
    // The text over the cells: a font whose characters are a cell wide.
    const fontSize = height / ROWS * 0.8;
    paint.font = fontSize + "px " + FONT;
    const advance = paint.measureText("M").width;
    textLayer.style.font = fontSize + "px/" + (height / ROWS) + "px " + FONT;
    textLayer.style.letterSpacing = (width / COLUMNS - advance) + "px";
    textLayer.style.setProperty("--cell", width / COLUMNS + "px");
    paint.font = Math.round(cellHeight * 0.8) + "px " + FONT;
    paint.textAlign = "center";
    paint.textBaseline = "middle";
    for (let i = 0; i < shown.length; ++i) paintCell(i, shown);
  }

  // Paints the character a cell is part of, over all its cells: each with
  // its own paper, the glyph in the first one's ink, never half of it.
  function paintCell(index, cells) {
    const first = leader(index, cells), width = span(first, cells);
    const value = cells[first], codePoint = value & 0x1fffff;
    const attribute = value >>> 24;
    const column = first % COLUMNS, row = Math.floor(first / COLUMNS);
    const x = left(column), y = top(row), w = left(column + width) - x, h = top(row + 1) - y;
    for (let c = 0; c < width; ++c) {
      paint.fillStyle = PALETTE[(cells[first + c] >>> 28) & 7];
      paint.fillRect(left(column + c), y, left(column + c + 1) - left(column + c), h);
    }
    if (codePoint === 0x20 || codePoint === 0 || ((attribute & 0x80) && blinkOff)) return;
    paint.fillStyle = PALETTE[attribute & 15];
    if (codePoint < COVERED && paintBox(codePoint, x, y, w, h)) return;
    const text = cellText(value);
    if (width === 1 && codePoint < 0x2e80) {
      paint.fillText(text, x + w / 2, y + h / 2, w);
      return;
    }
    // Whatever a font does with a wide character or a cluster, it stays in
    // its cells.
    paint.save();
    paint.beginPath();
    paint.rect(x, y, w, h);
    paint.clip();
    paint.fillText(text, x + w / 2, y + h / 2, w);
    paint.restore();
  }

  function changedCell(i, now) {
    if (now[i] !== drawn[i]) return true;
    const code = now[i] & 0x1fffff;
    return code > COVERED && renamed.has(code - FIRST_CLUSTER);
  }

  function present(cellsPointer) {
    const now = new Uint32Array(run.memory.buffer, cellsPointer, COLUMNS * ROWS);
    const dirty = new Uint8Array(COLUMNS);
    for (let row = 0; row < ROWS; ++row) {
      const start = row * COLUMNS;
      let changed = false;
      for (let i = start; i < start + COLUMNS; ++i) {
        if (!changedCell(i, now)) continue;
        changed = true;
        dirty[i - start] = 1;
        // A wide character that was or is beside it is drawn again whole.
        if (i > start && (isCovered(now[i]) || isCovered(drawn[i]))) dirty[i - start - 1] = 1;
        if (i + 1 < start + COLUMNS && (isCovered(now[i + 1]) || isCovered(drawn[i + 1]))) dirty[i - start + 1] = 1;
      }
      if (!changed) continue;
      let painted = -1;
      for (let column = 0; column < COLUMNS; ++column) {
        if (!dirty[column] || leader(start + column, now) === painted) continue;
        painted = leader(start + column, now);
        paintCell(painted, now);
      }
      dirty.fill(0);
      showRowText(row, now);
    }
    renamed.clear();
    drawn = now.slice();
    shown = drawn;
    screen.hidden = false;
    // For whoever measures the page: each screen drawn, after its key.
    performance.mark("vellorin-present");
  }

  // A row's characters as text, and its colours (two hexadecimal digits a
  // cell, the PC attribute) for whoever reads the page without its pixels.
  // A wide character or a cluster is there once, in a box as wide as its
  // cells, so that the text lies over the cells that show it.
  function showRowText(row, cells) {
    const nodes = [];
    let text = "", colours = "";
    for (let i = row * COLUMNS; i < (row + 1) * COLUMNS; ++i) {
      colours += (cells[i] >>> 24).toString(16).padStart(2, "0");
      const code = cells[i] & 0x1fffff;
      if (code === COVERED) continue;
      const width = span(i, cells);
      if (width === 1 && code < COVERED) {
        text += code === 0 ? " " : String.fromCodePoint(code);
        continue;
      }
      if (text) nodes.push(text);
      text = "";
      const box = document.createElement("span");
      box.className = "cell";
      box.dataset.cells = width;
      box.style.width = "calc(var(--cell) * " + width + ")";
      box.textContent = cellText(cells[i]);
      nodes.push(box);
    }
    const line = rowLines[row];
    if (nodes.length === 0 && line.childNodes.length === 1) {
      line.firstChild.nodeValue = text;
    } else {
      if (text) nodes.push(text);
      line.replaceChildren(...nodes);
    }
    line.dataset.colours = colours;
  }

  function showLine(text, row) {
    const cells = new Uint32Array(COLUMNS).fill(0x20 | 0x07 << 24);
    Array.from(text).slice(0, COLUMNS).forEach((c, column) => { cells[column] = (c.codePointAt(0) | 0x07 << 24) >>> 0; });
    shown = shown.slice();
    shown.set(cells, (row - 1) * COLUMNS);
    for (let column = 0; column < COLUMNS; ++column) paintCell((row - 1) * COLUMNS + column, shown);
    showRowText(row - 1, shown);
  }

  // The cell under a point of the page: [row, column], 0-based, or null.
  function cellAt(clientX, clientY) {
    const box = screen.getBoundingClientRect();
    const column = Math.floor((clientX - box.left) / box.width * COLUMNS);
    const row = Math.floor((clientY - box.top) / box.height * ROWS);
    return row >= 0 && row < ROWS && column >= 0 && column < COLUMNS ? [row, column] : null;
  }

  // ---- box drawing: lines painted edge to edge, so frames join without gaps
  // Each arm of a box character (up, right, down, left) is 0, 1 single or
  // 2 double.
  const BOX_ARMS = {
    0x2500: "0101", 0x2502: "1010", 0x250c: "0110", 0x2510: "0011", 0x2514: "1100", 0x2518: "1001",
    0x251c: "1110", 0x2524: "1011", 0x252c: "0111", 0x2534: "1101", 0x253c: "1111",
    0x2550: "0202", 0x2551: "2020", 0x2552: "0210", 0x2553: "0120", 0x2554: "0220", 0x2555: "0012",
    0x2556: "0021", 0x2557: "0022", 0x2558: "1200", 0x2559: "2100", 0x255a: "2200", 0x255b: "1002",
    0x255c: "2001", 0x255d: "2002", 0x255e: "1210", 0x255f: "2120", 0x2560: "2220", 0x2561: "1012",
    0x2562: "2021", 0x2563: "2022", 0x2564: "0212", 0x2565: "0121", 0x2566: "0222", 0x2567: "1202",
    0x2568: "2101", 0x2569: "2202", 0x256a: "1212", 0x256b: "2121", 0x256c: "2222",
  };
  // Blocks as [left, top, width, height] in fractions of the cell; shades as
  // how much of the ink covers the paper.
  const BLOCKS = {
    0x2588: [0, 0, 1, 1], 0x2584: [0, 0.5, 1, 0.5], 0x2580: [0, 0, 1, 0.5],
    0x258c: [0, 0, 0.5, 1], 0x2590: [0.5, 0, 0.5, 1],
  };
  const SHADES = { 0x2591: 0.25, 0x2592: 0.5, 0x2593: 0.75 };
  const boxCache = new Map();

  // The lines of a box character as [along, at, from, to]: a line along x
  // ("h") or y ("v") at the fraction at across it, from one fraction to the
  // other. The two lines of a double line stand either side of the middle,
  // as far apart across a vertical line as across a horizontal one.
  const SPREAD = { x: 0.2, y: 0.2 * 9 / 16 };
  function boxLines(arms) {
    const [up, right, down, left] = [...arms].map(Number);
    const lines = [];
    // One arm from the edge towards the middle. before and after are the
    // arms across it on either side, whose lines it must meet.
    function arm(weight, along, sign, before, after) {
      if (weight === 0) return;
      const axis = along === "h" ? "x" : "y", cross = along === "h" ? "y" : "x";
      const at = (side, which) => 0.5 + side * SPREAD[which];
      const across = Math.max(before, after);
      const edge = sign < 0 ? 0 : 1;
      // The line across on this arm's side (near) and on the other (far).
      const near = at(sign, axis), far = at(-sign, axis);
      if (weight === 1) {
        const through = before > 0 && after > 0;
        lines.push([along, 0.5, edge, across === 2 ? (through ? near : far) : 0.5]);
        return;
      }
      for (const [side, neighbour] of [[-1, before], [1, after]]) {
        const stop = across === 2 ? (neighbour > 0 ? near : far) : 0.5;
        lines.push([along, at(side, cross), edge, stop]);
      }
    }
    arm(left, "h", -1, up, down);
    arm(right, "h", 1, up, down);
    arm(up, "v", -1, left, right);
    arm(down, "v", 1, left, right);
    return lines;
  }

  // Paints a box, block or shade character; false for any other.
  function paintBox(codePoint, x, y, cellW, cellH) {
    if (BLOCKS[codePoint]) {
      const [from, down, across, high] = BLOCKS[codePoint];
      paint.fillRect(x + Math.round(from * cellW), y + Math.round(down * cellH), Math.round(across * cellW),
        Math.round(high * cellH));
      return true;
    }
    if (SHADES[codePoint]) {
      paint.globalAlpha = SHADES[codePoint];
      paint.fillRect(x, y, cellW, cellH);
      paint.globalAlpha = 1;
      return true;
    }
    if (!BOX_ARMS[codePoint]) return false;
    if (!boxCache.has(codePoint)) boxCache.set(codePoint, boxLines(BOX_ARMS[codePoint]));
    // Whole pixels, a line at least one wide, each reaching half a line
    // beyond its ends so that arms meet.
    const width = Math.max(1, Math.round(cellW / 8));
    const px = (fraction) => Math.round(fraction * cellW), py = (fraction) => Math.round(fraction * cellH);
    const half = Math.floor(width / 2);
    for (const [along, at, from, to] of boxCache.get(codePoint)) {
      const start = Math.min(from, to), end = Math.max(from, to);
      if (along === "h") {
        const from = px(start) - (start > 0 ? half : 0), to = px(end) + (end < 1 ? width - half : 0);
        paint.fillRect(x + from, y + py(at) - half, to - from, width);
      } else {
        const from = py(start) - (start > 0 ? half : 0), to = py(end) + (end < 1 ? width - half : 0);
        paint.fillRect(x + px(at) - half, y + from, width, to - from);
      }
    }
    return true;
  }

  // ---- keys: a queue the module reads, and the reader's ways of filling it
  const keys = [];
  let keyWaiter = null;
  function giveKey(word) {
    if (!run.live) return;
    performance.mark("vellorin-key");
    if (keyWaiter) {
      const resolve = keyWaiter;
      keyWaiter = null;
      resolve(word);
    } else {
      keys.push(word);
    }
  }
  function keyWord(event) {
    if (event.altKey && event.code === "KeyP") return ALT_P;
    if (event.ctrlKey && CTRL_KEYS[event.key]) return CTRL_KEYS[event.key];
    if (PC_KEYS[event.key] !== undefined) return PC_KEYS[event.key];
    if (event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey) {
      const code = event.key.charCodeAt(0);
      if (code < 128) return code;
    }
    return null;
  }
  document.addEventListener("keydown", (event) => {
    if (!passwordForm.hidden) return;
    if (!run.live) {
      if (run.closed && event.key === "Enter") start(null);
      return;
    }
    const word = keyWord(event);
    if (word === null) return;
    event.preventDefault();
    giveKey(word);
  });
  // The wheel and a swipe scroll by rows, as Up and Down do.
  let wheelRest = 0;
  screen.addEventListener("wheel", (event) => {
    if (!run.live) return;
    event.preventDefault();
    const rowHeight = screen.getBoundingClientRect().height / ROWS;
    wheelRest += event.deltaMode === 1 ? event.deltaY * rowHeight : event.deltaY;
    while (Math.abs(wheelRest) >= rowHeight) {
      giveKey(wheelRest > 0 ? PC_KEYS.ArrowDown : PC_KEYS.ArrowUp);
      wheelRest -= Math.sign(wheelRest) * rowHeight;
    }
  }, { passive: false });
  let touchY = null;
  screen.addEventListener("touchstart", (event) => {
    if (event.touches.length === 1) touchY = event.touches[0].clientY;
  }, { passive: true });
  screen.addEventListener("touchmove", (event) => {
    if (touchY === null || !run.live) return;
    event.preventDefault();
    const rowHeight = screen.getBoundingClientRect().height / ROWS;
    const y = event.touches[0].clientY;
    while (Math.abs(y - touchY) >= rowHeight) {
      // A finger moving up pulls the text up: the next rows come into view.
      const down = y < touchY;
      giveKey(down ? PC_KEYS.ArrowDown : PC_KEYS.ArrowUp);
      touchY += down ? -rowHeight : rowHeight;
    }
  }, { passive: false });
  screen.addEventListener("touchend", () => { touchY = null; });
  // A word of the key line does what it names.
  screen.addEventListener("click", (event) => {
    if (run.closed) {
      start(null);
      return;
    }
    if (!run.live || window.getSelection().toString() !== "") return;
    const cell = cellAt(event.clientX, event.clientY);
    if (!cell || cell[0] + 1 !== run.keyLineRow) return;
    const [row, at] = cell;
    const glyph = (column) => cellText(shown[row * COLUMNS + column]);
    const blank = (column) => glyph(column).trim() === "" && !isCovered(shown[row * COLUMNS + column]);
    if (blank(at)) return;
    let first = at, last = at;
    while (first > 0 && !blank(first - 1)) --first;
    while (last < COLUMNS - 1 && !blank(last + 1)) ++last;
    let word = "";
    for (let column = first; column <= last; ++column) word += glyph(column);
    word = word.replace(/[;.,:]+$/, "");
    if (KEY_WORDS[word] !== undefined) giveKey(KEY_WORDS[word]);
  });

  // ---- tones and pauses
  let audio = null, oscillator = null;
  function tone(hertz) {
    if (oscillator) {
      oscillator.stop();
      oscillator = null;
    }
    if (hertz <= 0) return;
    try {
      audio = audio || new AudioContext();
      oscillator = audio.createOscillator();
      oscillator.type = "square";
      oscillator.frequency.value = hertz;
      const gain = audio.createGain();
      gain.gain.value = 0.05;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
    } catch (error) {
      oscillator = null;  // a page without sound stays silent
    }
  }

  // ---- printing: the printout's pages, laid out for the print dialogue
  let printed = "", printTitle = "";
  function printEnd() {
    printout.textContent = "";
    const pages = printed.replace(/\r\n/g, "\n").split("\f");
    if (pages.length > 1 && pages[pages.length - 1] === "") pages.pop();
    for (const text of pages) {
      const sheet = document.createElement("pre");
      sheet.className = "sheet";
      sheet.textContent = text.endsWith("\n") ? text.slice(0, -1) : text;
      printout.appendChild(sheet);
    }
    document.body.classList.add("printing");
    const title = document.title;
    document.title = printTitle || title;
    return new Promise((resolve) => {
      // The dialogue opens once the module is suspended; whether the reader
      // prints or cancels, the showing goes on when it closes.
      setTimeout(() => {
        try {
          window.print();
        } finally {
          document.title = title;
          resolve(0);
        }
      }, 0);
    });
  }

  // ---- running the module: one instance per showing, as a program per run
  const run = { live: false, closed: false, memory: null, keyLineRow: 0 };
  let module = null;

  function text(exports, which) {
    const pointer = exports.text(which);
    const bytes = new Uint8Array(exports.memory.buffer, pointer);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  }

  async function instantiate(state) {
    const files = new Map();
    let nextFile = 3;
    let exports = null, suspension = 0, pending = null, resumed = 0;
    const bytes = (pointer, length) => new Uint8Array(exports.memory.buffer, pointer, length);
    // An import that may have to wait: the first call unwinds the module
    // and the page waits; the call made while rewinding gets the answer.
    const suspending = (body) => (...args) => {
      if (exports.asyncify_get_state() === 2) {
        exports.asyncify_stop_rewind();
        return resumed;
      }
      const answer = body(...args);
      if (!(answer instanceof Promise)) return answer;
      const header = new Int32Array(exports.memory.buffer, suspension, 2);
      header[0] = suspension + SUSPENSION_HEADER;
      header[1] = suspension + exports.suspension_size();
      exports.asyncify_start_unwind(suspension);
      pending = answer;
      return 0;
    };
    const imports = {
      present: (pointer) => present(pointer),
      cluster: (number, pointer, length) => {
        clusters[number] = decoder.decode(bytes(pointer, length));
        renamed.add(number);
      },
      wait_key: suspending(() => keys.length ? keys.shift() : new Promise((resolve) => { keyWaiter = resolve; })),
      poll_key: () => keys.length ? keys.shift() : -1,
      tone: (hertz) => tone(hertz),
      pause: suspending((ms) => new Promise((resolve) => setTimeout(resolve, ms, 0))),
      shell_text: (pointer, length) => { state.shellText += decoder.decode(bytes(pointer, length)); },
      end: (code, pointer, length) => {
        state.ended = true;
        state.code = code;
        state.shellText += decoder.decode(bytes(pointer, length));
      },
      document_open: () => {
        if (page.length === 0) return -1;
        files.set(nextFile, 0);
        return nextFile++;
      },
      document_size: () => page.size,
      document_seek: (fd, position) => { files.set(fd, position); },
      document_read: (fd, pointer, count) => {
        const position = files.get(fd);
        const n = Math.max(0, Math.min(count, page.size - position));
        documentBytes(position, n, bytes(pointer, n));
        files.set(fd, position + n);
        return n;
      },
      document_close: (fd) => { files.delete(fd); },
      print_begin: (pointer, length) => {
        printed = "";
        printTitle = decoder.decode(bytes(pointer, length));
      },
      print_text: (pointer, length) => { printed += decoder.decode(bytes(pointer, length)); },
      print_end: suspending(printEnd),
    };
    // The C library's few calls into a system (its standard streams, which
    // the viewer never uses in a page) are refused as unsupported.
    const system = {};
    for (const wanted of WebAssembly.Module.imports(module)) {
      if (wanted.module === "wasi_snapshot_preview1") system[wanted.name] = () => 52;
    }
    const { exports: e } = await WebAssembly.instantiate(module, { page: imports, wasi_snapshot_preview1: system });
    exports = e;
    // The module's static objects are made first, as a program's are.
    exports._initialize();
    suspension = exports.suspension();
    // Calls an export to its end or its next wait; resolves when the run is over.
    const drive = async (call) => {
      try {
        call();
        while (exports.asyncify_get_state() === 1) {
          exports.asyncify_stop_unwind();
          resumed = await pending;
          exports.asyncify_start_rewind(suspension);
          call();
        }
      } catch (error) {
        if (!state.ended) throw error;
      }
    };
    return { exports, drive };
  }

  async function start(password) {
    keys.length = 0;
    keyWaiter = null;
    message.hidden = true;
    passwordForm.hidden = true;
    run.closed = false;
    const state = { ended: false, code: 0, shellText: "" };
    const { exports, drive } = await instantiate(state);
    run.memory = exports.memory;
    document.title = decodeURIComponent(location.pathname.split("/").pop() || "") || document.title;
    if (password === null && exports.protected()) {
      askPassword(exports, false);
      return;
    }
    const name = decodeURIComponent(location.pathname.split("/").pop() || "document");
    const argument = encoder.encode(name + "\0" + (password || "") + "\0");
    new Uint8Array(exports.memory.buffer, exports.arguments(), exports.arguments_size())
      .set(argument.subarray(0, exports.arguments_size() - 1));
    run.live = true;
    drawn.fill(INVALID);
    const shown = drive(() => exports.run(password === null ? 0 : 1));
    run.keyLineRow = exports.key_line_row();
    await shown;
    run.live = false;
    tone(0);
    ended(exports, state, password);
  }

  // What follows a run: the password asked for again, a message, or the
  // cleared screen with the way back.
  function ended(exports, state, password) {
    const shownAnything = drawn[0] !== INVALID;
    if (!shownAnything) {
      if (password !== null) {
        askPassword(exports, true);
      } else {
        screen.hidden = true;
        message.textContent = state.shellText.trim() || "The document could not be shown.";
        message.hidden = false;
      }
      return;
    }
    document.body.classList.remove("printing");
    if (state.shellText.trim() !== "") {
      showLine(state.shellText.trim(), 1);
    } else {
      showLine(text(exports, 4), 1);
    }
    run.closed = true;
  }

  function askPassword(exports, wrong) {
    screen.hidden = true;
    passwordMessage.textContent = text(exports, wrong ? 1 : 0);
    document.getElementById("password-label").textContent = text(exports, 2);
    document.getElementById("password-button").textContent = text(exports, 3);
    passwordForm.hidden = false;
    passwordInput.value = "";
    passwordInput.focus();
  }
  passwordForm.addEventListener("submit", (event) => {
    event.preventDefault();
    start(passwordInput.value);
  });

  function fail(error) {
    screen.hidden = true;
    message.textContent = "This browser cannot show the document: " + error;
    message.hidden = false;
  }

  // The module stands before this script and is compiled at once, while
  // the browser still reads the document after it.
  async function compileModule() {
    const binary = atob(document.getElementById("vellorin-viewer").textContent);
    const wasm = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) wasm[i] = binary.charCodeAt(i);
    return WebAssembly.compile(wasm);
  }
  const compiling = compileModule();

  async function begin() {
    buildScreen();
    loadDocument();
    module = await compiling;
    await start(null);
  }
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", () => begin().catch(fail));
  } else {
    begin().catch(fail);
  }
})();
