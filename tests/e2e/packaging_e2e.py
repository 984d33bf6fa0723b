"""The Debian package as a packager makes it: configured with a maintainer,
built, checked by lintian, unpacked into a scratch root and used from there."""
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from sdfile import SOURCE, Tmux

MAINTAINER = "Test Packager <packager@example.org>"
TEXT = "~Packaged\n\n\u250c\u2500\u2500\u2510 caf\u00e9\nfrom the installed tool\n"


def run(*args, **kwargs):
    """Runs a command that must succeed; returns what it printed."""
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed:\n{result.stdout}\n{result.stderr}")
    return result.stdout + result.stderr


def gunzip(path):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read()


def owning_package(library):
    """The Debian package that installed the shared library at this path."""
    # Merged /usr: the loader may name /lib/... where dpkg recorded /usr/lib/...
    bare = library[len("/usr"):] if library.startswith("/usr/") else library
    for path in (library, "/usr" + bare, bare, os.path.realpath(library)):
        found = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    raise AssertionError("no package owns " + library)


class DebianPackage(unittest.TestCase):
    """One package, made once in a folder of its own: the build folder under
    test keeps its configuration."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="vellorin-deb-")
        cls.build = os.path.join(cls.dir, "build")
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        run("cmake", "-S", SOURCE, "-B", cls.build, *generator, "-DCMAKE_BUILD_TYPE=Release",
            "-DVELLORIN_BUILD_TESTS=OFF", "-DVELLORIN_PACKAGE_MAINTAINER=" + MAINTAINER)
        run("cmake", "--build", cls.build, "-j2", "--target",
            "vellorin_viewers", "kambrell", "vellorin-pack", "vellorin_manual_pages")
        packages = os.path.join(cls.dir, "packages")
        cls.cpack_output = run("cpack", "-G", "DEB", "-B", packages, cwd=cls.build)
        debs = [f for f in os.listdir(packages) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(packages, debs[0])
        cls.root = os.path.join(cls.dir, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def installed(self, *path):
        return os.path.join(self.root, "usr", *path)

    def test_lintian_reports_no_error_or_warning(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed (scripts/setup-machine installs it)")
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb],
                                capture_output=True, text=True)
        complaints = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(complaints, [])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_maintainer_signs_package_and_changelog(self):
        self.assertEqual(self.field("Maintainer"), MAINTAINER)
        self.assertNotIn("placeholder", self.cpack_output.lower())
        changelog = gunzip(self.installed("share", "doc", "vellorin", "changelog.gz"))
        self.assertIn(f"\n -- {MAINTAINER}  ", changelog)

    def test_maintainer_option_refuses_bad_values_and_warns_of_the_placeholder(self):
        # Reconfigures the shared build folder: the package the other cases
        # look at is already made.
        for bad in ("nobody", "Name <nobody@localhost>", "One, Two <two@example.org>", "<a@example.org>"):
            with self.subTest(bad):
                result = subprocess.run(["cmake", "-S", SOURCE, "-B", self.build,
                                         "-DVELLORIN_PACKAGE_MAINTAINER=" + bad],
                                        capture_output=True, text=True)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("VELLORIN_PACKAGE_MAINTAINER must read", result.stderr)
        run("cmake", "-S", SOURCE, "-B", self.build, "-UVELLORIN_PACKAGE_MAINTAINER")
        output = run("cpack", "-G", "DEB", "-B", os.path.join(self.dir, "placeholder"), cwd=self.build)
        self.assertIn("placeholder maintainer", output)
        self.assertIn("-DVELLORIN_PACKAGE_MAINTAINER=", output)

    def test_depends_is_versioned_and_covers_every_library_the_programs_load(self):
        depends = {}
        for entry in self.field("Depends").split(","):
            match = re.fullmatch(r"\s*([a-z0-9.+-]+)\s*(\(.*\))?\s*", entry)
            self.assertIsNotNone(match, entry)
            depends[match.group(1)] = match.group(2)
        for name, version in depends.items():
            with self.subTest(package=name):
                self.assertRegex(version or "", r"^\(>= .+\)$")
        # The viewer is static and loads no library at all.
        programs = [self.installed("bin", "kambrell"), self.installed("bin", "vellorin-pack")]
        for program in programs:
            for library in re.findall(r"=> (/\S+)", run("ldd", program)):
                with self.subTest(program=os.path.basename(program), library=library):
                    self.assertIn(owning_package(library), depends)

    def test_stub_is_packed_byte_for_byte(self):
        # vellorin-pack copies the stub in front of every document and later
        # finds the document's blocks just past it: stripping it would move them.
        with open(os.path.join(self.build, "vellorin"), "rb") as built, \
                open(self.installed("libexec", "vellorin", "vellorin"), "rb") as packed:
            self.assertEqual(packed.read(), built.read())

    def test_every_viewer_is_packed_byte_for_byte_where_the_tool_finds_it(self):
        viewers = os.path.join(self.build, "viewers")
        architectures = sorted(os.listdir(viewers))
        self.assertGreaterEqual(len(architectures), 1)
        for arch in architectures:
            name = {"win64": "vellorin.exe", "web": "vellorin.html"}.get(arch, "vellorin")
            with self.subTest(arch), open(os.path.join(viewers, arch, name), "rb") as built, \
                    open(self.installed("libexec", "vellorin", "viewers", arch, name), "rb") as packed:
                self.assertEqual(packed.read(), built.read())
        # The installed tool lists the native viewer and every other one.
        refusal = subprocess.run([self.installed("bin", "vellorin-pack"), "--arch", "no-such-machine", "x.txt"],
                                 capture_output=True, text=True)
        self.assertEqual(refusal.returncode, 2)
        listed = refusal.stderr.strip().rsplit(": ", 1)[1].split()
        self.assertTrue(set(architectures) <= set(listed), (architectures, listed))

    def test_manual_pages_are_readable_compressed(self):
        for page in ("man1/kambrell.1.gz", "man1/vellorin-pack.1.gz", "man7/vellorin.7.gz"):
            with self.subTest(page):
                text = gunzip(self.installed("share", "man", page))
                self.assertTrue(text.startswith(".TH "), text[:40])

    def test_installed_tools_make_and_show_a_document(self):
        work = os.path.join(self.dir, "work")
        os.makedirs(work, exist_ok=True)
        source = os.path.join(work, "notes.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(TEXT)
        run(self.installed("bin", "vellorin-pack"), source, "-o", os.path.join(work, "notes"), cwd=work)
        tmux = Tmux()
        try:
            tmux.start(os.path.join(work, "notes"))
            screen = tmux.wait_text("Use Keys").splitlines()
            self.assertEqual(screen[0][1:9], "Packaged")
            self.assertEqual(screen[2][1:10], "\u250c\u2500\u2500\u2510 caf\u00e9")
            self.assertEqual(screen[3][1:24], "from the installed tool")
            tmux.keys("Escape")
            tmux.wait_text("EXIT=0")
        finally:
            tmux.close()
        plain = subprocess.run([os.path.join(work, "notes")], capture_output=True, check=True).stdout
        self.assertEqual(plain.decode("utf-8"), TEXT.replace("~", ""))

    def test_installed_defaults_editor_starts_and_stops(self):
        tmux = Tmux()
        try:
            tmux.start(self.installed("bin", "kambrell"))
            tmux.wait_text("Choose a screen background color")
            tmux.keys("C-c")
            tmux.wait_exit()
        finally:
            tmux.close()


if __name__ == "__main__":
    unittest.main()
