"""Every architecture's viewer as a reader meets it: the packed file alone in
an empty root (nothing but the file, the emulator that runs it and /proc),
run under qemu-user by the emulator's name (no binfmt) or natively for this
machine, compared with the native viewer byte for byte and screen for
screen."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import sdfile
from sdfile import PACK, SOURCE, STUB, Tmux
from terminals_e2e import KEYS, PtyProgram
from viewer_archs import ARCHITECTURES, NATIVE_ARCH, emulator, static_viewer

SAMPLE = os.path.join(SOURCE, "sample", "sample.txt")
SAMPLE_DEF = os.path.join(SOURCE, "sample", "sample.def")
PASSWORD = "open sesame"
SESSION = ("Down", "Up", "PgDn", "PgDn", "PgUp", "End", "Home")
TERMINFO_DIRS = ("/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo")


def host_entry(name):
    """The compiled terminfo entry of this machine for a terminal name."""
    for folder in TERMINFO_DIRS:
        for sub in (name[0], "%02x" % ord(name[0])):
            path = os.path.join(folder, sub, name)
            if os.path.exists(path):
                return path
    raise unittest.SkipTest("no terminfo entry for %s on this machine" % name)


def pack(viewer, output, *options):
    subprocess.run([PACK, "--stub", viewer, SAMPLE, "--defaults", SAMPLE_DEF, "-o", output, *options],
                   check=True, capture_output=True)


class EmptyRoot:
    """A root folder holding the packed file (/doc), the emulator when one is
    needed, an empty /proc to mount, and when asked the machine's compiled
    entries for xterm-256color and linux in /ti. The viewer runs there with
    only the environment given."""

    def __init__(self, arch, document, terminfo):
        self.dir = tempfile.mkdtemp(prefix="vellorin-root-%s-" % arch)
        os.mkdir(os.path.join(self.dir, "proc"))
        shutil.copy(document, os.path.join(self.dir, "doc"))
        self.program = ["/doc"]
        qemu = emulator(arch)
        if qemu:
            shutil.copy(qemu, self.dir)
            self.program = ["/" + os.path.basename(qemu), "/doc"]
        if terminfo:
            for name in ("xterm-256color", "linux"):
                folder = os.path.join(self.dir, "ti", name[0])
                os.makedirs(folder, exist_ok=True)
                shutil.copy(host_entry(name), folder)

    def argv(self, *args, **env):
        """The command that runs the viewer in the root, in its own mount
        namespace so that the /proc mounted there goes with it."""
        environment = ["%s=%s" % item for item in sorted(env.items())]
        inner = 'mount -t proc proc "$0/proc" && exec "$@"'
        return [shutil.which("env"), "-i", *environment, shutil.which("unshare"), "--mount", "--",
                "/bin/sh", "-c", inner, self.dir, shutil.which("chroot"), self.dir, *self.program, *args]

    def shell_command(self, *args, **env):
        return " ".join("'%s'" % part for part in self.argv(*args, **env))

    def printout(self):
        return sdfile.read(os.path.join(self.dir, "printout"))

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def settle(tmux, previous, timeout=10.0):
    """The screen once it has changed from previous and stayed the same for
    a moment."""
    deadline = time.time() + timeout
    last, since = None, time.time()
    while time.time() < deadline:
        screen = tmux.screen(colours=True)
        if screen != last:
            last, since = screen, time.time()
        elif screen != previous and time.time() - since > 0.3:
            return screen
        time.sleep(0.05)
    return last


class NativeReference:
    """What this machine's viewer does with the sample, computed once: its
    screens through the session, its printout, its piped output and its
    password refusal."""

    _done = None

    @classmethod
    def get(cls):
        if cls._done is None:
            cls._done = cls()
        return cls._done

    def __init__(self):
        work = tempfile.mkdtemp(prefix="vellorin-native-")
        try:
            document = os.path.join(work, "doc")
            pack(STUB, document)
            self.piped = subprocess.run([document], capture_output=True, check=True).stdout
            protected = os.path.join(work, "protected")
            password_file = os.path.join(work, "password")
            with open(password_file, "w") as f:
                f.write(PASSWORD + "\n")
            pack(STUB, protected, "--password-file", password_file)
            refusal = subprocess.run([protected, "wrong"], capture_output=True)
            self.refusal = (refusal.returncode, refusal.stdout, refusal.stderr)
            tmux = Tmux()
            try:
                printer = os.path.join(work, "printout")
                tmux.start("TERM=xterm-256color VELLORIN_PRINTER='%s' '%s'" % (printer, document))
                screen = settle(tmux, None)
                self.screens = [screen]
                for key in SESSION:
                    tmux.keys(key)
                    screen = settle(tmux, screen)
                    self.screens.append(screen)
                tmux.keys("M-p")
                tmux.wait_text("Printing: ")
                tmux.wait_for(lambda s: "Printing" not in s, timeout=30)
                tmux.keys("Escape")
                tmux.wait_exit()
                self.printout = sdfile.read(printer)
            finally:
                tmux.close()
        finally:
            shutil.rmtree(work, ignore_errors=True)


def draws(root, **env):
    """Whether the viewer in root draws its screen under env, or writes its
    text plainly because it finds no description of the terminal."""
    tmux = Tmux()
    try:
        tmux.start(root.shell_command(**env))
        screen = tmux.wait_for(lambda s: re.search(r"EXIT=\d", s) or "GUIDE" in s, timeout=30)
        if re.search(r"EXIT=\d", screen):
            return False
        time.sleep(0.3)
        return not re.search(r"EXIT=\d", tmux.screen())
    finally:
        tmux.close()


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare") and shutil.which("chroot"),
                     "an empty root needs root, unshare and chroot")
class EveryArchitecture(unittest.TestCase):
    """Each case runs every architecture whose viewer is built, one subtest
    each."""

    def architectures(self):
        found = []
        for arch in ARCHITECTURES:
            viewer = static_viewer(arch)
            if viewer is None:
                continue
            if emulator(arch) == "":
                self.fail("%s has a viewer but %s is missing" % (arch, ARCHITECTURES[arch][1]))
            found.append((arch, viewer))
        self.assertIn(NATIVE_ARCH, [arch for arch, _ in found])
        return found

    def packed_root(self, arch, viewer, *options, terminfo=True):
        work = tempfile.mkdtemp(prefix="vellorin-pack-")
        try:
            document = os.path.join(work, "doc")
            if options:
                password_file = os.path.join(work, "password")
                with open(password_file, "w") as f:
                    f.write(PASSWORD + "\n")
                pack(viewer, document, "--password-file", password_file)
            else:
                pack(viewer, document)
            root = EmptyRoot(arch, document, terminfo)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        self.addCleanup(root.remove)
        return root

    def test_viewers_are_static_and_aligned_for_their_kernels(self):
        for arch, viewer in self.architectures():
            with self.subTest(arch):
                headers = subprocess.run(["readelf", "-lW", viewer], capture_output=True, text=True,
                                         check=True).stdout
                self.assertNotIn("INTERP", headers)
                self.assertNotIn("DYNAMIC", headers)
                if arch == "arm64":
                    aligns = re.findall(r"^\s*LOAD\s.*\s(0x[0-9a-f]+)$", headers, re.M)
                    self.assertTrue(aligns)
                    self.assertTrue(all(int(a, 16) >= 0x10000 for a in aligns), aligns)

    def test_piped_output_and_password_refusal_match_the_native_viewer(self):
        native = NativeReference.get()
        for arch, viewer in self.architectures():
            with self.subTest(arch):
                root = self.packed_root(arch, viewer)
                piped = subprocess.run(root.argv(TERM="xterm-256color"), capture_output=True, timeout=60)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                self.assertEqual(piped.stdout, native.piped)
                protected = self.packed_root(arch, viewer, "--password-file")
                refusal = subprocess.run(protected.argv("wrong", TERM="xterm-256color"), capture_output=True,
                                         timeout=60)
                self.assertEqual((refusal.returncode, refusal.stdout, refusal.stderr), native.refusal)

    def session_matches_the_native_viewer(self, terminfo):
        """The session's screens and the Alt-P printout, with the terminal
        described by a copied entry (terminfo) or by nothing at all."""
        native = NativeReference.get()
        env = {"TERM": "xterm-256color", "VELLORIN_PRINTER": "/printout"}
        if terminfo:
            env["TERMINFO"] = "/ti"
        for arch, viewer in self.architectures():
            with self.subTest(arch):
                root = self.packed_root(arch, viewer, terminfo=terminfo)
                self.assertTrue(draws(root, **env), "the viewer wrote plain text where it should draw")
                tmux = Tmux()
                try:
                    tmux.start(root.shell_command(**env))
                    for step, (key, want) in enumerate(zip((None,) + SESSION, native.screens)):
                        if key:
                            tmux.keys(key)
                        tmux.wait_for(lambda s, want=want: tmux.screen(colours=True) == want, timeout=30)
                    tmux.keys("M-p")
                    tmux.wait_text("Printing: ", timeout=30)
                    tmux.wait_for(lambda s: "Printing" not in s, timeout=60)
                    tmux.keys("Escape")
                    tmux.wait_exit(timeout=30)
                finally:
                    tmux.close()
                self.assertEqual(root.printout(), native.printout)

    def test_session_and_printout_with_a_copied_terminfo_entry(self):
        self.session_matches_the_native_viewer(terminfo=True)

    # The root holds no terminfo database: the viewer draws from its built-in
    # description of the terminal.
    def test_session_and_printout_without_a_terminfo_database(self):
        self.session_matches_the_native_viewer(terminfo=False)

    def test_linux_console_is_sent_only_what_it_understands(self):
        for arch, viewer in self.architectures():
            with self.subTest(arch):
                root = self.packed_root(arch, viewer)
                # No database in the root: the built-in description speaks.
                env = {"TERM": "linux"}
                self.assertTrue(draws(root, **env), "the viewer wrote plain text where it should draw")
                # The model of the Linux console fails on any sequence it
                # does not know.
                program = PtyProgram(root.argv(**env), "linux")
                try:
                    program.settle(program.new_output())
                    for key in SESSION:
                        arrived = program.new_output()
                        program.send(KEYS["linux"][key])
                        program.settle(arrived)
                    program.send(KEYS["linux"]["Esc"])
                    self.assertEqual(program.finish(), 0)
                except BaseException:
                    program.kill()
                    raise
                output = bytes(program.output)
                for absent in (rb"\x1b\[\d*[ST]", rb"\x1b\[\?1049", rb"\x1b\[[\d;]*t",
                               rb"\x1b\[\?10(0[1-9]|1\d)", rb"\x1b\[[\d;]*(9[0-7]|10[0-7])[;m]"):
                    self.assertIsNone(re.search(absent, output), absent)


@unittest.skipUnless(os.path.exists(PACK), "vellorin-pack is not built")
class PackingForAnotherArchitecture(unittest.TestCase):
    """vellorin-pack --arch, --info and --update across architectures."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-arch-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def run_pack(self, *args):
        return subprocess.run([PACK, *args], capture_output=True, text=True, cwd=self.dir)

    def built(self):
        return [arch for arch in ARCHITECTURES if static_viewer(arch)]

    @staticmethod
    def installed_viewer(arch):
        """The viewer vellorin-pack puts in front for arch."""
        return STUB if arch == NATIVE_ARCH else static_viewer(arch)

    def info_arch(self, path):
        """The architecture --info names, once it has named the version."""
        lines = self.run_pack("--info", path).stdout.splitlines()
        self.assertTrue(lines[0].endswith(", version " + os.environ["VELLORIN_VERSION"]), lines[0])
        return lines[1].split()[-1]

    def test_debian_and_kernel_names_give_that_viewer(self):
        for arch in self.built():
            kernel = ARCHITECTURES[arch][0]
            for name in (arch, kernel):
                with self.subTest(name=name):
                    out = os.path.join(self.dir, "doc-" + name)
                    result = self.run_pack("--arch", name, SAMPLE, "-o", out)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.info_arch(out), arch)

    def test_names_in_any_case_and_their_aliases_give_that_viewer(self):
        aliases = {"amd64": ["AMD64", "x64"], "arm64": ["AArch64"], "armhf": ["armv8l", "ARMV7L"],
                   "i386": ["x86", "I686"]}
        for arch in self.built():
            for name in aliases.get(arch, []):
                with self.subTest(name=name):
                    out = os.path.join(self.dir, "doc-" + name)
                    result = self.run_pack("--arch", name, SAMPLE, "-o", out)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.info_arch(out), arch)

    def test_unknown_or_missing_architecture_is_refused_in_one_line(self):
        known = ("known: amd64 (x86_64, x64), arm64 (aarch64), armhf (armv7l, armv8l), i386 (i686, x86), riscv64, "
                 "s390x, win64 (windows-amd64, windows), web (html); ")
        for name in ("sparc64", "armel", "x86-64"):
            with self.subTest(name=name):
                result = self.run_pack("--arch", name, SAMPLE, "-o", os.path.join(self.dir, "x"))
                self.assertEqual(result.returncode, 2)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(known + "viewers installed for: " + " ".join(self.built()), result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "x")))
        # No name and an empty one are the same mistake, with the same answer.
        missing = self.run_pack(SAMPLE, "-o", os.path.join(self.dir, "x"), "--arch")
        empty = self.run_pack("--arch", "", SAMPLE, "-o", os.path.join(self.dir, "x"))
        self.assertEqual(missing.stderr, empty.stderr)
        for result in (missing, empty):
            self.assertEqual(result.returncode, 2)
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertTrue(result.stderr.startswith("vellorin-pack: --arch needs an architecture's name; " + known +
                                                     "viewers installed for: " + " ".join(self.built())),
                            result.stderr)
        result = self.run_pack("--arch", "arm64", "--stub", STUB, SAMPLE, "-o", os.path.join(self.dir, "x"))
        self.assertEqual(result.returncode, 2)

    def older_viewer(self, arch):
        """The viewer of arch as another release would be: the same program
        with another version in its note."""
        viewer = sdfile.read(self.installed_viewer(arch))
        version = os.environ["VELLORIN_VERSION"].encode()
        note = b"vellorin\0\0\0\0" + version
        self.assertEqual(viewer.count(note), 1)
        path = os.path.join(self.dir, "older-" + arch)
        with open(path, "wb") as f:
            f.write(viewer.replace(note, b"vellorin\0\0\0\0" + b"0" * len(version)))
        return path

    def test_update_keeps_each_files_architecture_unless_told(self):
        files = {}
        for arch in self.built():
            files[arch] = os.path.join(self.dir, "doc-" + arch)
            result = self.run_pack("--stub", self.older_viewer(arch), SAMPLE, "-o", files[arch])
            self.assertEqual(result.returncode, 0, result.stderr)
        result = self.run_pack("--update", *files.values())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count("viewer updated"), len(files), result.stdout)
        for arch, path in files.items():
            with self.subTest(arch):
                self.assertEqual(self.info_arch(path), arch)
                viewer = sdfile.read(self.installed_viewer(arch))
                self.assertEqual(sdfile.read(path)[:len(viewer)], viewer)
        others = [arch for arch in files if arch != NATIVE_ARCH]
        if others:
            moved = files[others[0]]
            result = self.run_pack("--update", "--arch", NATIVE_ARCH, moved)
            self.assertEqual(result.returncode, 0, result.stderr)
            # The change of machine is said with the update.
            self.assertIn("; architecture %s to %s\n" % (others[0], NATIVE_ARCH), result.stdout)
            self.assertEqual(self.info_arch(moved), NATIVE_ARCH)
            self.assertEqual(subprocess.run([moved], capture_output=True).stdout,
                             subprocess.run([files[NATIVE_ARCH]], capture_output=True).stdout)

if __name__ == "__main__":
    unittest.main()
