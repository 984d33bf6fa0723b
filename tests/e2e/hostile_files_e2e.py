"""Input made by someone else, end to end: received self-displaying files
given to vellorin-pack --info, --extract and --update, terminfo entries named
by TERM and TERMINFO, printers named by VELLORIN_PRINTER. Every refusal is one line on standard error and exit
status 1, comes at once (a generous bound guards against hangs; it is no
claim about speed), writes nothing and changes no file: the folder's files,
their bytes, modes and times are compared before and after."""
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import threading
import time
import unittest

import sdfile
from sdfile import PACK, STUB, FILEPRINTER, KAMBRELL, process_state, read, stub_bytes

# Not a speed limit: a refusal that takes this long has hung.
HANG_GUARD = 5.0
NOBODY = 65534
GIB = 1 << 30

# Offsets in the 64-bit ELF file header and in a program header.
E_PHOFF, E_SHOFF, E_SHENTSIZE, E_SHNUM = 0x20, 0x28, 0x3A, 0x3C
P_FILESZ = 0x20


def patched(data, offset, fmt, value):
    data = bytearray(data)
    struct.pack_into("<" + fmt, data, offset, value)
    return bytes(data)


def as_user(uid, command):
    """File modes bind every user but root: as root, a case that needs them
    runs as the given unprivileged user."""
    if os.geteuid() != 0:
        return command
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", *command]


