"""The viewers are reproducible: two builds of the same sources in two
different folders, at different times, give the same bytes for every
architecture, and the same bytes as the build under test. Only the viewers
are configured and built (viewer/static with each toolchain file), which
keeps this quick."""
import os
import shutil
import subprocess
import tempfile
import unittest

from sdfile import SOURCE
from viewer_archs import ARCHITECTURES, static_viewer

# What the viewer is built from; nothing else of the project is copied.
PARTS = ("CMakeLists.txt", "cmake", "common", "viewer")


def copy_sources(destination):
    os.makedirs(destination)
    for part in PARTS:
        source = os.path.join(SOURCE, part)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(destination, part))
        else:
            shutil.copy(source, destination)


class ReproducibleViewers(unittest.TestCase):

    def build_viewers(self, top, name, env):
        """Copies the sources to top/name and builds there every viewer the
        build under test has; returns {arch: bytes}."""
        sources = os.path.join(top, name, "src")
        copy_sources(sources)
        viewers = {}
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        for arch in ARCHITECTURES:
            if static_viewer(arch) is None:
                continue
            build = os.path.join(top, name, "build-" + arch)
            toolchain = os.path.join(sources, "cmake", "toolchains", arch + ".cmake")
            subprocess.run(["cmake", "-S", os.path.join(sources, "viewer", "static"), "-B", build, *generator,
                            "-DCMAKE_TOOLCHAIN_FILE=" + toolchain, "-DCMAKE_CXX_FLAGS=",
                            "-DCMAKE_EXE_LINKER_FLAGS="], check=True, capture_output=True, env=env)
            subprocess.run(["cmake", "--build", build, "-j2"], check=True, capture_output=True, env=env)
            with open(os.path.join(build, "vellorin"), "rb") as f:
                viewers[arch] = f.read()
        return viewers

    def test_two_builds_in_two_folders_give_the_same_viewers(self):
        top = tempfile.mkdtemp(prefix="vellorin-reproducible-")
        self.addCleanup(shutil.rmtree, top, True)
        plain = dict(os.environ)
        plain.pop("SOURCE_DATE_EPOCH", None)
        # The second build: a longer folder name, a build time long past,
        # another umask and locale, and flags in the environment that the
        # viewer's build must not take.
        later = dict(plain, SOURCE_DATE_EPOCH="1000000000", LC_ALL="C", TZ="Pacific/Kiritimati",
                     CXXFLAGS="-O0 -g", LDFLAGS="-Wl,--build-id=sha1")
        first = self.build_viewers(top, "a", plain)
        old_umask = os.umask(0o077)
        try:
            second = self.build_viewers(top, "second-build-in-a-longer-folder", later)
        finally:
            os.umask(old_umask)
        self.assertTrue(first)
        self.assertEqual(sorted(first), sorted(second))
        for arch in first:
            with self.subTest(arch):
                self.assertEqual(first[arch], second[arch], arch + " differs between the two builds")
                with open(static_viewer(arch), "rb") as f:
                    self.assertEqual(f.read(), first[arch], arch + " differs from the build under test")


if __name__ == "__main__":
    unittest.main()
