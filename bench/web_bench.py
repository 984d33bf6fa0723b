"""Speed and size of a document as a web page, in headless Chromium.

    python3 bench/web_bench.py build                    # a 1 MiB document
    python3 bench/web_bench.py build --size 104857600   # 100 MiB

Packs a document of the given size with vellorin-pack --arch web, opens it
from file:// several times and reports the viewer part's size (and the
module's inside it), the time from the start of navigation to the first
screen the module draws (its first "vellorin-present" mark), the longest task the page ran while
opening (what a reader feels as a frozen page), and per kind of key the
median time from the key to the module's screen handed over and drawn into
the page's cells, and to the page laid out again with it."""
import argparse
import base64
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# Records every long task and the paints, from before the page's own script.
OBSERVE = """
window.__longest = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) window.__longest = Math.max(window.__longest, entry.duration);
}).observe({type: 'longtask', buffered: true});
"""

# Presses a key through the page's own handler n times; per press, the time
# to the module's screen in the cells and to the page's layout with it.
PRESS = """
const [keys, count, done] = arguments;
const presents = () => performance.getEntriesByName('vellorin-present').length;
const drawn = [], laid = [];
(async () => {
  for (let i = 0; i < count; ++i) {
    const before = presents();
    const start = performance.now();
    const key = keys[i % keys.length];
    document.dispatchEvent(new KeyboardEvent('keydown', {key: key, bubbles: true, cancelable: true}));
    for (let spin = 0; presents() === before && spin < 100000; ++spin) await Promise.resolve();
    drawn.push(performance.now() - start);
    void document.getElementById('screen').offsetHeight;  // style and layout now
    laid.push(performance.now() - start);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  done([drawn, laid]);
})();
"""


def document(size):
    """Prose whose every page differs: numbered paragraphs of varying length."""
    words = b"ordinary prose with words of every length so that the layout has to think about where rows end".split()
    out = bytearray()
    number = 0
    while len(out) < size:
        number += 1
        count = 8 + number * 7 % 41
        body = b" ".join(words[(number + i) % len(words)] for i in range(count))
        out += b"Paragraph %d: %s.\r\n" % (number, body)
    return bytes(out[:size - 2]) + b"\r\n"


def browser():
    options = webdriver.ChromeOptions()
    for argument in ["--headless=new", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1280,800"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.set_script_timeout(600)
    driver.set_page_load_timeout(600)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": OBSERVE})
    return driver


def open_page(driver, page):
    driver.get("file://" + page)
    driver.execute_async_script("""
        const done = arguments[0];
        const wait = () => performance.getEntriesByName('vellorin-present').length ? done() : setTimeout(wait, 5);
        wait();""")
    return driver.execute_script("""
        const present = performance.getEntriesByName('vellorin-present')[0].startTime;
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        return [present, paint ? paint.startTime : null, window.__longest];""")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--size", type=int, default=1 << 20)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--presses", type=int, default=50)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vellorin-web-bench-")
    try:
        text = os.path.join(work, "doc.txt")
        with open(text, "wb") as f:
            f.write(document(args.size))
        subprocess.run([os.path.join(args.build, "vellorin-pack"), "--arch", "web", "--raw", text],
                       check=True, cwd=work)
        page = os.path.join(work, "doc.html")
        viewer = os.path.join(args.build, "viewers", "web", "vellorin.html")
        module = os.path.join(args.build, "web-viewer-build", "vellorin.wasm")
        print("viewer part: %d bytes (%.1f KiB); module %d bytes, %d as base64; page %d bytes" % (
            os.path.getsize(viewer), os.path.getsize(viewer) / 1024, os.path.getsize(module),
            len(base64.b64encode(open(module, "rb").read())), os.path.getsize(page)))
        driver = browser()
        try:
            opened = [open_page(driver, page) for _ in range(args.runs)]
            # The browser reports only tasks over 50 ms: 0 means none was.
            print("document %d bytes, %d runs: first screen %.1f ms (median, fastest %.1f ms), "
                  "longest task %.0f ms (0: none over 50 ms)" % (
                      args.size, args.runs, statistics.median(o[0] for o in opened), min(o[0] for o in opened),
                      max(o[2] for o in opened)))
            # Each key where it moves the view: no beep's pause is measured.
            for name, keys in [("line down", ["ArrowDown"]), ("page down", ["PageDown"]), ("line up", ["ArrowUp"]),
                               ("page up", ["PageUp"]), ("end, home", ["End", "Home"])]:
                drawn, laid = driver.execute_async_script(PRESS, keys, args.presses)
                print("%-10s key to cells %.2f ms, to layout %.2f ms (medians of %d; slowest %.2f ms)" % (
                    name, statistics.median(drawn), statistics.median(laid), len(drawn), max(laid)))
        finally:
            driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