def snapshot(folder):
    """Every entry under folder: its kind, mode, size, times and, for regular
    files of sane size, its bytes. Sparse giants are compared by size and time."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            entry = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), info.st_size, info.st_mtime_ns,
                     info.st_ino)
            if stat.S_ISREG(info.st_mode) and info.st_size < (16 << 20):
                entry += (read(path),)
            state[os.path.relpath(path, folder)] = entry
    return state


class HostileFileCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-hostile-files-")
        os.chmod(self.dir, 0o755)  # the unprivileged user must reach its files

    def tearDown(self):
        subprocess.run(["chmod", "-R", "u+rwx", self.dir], check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def write(self, name, data, mode=0o755):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        return path

    def packed(self, text=b"Hostile\r\nfile\r\n", password=b""):
        return stub_bytes() + sdfile.EXAMPLE_RECORD + sdfile.password_block(password) + text

    def run_tool(self, args, uid=None, cwd=None):
        command = [PACK, *args]
        if uid is not None:
            command = as_user(uid, command)
        started = time.monotonic()
        result = subprocess.run(command, capture_output=True, timeout=60, cwd=cwd or self.dir)
        return result, time.monotonic() - started

    def assert_refused(self, args, named, uid=None):
        """The command ends with one line naming the file, status 1, in time,
        and the folder is as it was."""
        before = snapshot(self.dir)
        result, elapsed = self.run_tool(args, uid=uid)
        message = result.stderr.decode(errors="replace")
        self.assertEqual(result.returncode, 1, message)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(message.count("\n"), 1, message)
        self.assertTrue(message.startswith("vellorin-pack: "), message)
        self.assertIn(named, message)
        self.assertLess(elapsed, HANG_GUARD)
        self.assertEqual(snapshot(self.dir), before)
        return message

    def every_command(self, path):
        """--info, --extract and --update as a reader would give them."""
        return [
            ("--info", ["--info", path]),
            ("--extract", ["--extract", path, "-o", self.path("out.txt"), "--defaults-out",
                           self.path("out.def")]),
            ("--update", ["--update", path, "--stub", FILEPRINTER]),
        ]


class DamagedHeaders(HostileFileCase):
    """ELF headers that lie about where the program ends."""

    def test_lying_headers_are_refused_by_every_command(self):
        doc = self.packed()
        shoff = struct.unpack_from("<Q", doc, E_SHOFF)[0]
        phoff = struct.unpack_from("<Q", doc, E_PHOFF)[0]
        cases = [
            ("section table beyond the end", patched(doc, E_SHOFF, "Q", len(doc) + 4096),
             "ends inside the program"),
            ("section table count overflowing 64 bits",
             patched(patched(patched(doc, E_SHOFF, "Q", (1 << 64) - 64), E_SHNUM, "H", 0xFFFF),
                     E_SHENTSIZE, "H", 0xFFFF), "no viewer program"),
            ("program header offset overflowing 64 bits", patched(doc, E_PHOFF, "Q", (1 << 64) - 16),
             "no viewer program"),
            ("segment size overflowing 64 bits", patched(doc, phoff + P_FILESZ, "Q", (1 << 64) - 1),
             "no viewer program"),
            ("program length into the record, nothing after it",
             patched(doc[:len(doc) - len(b"Hostile\r\nfile\r\n")], E_SHOFF, "Q", shoff + 10),
             "ends before the viewer's settings"),
        ]
        for name, data, reason in cases:
            path = self.write("doc", data)
            for command, args in self.every_command(path):
                with self.subTest(name, command=command):
                    self.assertIn(reason, self.assert_refused(args, "doc"))

    def test_program_length_into_the_record_is_read_where_the_viewer_reads(self):
        # The headers say the program is 10 bytes longer than it is. The
        # viewer takes its record from there, so the tool describes and
        # extracts what the viewer would show: no error, and no other view.
        doc = self.packed(b"0123456789 and the rest\r\n")
        shoff = struct.unpack_from("<Q", doc, E_SHOFF)[0]
        path = self.write("doc", patched(doc, E_SHOFF, "Q", shoff + 10))
        program = len(stub_bytes()) + 10
        result, _ = self.run_tool(["--info", path])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"viewer:       %d bytes" % program, result.stdout)
        result, _ = self.run_tool(["--extract", path, "--raw", "-o", self.path("out.txt"), "--defaults-out",
                                   self.path("out.def")])
        self.assertEqual(result.returncode, 0, result.stderr)
        data = read(path)
        self.assertEqual(read(self.path("out.def")), data[program:program + 21])
        self.assertEqual(read(self.path("out.txt")), data[program + 42:])


class StrangeFiles(HostileFileCase):
    """Things that are not plain readable files, or are far too big."""

    def test_refused_at_once_and_left_alone(self):
        os.mkfifo(self.path("fifo"))  # no writer: opening must not wait for one
        os.mkdir(self.path("folder"))
        os.symlink("loop-b", self.path("loop-a"))
        os.symlink("loop-a", self.path("loop-b"))
        self.write("zeros", b"")
        os.truncate(self.path("zeros"), 4 * GIB)
        # A viewer whose headers claim the whole 4 GiB, with nothing behind it.
        doc = self.packed()
        table = struct.unpack_from("<H", doc, E_SHNUM)[0] * struct.unpack_from("<H", doc, E_SHENTSIZE)[0]
        self.write("giant", patched(doc, E_SHOFF, "Q", 4 * GIB - table))
        os.truncate(self.path("giant"), 4 * GIB)
        cases = [
            ("named pipe", "fifo", "not a regular file"),
            ("folder", "folder", "folder"),
            ("symbolic link loop", "loop-a", "symbolic links"),
            ("4 GiB sparse file of zeros", "zeros", "no viewer program"),
            ("4 GiB sparse program with nothing behind it", "giant", "nothing behind it"),
        ]
        for name, file, reason in cases:
            for command, args in self.every_command(self.path(file)):
                with self.subTest(name, command=command):
                    self.assertIn(reason, self.assert_refused(args, file))

    def test_file_without_read_permission(self):
        # Root reads whatever the mode says, so as root the tool runs as an
        # unprivileged user, for whom the mode holds.
        self.write("secret", self.packed(), mode=0o000)
        for command, args in self.every_command(self.path("secret")):
            with self.subTest(command=command):
                self.assertIn("Permission denied", self.assert_refused(args, "secret", uid=NOBODY))


class RefusedUpdates(HostileFileCase):
    """--update on files it must not or cannot replace, and with stubs that
    are not plain viewer programs."""

    def test_read_only_file_is_left_untouched(self):
        # Root may replace any file, and anyone may replace a read-only file
        # in a folder of their own by renaming over it: the mode alone says no.
        os.mkdir(self.path("own"))
        os.chown(self.path("own"), NOBODY, NOBODY)
        doc = self.write("own/doc", self.packed(), mode=0o444)
        os.chown(doc, NOBODY, NOBODY)
        for who, uid in [("this user", None), ("the file's owner", NOBODY)]:
            with self.subTest(who):
                message = self.assert_refused(["--update", doc, "--stub", FILEPRINTER], "doc", uid=uid)
                self.assertIn("read-only", message)

    def test_file_in_a_read_only_folder(self):
        # Root writes into any folder, so as root this runs as an unprivileged
        # user; the file itself is writable by everyone.
        os.mkdir(self.path("shut"))
        doc = self.write("shut/doc", self.packed(), mode=0o666)
        os.chmod(self.path("shut"), 0o555)
        self.assertIn("Permission denied",
                      self.assert_refused(["--update", doc, "--stub", FILEPRINTER], "doc", uid=NOBODY))

    def test_stubs_that_are_no_plain_viewer(self):
        doc = self.write("doc", self.packed())
        cases = [
            ("a self-displaying file", self.write("packed-stub", self.packed(b"other\r\n")), "appended"),
            ("not an ELF program", self.write("text-stub", b"#!/bin/sh\necho hello\n"), "not a viewer program"),
            ("an ELF program cut short", self.write("cut-stub", stub_bytes()[:4096]), "cut short"),
        ]
        for name, stub, reason in cases:
            with self.subTest(name):
                self.assertIn(reason, self.assert_refused(["--update", doc, "--stub", stub], "stub"))


    def test_a_program_with_other_data_behind_it_keeps_its_program(self):
        # Shaped like a file whose viewer predates the version note, but what
        # follows the program is no display settings.
        with open(shutil.which("true"), "rb") as f:
            program = f.read()
        doc = self.write("archive", program + bytes(range(200, 242)) + b"payload")
        self.assertIn("not a self-displaying file",
                      self.assert_refused(["--update", doc, "--stub", FILEPRINTER], "archive"))

    def test_a_viewer_without_a_version_is_updated(self):
        # The same program in front of settings the packing tool writes: a
        # self-displaying file from before viewers carried their version.
        with open(shutil.which("true"), "rb") as f:
            program = f.read()
        tail = sdfile.EXAMPLE_RECORD + sdfile.password_block() + b"Old\r\nfile\r\n"
        doc = self.write("old", program + tail)
        result, _ = self.run_tool(["--update", doc, "--stub", FILEPRINTER])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(doc, "rb") as f:
            self.assertEqual(f.read(), open(FILEPRINTER, "rb").read() + tail)


class ConcurrentUpdates(HostileFileCase):
    def test_two_updates_at_once_leave_one_whole_file(self):
        # Two viewers that differ; whichever update renames last wins, and the
        # file is always exactly one of them in front of the same 42 bytes and
        # text, never a mix, with no temporary file left behind.
        other = bytearray(stub_bytes())
        at = other.find(b"vellorin\0\0\0\0")
        self.assertGreater(at, 0)
        other[at + 12:at + 28] = b"9.9.9".ljust(16, b"\0")
        stubs = [FILEPRINTER, self.write("other-stub", bytes(other))]
        original = self.packed(b"the same text\r\n" * 2000)
        tail = original[len(stub_bytes()):]
        outcomes = {read(stub) + tail for stub in stubs}
        doc = self.path("doc")
        for attempt in range(25):
            self.write("doc", original, mode=0o644)
            processes = [subprocess.Popen([PACK, "--update", doc, "--stub", stub], stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE) for stub in stubs]
            results = [(p.wait(timeout=30), p.stderr.read()) for p in processes]
            for p in processes:
                p.stdout.close()
                p.stderr.close()
            with self.subTest(attempt=attempt):
                self.assertEqual([code for code, _ in results], [0, 0], results)
                self.assertIn(read(doc), outcomes)
                self.assertEqual(sorted(os.listdir(self.dir)), ["doc", "other-stub"])


class OutputsThatAreNoFiles(HostileFileCase):
    """An output named by the user that already is a pipe or a device is
    written into, as "-o /dev/null" is meant; it was once replaced by a plain
    file, which as root turned /dev/null into one."""

    def test_a_named_pipe_receives_the_output_and_stays_a_pipe(self):
        doc = self.write("doc", self.packed(b"through the pipe\r\n"))
        text = self.write("in.txt", b"packed through the pipe\n")
        for name, args, expected in [
            ("--extract -o", ["--extract", doc, "-o", self.path("pipe")], b"through the pipe\n"),
            ("--extract --defaults-out", ["--extract", doc, "-o", "-", "--defaults-out", self.path("pipe")],
             sdfile.EXAMPLE_RECORD),
            ("packing -o", [text, "-o", self.path("pipe")], None),
        ]:
            with self.subTest(name):
                os.mkfifo(self.path("pipe"))
                received = []
                reader = threading.Thread(target=lambda: received.append(read(self.path("pipe"))), daemon=True)
                reader.start()
                result, _ = self.run_tool(args)
                reader.join(timeout=10)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertFalse(reader.is_alive())
                self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("pipe")).st_mode))
                if expected is None:
                    self.assertTrue(received[0].startswith(stub_bytes()))
                else:
                    self.assertEqual(received[0], expected)
                self.assertEqual(sorted(os.listdir(self.dir)), ["doc", "in.txt", "pipe"])
                os.unlink(self.path("pipe"))

    def test_a_link_to_a_file_stays_a_link(self):
        # The file the link names is replaced, as --update does. A link to
        # the standard output, as /dev/stdout is, with the output redirected
        # into a file: the file gets the text and the link stays.
        doc = self.write("doc", self.packed(b"linked\r\n"))
        self.write("real.txt", b"old\n", mode=0o644)
        os.symlink("real.txt", self.path("link"))
        os.symlink("/proc/self/fd/1", self.path("stdout"))
        for name, output, file, target in [("a link to a file", "link", "real.txt", "real.txt"),
                                           ("a link to the standard output", "stdout", "redirected.txt",
                                            "/proc/self/fd/1")]:
            with self.subTest(name):
                with open(self.path("redirected.txt"), "wb") as out:
                    result = subprocess.run([PACK, "--extract", doc, "-o", self.path(output)], stdout=out,
                                            stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(os.readlink(self.path(output)), target)
                self.assertEqual(read(self.path(file)), b"linked\n")
                self.assertEqual(sorted(os.listdir(self.dir)), ["doc", "link", "real.txt", "redirected.txt", "stdout"])

    def test_a_folder_as_output_is_refused_before_anything_is_written(self):
        doc = self.write("doc", self.packed())
        os.mkdir(self.path("folder"))
        for args in (["--extract", doc, "-o", self.path("folder")],
                     ["--extract", doc, "-o", "-", "--defaults-out", self.path("folder")]):
            with self.subTest(args[-2]):
                self.assertIn("is a folder", self.assert_refused(args, "folder"))


class HostileTerminals(unittest.TestCase):
    """TERM and TERMINFO as someone else may have set them: the viewer writes
    its text plainly or shows it, and never crashes; the defaults editor
    refuses in one line, or runs."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-hostile-term-")
        self.doc = sdfile.assemble(STUB, os.path.join(self.dir, "doc"), b"Plain words\r\nsecond line\r\n")
        self.tmux = sdfile.Tmux()

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def truncated_entries(self):
        """A terminfo folder with one entry cut at several lengths, each under
        a name of its own that no system folder has."""
        source = subprocess.run(["infocmp", "-x", "xterm-256color"], capture_output=True, text=True,
                                check=True).stdout
        lines = [line for line in source.splitlines() if not line.startswith("#")]
        whole = os.path.join(self.dir, "whole")
        with open(os.path.join(self.dir, "entry.src"), "w") as f:
            f.write("vellorin-cut|truncated copies,\n" + "\n".join(lines[1:]) + "\n")
        subprocess.run(["tic", "-x", "-o", whole, os.path.join(self.dir, "entry.src")], check=True,
                       capture_output=True)
        compiled = [os.path.join(root, name) for root, _, names in os.walk(whole) for name in names]
        self.assertEqual(len(compiled), 1, compiled)
        data = read(compiled[0])
        folder = os.path.join(self.dir, "terminfo")
        names = []
        for length in (0, 1, 11, 12, 40, len(data) // 2, len(data) - 1):
            name = "vellorin-cut%d" % length
            os.makedirs(os.path.join(folder, name[0]), exist_ok=True)
            with open(os.path.join(folder, name[0], name), "wb") as f:
                f.write(data[:length])
            names.append(name)
        return folder, names

    def odd_entry(self):
        """An entry whose parameterised strings convert their parameter as a
        string, with flags and widths; the terminfo library would read our
        integers as pointers (this crashed the viewer once)."""
        source = os.path.join(self.dir, "odd.src")
        with open(source, "w") as f:
            f.write("vellorin-odd|odd strings,\n\tam, colors#8,\n"
                    "\tcup=\\E[%p1%049l, dl=\\E[%p1%5sM, setaf=\\E[%p1%:-10sm, el=\\E[K,\n")
        folder = os.path.join(self.dir, "odd")
        subprocess.run(["tic", "-o", folder, source], check=True, capture_output=True)
        return folder

    def environments(self):
        cases = [("an entry that does not exist", {"TERM": "no-such-terminal-anywhere"}),
                 ("an absurdly long TERM", {"TERM": "x" * 5000}),
                 ("a TERM that is a path", {"TERM": "../../etc/passwd"}),
                 ("string conversions in cup, dl and setaf", {"TERM": "vellorin-odd", "TERMINFO": self.odd_entry()})]
        folder, names = self.truncated_entries()
        cases += [("truncated entry " + name, {"TERM": name, "TERMINFO": folder}) for name in names]
        return cases

    def start(self, env, command):
        """Runs command in a fresh 80x25 tmux with env, set by a script so
        that no 5000-character line is typed into the shell."""
        self.tmux.close()
        self.tmux = sdfile.Tmux()
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write("".join("export %s='%s'\n" % item for item in env.items()) + "exec " + command + "\n")
        self.tmux.start("sh " + script, cwd=self.dir)

    def test_viewer_writes_plainly_or_shows_the_text(self):
        for name, env in self.environments():
            with self.subTest(name):
                self.start(env, self.doc)
                screen = self.tmux.wait_for(lambda s: re.search(r"EXIT=\d", s) or "second line" in s)
                self.assertIn("Plain words", screen)
                if not re.search(r"EXIT=\d", screen):
                    self.tmux.keys("Escape")  # shown on the screen: the entry was usable after all
                self.assertIn("EXIT=0", self.tmux.wait_exit())

    def test_defaults_editor_refuses_in_one_line(self):
        for name, env in self.environments():
            with self.subTest(name):
                err = os.path.join(self.dir, "err")
                self.start(env, "%s 2>%s" % (KAMBRELL, err))
                screen = self.tmux.wait_exit()
                self.assertIn("EXIT=1", screen)
                message = read(err).decode()
                self.assertEqual(message.count("\n"), 1, message)
                self.assertIn("TERM", message)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "VELLORIN.DEF")))


