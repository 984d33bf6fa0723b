"""The viewers are reproducible: a second build of the same sources, in
another folder, at another time, with another umask, locale and time zone
and with compiler flags in the environment, gives the same bytes as the
build under test for every architecture. Only the viewers are configured
and built (viewer/posix with each toolchain file), which keeps this quick."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from sdfile import BUILD, SOURCE
from viewer_archs import ARCHITECTURES, static_viewer

# What the viewer is built from; nothing else of the project is copied.
PARTS = ("CMakeLists.txt", "cmake", "kit", "format", "viewer")


def copy_sources(destination):
    os.makedirs(destination)
    for part in PARTS:
        source = os.path.join(SOURCE, part)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(destination, part))
        else:
            shutil.copy(source, destination)


def configured(name):
    """A setting of the build under test that goes into the viewer."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as cache:
        match = re.search(r"^%s:\w+=(.*)$" % name, cache.read(), re.M)
    return match.group(1) if match else None


class ReproducibleViewers(unittest.TestCase):

    def build_viewers(self, top, env):
        """Copies the sources under top and builds there every viewer the
        build under test has; returns {arch: bytes}."""
        sources = os.path.join(top, "a-folder-of-another-length", "src")
        copy_sources(sources)
        settings = ["-DCMAKE_CXX_FLAGS=", "-DCMAKE_EXE_LINKER_FLAGS="]
        printer = configured("VELLORIN_PRINTER_DEVICE")
        if printer is not None:
            settings.append("-DVELLORIN_PRINTER_DEVICE=" + printer)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        viewers = {}
        for arch in ARCHITECTURES:
            if static_viewer(arch) is None:
                continue
            build = os.path.join(top, "build-" + arch)
            toolchain = os.path.join(sources, "cmake", "toolchains", arch + ".cmake")
            subprocess.run(["cmake", "-S", os.path.join(sources, "viewer", "posix"), "-B", build, *generator,
                            "-DCMAKE_TOOLCHAIN_FILE=" + toolchain, *settings],
                           check=True, capture_output=True, env=env)
            subprocess.run(["cmake", "--build", build, "-j2"], check=True, capture_output=True, env=env)
            with open(os.path.join(build, "vellorin"), "rb") as f:
                viewers[arch] = f.read()
        return viewers

    def test_a_second_build_elsewhere_gives_the_same_page_viewer(self):
        built = os.path.join(BUILD, "viewers", "web", "vellorin.html")
        if not os.path.exists(built):
            self.skipTest("the web page viewer was not built")
        top = tempfile.mkdtemp(prefix="vellorin-reproducible-")
        self.addCleanup(shutil.rmtree, top, True)
        sources = os.path.join(top, "another", "src")
        copy_sources(sources)
        env = dict(os.environ, SOURCE_DATE_EPOCH="1000000000", LC_ALL="C", TZ="Pacific/Kiritimati",
                   CXXFLAGS="-O0 -g", LDFLAGS="-Wl,--build-id=sha1")
        build = os.path.join(top, "build-web")
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(["cmake", "-S", os.path.join(sources, "viewer", "web"), "-B", build, *generator,
                        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(sources, "cmake", "wasm32-wasi.cmake"),
                        "-DCMAKE_CXX_FLAGS=", "-DCMAKE_EXE_LINKER_FLAGS="],
                       check=True, capture_output=True, env=env)
        subprocess.run(["cmake", "--build", build, "-j2"], check=True, capture_output=True, env=env)
        with open(built, "rb") as first, open(os.path.join(build, "vellorin.html"), "rb") as second:
            self.assertEqual(first.read(), second.read(), "the page's viewer differs between the two builds")

    def test_a_second_build_elsewhere_gives_the_same_viewers(self):
        top = tempfile.mkdtemp(prefix="vellorin-reproducible-")
        self.addCleanup(shutil.rmtree, top, True)
        # A build time long past, another locale and time zone, and flags in
        # the environment that the viewer's build must not take.
        env = dict(os.environ, SOURCE_DATE_EPOCH="1000000000", LC_ALL="C", TZ="Pacific/Kiritimati",
                   CXXFLAGS="-O0 -g", LDFLAGS="-Wl,--build-id=sha1")
        old_umask = os.umask(0o077)
        try:
            second = self.build_viewers(top, env)
        finally:
            os.umask(old_umask)
        self.assertTrue(second)
        for arch, viewer in second.items():
            with self.subTest(arch):
                with open(static_viewer(arch), "rb") as f:
                    self.assertEqual(f.read(), viewer, arch + " differs between the two builds")


if __name__ == "__main__":
    unittest.main()
