"""Alt-P on real print queues: a private CUPS scheduler, started here with a
configuration of its own in a temporary folder and reached only through its
Unix socket, prints through CUPS's own text filter to PDF files.

A printout must reach the queue as the UTF-8 form of what a printer on a port
gets, byte for byte, named after the file, and come out on as many pages as
it has; a queue that is missing or takes no jobs must end the document with
the runtime error and lp's own message, and leave the file as it was; a
printout cancelled with Esc, stopped with Ctrl-C, ended by a signal or failed
must leave no job at all in the queue.

The machine's own scheduler is never touched: every client is pointed at the
private socket (CUPS_SERVER) and the private configuration (CUPS_SERVERROOT,
HOME), and the scheduler started here is stopped at the end, even when a test
fails."""
import atexit
import ctypes
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import sdfile
from sdfile import read
from printing_e2e import utf8_form

GENERIC_PDF_DRIVER = "Generic PDF Printer"
DEFAULT_QUEUE = "vellorin-pdf"
SECOND_QUEUE = "vellorin-second"
CLOSED_QUEUE = "vellorin-closed"

# The issue's own example: accented letters, box drawing and a symbol, 130
# paragraphs that are 3 pages of 50 lines.
WORDS = "Café naïve über señor ┌─┐ ½ ╔═╗ ░▒▓ αßΣ"
PARAGRAPHS = ["%3d %s" % (i, WORDS) for i in range(1, 131)]
FIRST = PARAGRAPHS[0]
NAME = "Menü Café notes"  # the file's name, and so the job's title


def find_program(name):
    """A program of CUPS, which puts some of them under sbin."""
    return shutil.which(name) or shutil.which(name, path="/usr/sbin:/sbin:/usr/local/sbin")


def code_page_printout(paragraphs):
    """What a printer on a port gets for paragraphs that each fit one print
    line: pages of a 5-line margin and 50 indented lines, each ended by a
    form feed, the last closed by the empty line at the end of the text."""
    lines = [p.encode("cp437") for p in paragraphs] + [b""]
    assert all(len(l) <= 70 for l in lines)
    pages = [lines[i:i + 50] for i in range(0, len(lines), 50)]
    return b"".join(b"\r\n" * 5 + b"".join(b"     " + l + b"\r\n" for l in page) + b"\f"
                    for page in pages), len(pages)


