"""The layers of the source, as the README's "Where things are" draws them:
nothing includes a layer above its own, and no system's folder includes
another system's. Run from the source root or with VELLORIN_SOURCE set."""
import os
import re
import unittest

SOURCE = os.environ.get("VELLORIN_SOURCE", os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
FOLDERS = ("kit", "format", "viewer", "pack", "defaults")
# What each layer may include, besides itself and the standard library.
MAY_INCLUDE = {
    "kit": {"kit"},
    "format": {"kit", "format"},
    "viewer": {"kit", "format", "viewer"},
    "pack": {"kit", "format", "viewer", "pack"},
    "defaults": {"kit", "format", "viewer", "defaults"},
}
SYSTEMS = {"posix", "windows", "terminal", "console", "browser"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources():
    for top in FOLDERS:
        for folder, _, names in os.walk(os.path.join(SOURCE, top)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, SOURCE), path


def systems_of(path):
    return set(path.split("/")[:-1]) & SYSTEMS


# The terminal and the console are the kit's back ends for POSIX systems and
# for Windows; each system's folders may include those of the same system.
SAME_SYSTEM = {"posix": {"posix", "terminal"}, "terminal": {"posix", "terminal"},
               "windows": {"windows", "console"}, "console": {"windows", "console"},
               "browser": {"browser"}}


class Layers(unittest.TestCase):

    def test_every_include_names_an_existing_file_from_the_root(self):
        for name, path in sources():
            with open(path, encoding="utf-8") as f:
                for included in INCLUDE.findall(f.read()):
                    with self.subTest(file=name, include=included):
                        self.assertTrue(os.path.isfile(os.path.join(SOURCE, included)))

    def test_no_layer_includes_one_above_it(self):
        for name, path in sources():
            layer = name.split("/")[0]
            with open(path, encoding="utf-8") as f:
                for included in INCLUDE.findall(f.read()):
                    with self.subTest(file=name, include=included):
                        self.assertIn(included.split("/")[0], MAY_INCLUDE[layer])

    def test_no_system_includes_another_system(self):
        for name, path in sources():
            own = systems_of(name)
            with open(path, encoding="utf-8") as f:
                for included in INCLUDE.findall(f.read()):
                    for system in systems_of(included):
                        with self.subTest(file=name, include=included):
                            self.assertTrue(not own or system in set().union(*(SAME_SYSTEM[s] for s in own)))


if __name__ == "__main__":
    unittest.main()