class HostilePrinters(unittest.TestCase):
    """VELLORIN_PRINTER values that cannot print: Alt-P ends the run with the
    runtime error line of the printer's fault, the terminal given back, and
    nothing created; a command that never reads still yields to Ctrl-Break."""


    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-hostile-printer-")
        self.tmux = sdfile.Tmux()

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def document(self, paragraphs):
        text = b"".join(b"Paragraph %d of the printout\r\n" % i for i in range(1, paragraphs + 1))
        return sdfile.assemble(STUB, os.path.join(self.dir, "doc"), text)

    def start(self, printer, doc):
        self.tmux.close()
        self.tmux = sdfile.Tmux()
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write("export VELLORIN_PRINTER='%s'\nexec %s\n" % (printer.replace("'", "'\\''"), doc))
        self.tmux.start("sh " + script, cwd=self.dir)
        self.tmux.wait_text("Paragraph 1 of")

    def assert_terminal_usable(self):
        self.assertEqual(self.tmux.line_modes(), ("icanon", "echo"))

    def test_printers_that_cannot_print_end_with_their_runtime_error(self):
        os.mkdir(os.path.join(self.dir, "folder"))
        doc = self.document(3)
        cases = [
            ("a folder", os.path.join(self.dir, "folder"), "Runtime error 005 at 0007:0010.", 5),
            ("a path in a missing folder", os.path.join(self.dir, "missing", "lpt1"),
             "Runtime error 002 at 0007:0010.", 2),
            # The shell runs nothing and reads nothing: a command that stops
            # reading, which is a write fault.
            ("| alone", "|", "Runtime error 160 at 0007:0024.", 160),
        ]
        for name, printer, report, code in cases:
            with self.subTest(name):
                before = snapshot(self.dir)
                self.start(printer, doc)
                started = time.monotonic()
                self.tmux.keys("M-p")
                screen = self.tmux.wait_exit(timeout=30)
                self.assertLess(time.monotonic() - started, HANG_GUARD)
                self.assertIn(report, screen)
                self.assertIn("EXIT=%d" % code, screen)
                self.assertNotIn("Use Keys", screen)  # the screen was given back first
                self.assert_terminal_usable()
                after = snapshot(self.dir)
                before.pop("run.sh", None), after.pop("run.sh", None)
                self.assertEqual(after, before)

    def test_ctrl_break_leaves_a_command_that_never_ends(self):
        # The command has the whole printout on its input and never ends: the
        # document waits for its end, to tell whether it failed, until
        # Ctrl-C. The command, which holds a complete printout, is not killed:
        # a spooler killed then could leave a job without its document.
        pid_file = os.path.join(self.dir, "pid")
        self.start("|echo $$ > pid; exec sleep 1000", self.document(3000))
        self.tmux.keys("M-p")
        self.tmux.wait_text("Printing line")
        deadline = time.monotonic() + 10
        while not os.path.exists(pid_file) and time.monotonic() < deadline:
            time.sleep(0.05)
        pid = int(read(pid_file))
        self.addCleanup(lambda: process_state(pid) is not None and os.kill(pid, signal.SIGKILL))
        self.tmux.keys("C-c")
        screen = self.tmux.wait_exit()
        self.assertIn("EXIT=255", screen)
        self.assertNotIn("Use Keys", screen)
        self.assert_terminal_usable()
        self.assertIn(process_state(pid), ("S", "R"))
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        self.assertEqual(fields[3], str(pid))  # a session of its own, away from the terminal


if __name__ == "__main__":
    unittest.main()