def stop_with_parent():
    """In the child before it runs the scheduler: SIGTERM when this test's
    process ends, however it ends."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM, 0, 0, 0)


def pdf_info(path):
    out = subprocess.run(["pdfinfo", path], check=True, capture_output=True, text=True).stdout
    return {k.strip(): v.strip() for k, v in (l.split(":", 1) for l in out.splitlines() if ":" in l)}


class PrivateCups:
    """A scheduler of its own in a temporary folder: its ServerRoot, spool,
    cache, state and logs there, listening only on a Unix socket there."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-cups-")
        self.process = None
        self.out = os.path.join(self.dir, "out")
        self.spool = os.path.join(self.dir, "spool")
        self.root = os.path.join(self.dir, "root")
        self.socket = os.path.join(self.dir, "cups.sock")
        self.home = os.path.join(self.dir, "home")
        for folder in ("root", "spool", "spool/tmp", "cache", "state", "log", "out", "home"):
            os.makedirs(os.path.join(self.dir, folder))
        # The filters run as the user lp when the scheduler runs as root:
        # they must reach the folders, and the file devices write in out.
        os.chmod(self.dir, 0o755)
        os.chmod(self.out, 0o1777)
        os.chmod(os.path.join(self.spool, "tmp"), 0o1777)
        self.env = dict(os.environ, CUPS_SERVER=self.socket, CUPS_SERVERROOT=self.root,
                        HOME=self.home)
        for name in ("LPDEST", "PRINTER", "VELLORIN_PRINTER", "CUPS_USER"):
            self.env.pop(name, None)
        self.write_configuration()

    def write_configuration(self):
        d = self.dir
        with open(os.path.join(self.root, "cupsd.conf"), "w") as f:
            f.write(f"""Listen {self.socket}
LogLevel warn
Browsing No
WebInterface No
DefaultPaperSize Letter
PreserveJobFiles Yes
PreserveJobHistory Yes
DirtyCleanInterval 0
DefaultAuthType None
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
        with open(os.path.join(self.root, "cups-files.conf"), "w") as f:
            f.write(f"""ServerRoot {self.root}
RequestRoot {self.spool}
TempDir {self.spool}/tmp
CacheDir {d}/cache
StateDir {d}/state
ErrorLog {d}/log/error_log
AccessLog {d}/log/access_log
PageLog {d}/log/page_log
Printcap {d}/printcap
FileDevice Yes
""")

    def start(self):
        conf = os.path.join(self.root, "cupsd.conf")
        files = os.path.join(self.root, "cups-files.conf")
        with open(os.path.join(self.dir, "log", "cupsd.out"), "wb") as log:
            # A session of its own: no signal of the terminal's reaches it.
            # Should this test be killed before it can stop the scheduler,
            # the kernel stops it.
            self.process = subprocess.Popen([find_program("cupsd"), "-f", "-c", conf, "-s", files],
                                            stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT, start_new_session=True,
                                            preexec_fn=stop_with_parent)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("cupsd ended at once:\n" + self.log())
            if os.path.exists(self.socket) and self.run("lpstat", "-r", check=False).returncode == 0:
                return
            time.sleep(0.05)
        raise AssertionError("cupsd never answered:\n" + self.log())

    def stop(self):
        """Stops the scheduler and the filters it started; safe to call twice."""
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def log(self):
        logs = []
        for name in ("cupsd.out", "error_log"):
            path = os.path.join(self.dir, "log", name)
            if os.path.exists(path):
                logs.append(read(path).decode(errors="replace")[-4000:])
        return "\n".join(logs)

    def run(self, program, *args, check=True):
        result = subprocess.run([find_program(program), *args], env=self.env,
                                capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError("%s %s: %s%s" % (program, " ".join(args), result.stderr, self.log()))
        return result

    def pdf_model(self):
        """The driver of cups-filters that prints through its text filter to
        PDF, by the name the scheduler lists it under."""
        for line in self.run("lpinfo", "-m").stdout.splitlines():
            model, _, description = line.partition(" ")
            if description == GENERIC_PDF_DRIVER:
                return model
        raise AssertionError("cups-filters' %r driver is not installed" % GENERIC_PDF_DRIVER)

    def add_pdf_queue(self, name, model):
        """A queue through the text filter to a PDF file of its own."""
        self.run("lpadmin", "-p", name, "-E", "-v", "file://" + self.pdf(name), "-m", model)

    def pdf(self, queue):
        return os.path.join(self.out, queue + ".pdf")

    def completed_jobs(self, queue):
        listing = self.run("lpstat", "-W", "completed", "-o", queue).stdout
        return [l.split()[0] for l in listing.splitlines() if l.strip()]

    def wait_for_completed_job(self, queue, known, timeout=60):
        """The id of the first job of queue that has completed beyond those known."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            new = [j for j in self.completed_jobs(queue) if j not in known]
            if new:
                return new[0]
            time.sleep(0.1)
        raise AssertionError("no job of %s completed: %s\n%s" % (
            queue, self.run("lpstat", "-o", check=False).stdout, self.log()))

    def spooled_document(self, job):
        """The document of a job, which the scheduler keeps after printing."""
        return read(os.path.join(self.spool, "d%05d-001" % int(job.rsplit("-", 1)[1])))

    def job_name(self, job):
        """The job's title as the scheduler holds it: the job-name attribute
        of its control file, an IPP message (a value tag, the name's length
        and the name, the value's length and the value)."""
        control = read(os.path.join(self.spool, "c%05d" % int(job.rsplit("-", 1)[1])))
        at = control.index(b"\x00\x08job-name") + 10
        length = int.from_bytes(control[at:at + 2], "big")
        return control[at + 2:at + 2 + length].decode()


class PrintingOnCups(unittest.TestCase):
    cups = None

    @classmethod
    def setUpClass(cls):
        if find_program("cupsd") is None:
            raise unittest.SkipTest("cupsd is not installed (the packages cups, cups-client, "
                                    "cups-bsd, cups-filters and poppler-utils are needed)")
        cls.started = time.monotonic()
        cls.cups = PrivateCups()
        # Stopped even when a later step of this set-up or a test fails, and
        # should the run be broken off before the class's clean-up.
        cls.addClassCleanup(cls.cups.remove)
        atexit.register(cls.cups.remove)
        cls.cups.start()
        model = cls.cups.pdf_model()
        for queue in (DEFAULT_QUEUE, SECOND_QUEUE, CLOSED_QUEUE):
            cls.cups.add_pdf_queue(queue, model)
        cls.cups.run("cupsreject", CLOSED_QUEUE)
        cls.cups.run("cupsdisable", CLOSED_QUEUE)
        cls.cups.run("lpadmin", "-d", DEFAULT_QUEUE)

    @classmethod
    def tearDownClass(cls):
        print("\nCUPS end-to-end tests took %.1f s" % (time.monotonic() - cls.started))

    def setUp(self):
        self.tmux = sdfile.Tmux()
        self.docs = tempfile.mkdtemp(prefix="vellorin-cups-doc-")

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.docs, ignore_errors=True)

    def document(self, paragraphs):
        text = b"".join(p.encode("cp437") + b"\r\n" for p in paragraphs)
        return sdfile.assemble(sdfile.STUB, os.path.join(self.docs, NAME), text)

    def start(self, doc, printer, before=""):
        """The document with the private scheduler's clients and
        VELLORIN_PRINTER; before is a shell command run first."""
        env = ["env", "-u", "LPDEST", "-u", "PRINTER"]
        env += ["%s=%s" % (k, self.cups.env[k]) for k in ("CUPS_SERVER", "CUPS_SERVERROOT", "HOME")]
        env += ["VELLORIN_PRINTER=" + printer, doc]
        self.tmux.start(before + " ".join(shlex.quote(a) for a in env))
        self.tmux.wait_text(FIRST)

    def print_and_leave(self):
        self.tmux.keys("M-p")
        self.tmux.wait_for(lambda s: "Printing" not in s and FIRST in s, timeout=30)
        self.tmux.keys("Escape")
        self.tmux.wait_text("EXIT=0")

    def test_a_printout_reaches_the_queue_in_utf8_on_its_pages_under_the_files_name(self):
        doc = self.document(PARAGRAPHS)
        printout, pages = code_page_printout(PARAGRAPHS)
        self.assertEqual(pages, 3)
        for name, queue, printer, titled in [
            ("the spooler: lp to the default queue", DEFAULT_QUEUE, "spooler", True),
            ("a second queue through a command", SECOND_QUEUE, "|lp -d " + SECOND_QUEUE, False),
        ]:
            with self.subTest(name):
                known = self.cups.completed_jobs(queue)
                self.tmux.close()
                self.tmux = sdfile.Tmux()
                self.start(doc, printer)
                self.print_and_leave()
                job = self.cups.wait_for_completed_job(queue, known)
                self.assertEqual(self.cups.spooled_document(job), utf8_form(printout))
                info = pdf_info(self.cups.pdf(queue))
                self.assertEqual(int(info["Pages"]), pages)
                if titled:
                    self.assertEqual(self.cups.job_name(job), NAME)
                    # The text filter writes the title's UTF-8 bytes into the
                    # PDF as they are, and pdfinfo reads them as Latin-1.
                    self.assertEqual(info["Title"].encode("latin-1"), NAME.encode())
                else:
                    # A command line is the reader's own: lp names the job.
                    self.assertNotEqual(self.cups.job_name(job), NAME)

    def test_a_queue_that_is_missing_or_closed_ends_with_lps_message(self):
        doc = self.document(PARAGRAPHS[:3])
        before = read(doc)
        for name, printer, message in [
            ("missing", "|lp -d vellorin-none", "lp: Error - The printer or class does not exist."),
            ("stopped and taking no jobs", "|lp -d " + CLOSED_QUEUE,
             'lp: Destination "%s" is not accepting jobs.' % CLOSED_QUEUE),
        ]:
            with self.subTest(name):
                self.tmux.close()
                self.tmux = sdfile.Tmux()
                self.start(doc, printer)
                self.tmux.keys("M-p")
                screen = self.tmux.wait_exit(timeout=30)
                lines = [l.rstrip() for l in screen.splitlines() if l.strip()]
                self.assertIn(message, lines)
                self.assertEqual(lines[lines.index(message) + 1], "Runtime error 152 at 0007:0038.")
                self.assertIn("EXIT=152", screen)
                self.assertNotIn(FIRST, screen)  # the terminal was given back first
                self.assertEqual(read(doc), before)
                self.assertEqual(os.stat(doc).st_mode & 0o777, 0o755)
        self.assertEqual(self.cups.run("lpstat", "-o", check=False).stdout, "")

    def test_a_printout_cancelled_stopped_or_failed_leaves_no_job(self):
        # 20 MB: under way long enough at full speed for a key to reach it.
        doc = self.document([FIRST] + ["%d %s" % (n, WORDS) for n in range(2, 420000)])

        def sigterm():
            ps = subprocess.run(["ps", "-eo", "pid=,args="], capture_output=True, text=True).stdout
            pids = [int(l.split()[0]) for l in ps.splitlines() if l.split(None, 1)[1:] == [doc]]
            self.assertEqual(len(pids), 1, ps)
            os.kill(pids[0], signal.SIGTERM)

        for name, printer, before, act, code in [
            ("Esc", "spooler", "", lambda: self.tmux.keys("Escape"), None),
            ("Ctrl-C", "spooler", "", lambda: self.tmux.keys("C-c"), 255),
            ("SIGTERM", "spooler", "", sigterm, 128 + signal.SIGTERM),
            ("Esc, a command line", "|lp -d " + SECOND_QUEUE, "", lambda: self.tmux.keys("Escape"), None),
            # The printout cannot grow past 1 MB: the write fails, error 101.
            ("a printout that cannot be written", "spooler", "ulimit -f 2048; ", None, 101),
        ]:
            with self.subTest(name):
                jobs_before = self.cups.run("lpstat", "-W", "all", "-o").stdout
                self.tmux.close()
                self.tmux = sdfile.Tmux()
                self.start(doc, printer, before)
                self.tmux.keys("M-p")
                if act is not None:
                    self.tmux.wait_text("Printing line")
                    act()
                if code is None:
                    self.tmux.wait_for(lambda s: FIRST in s and "Printing" not in s)
                    self.tmux.keys("Escape")
                    code = 0
                screen = self.tmux.wait_exit(timeout=60)
                self.assertIn("EXIT=%d" % code, screen)
                if code == 101:
                    self.assertIn("Runtime error 101 at 0007:0024.", screen)
                time.sleep(1)  # time for a job to show, had one been made
                # No job pending, none printed since: the queue has nothing new.
                self.assertEqual(self.cups.run("lpstat", "-o").stdout, "")
                self.assertEqual(self.cups.run("lpstat", "-W", "all", "-o").stdout, jobs_before)


if __name__ == "__main__":
    unittest.main()
