"""The viewer on a system without a terminfo database: the system's folders
hidden in a mount namespace of its own, TERMINFO an empty folder, and
TERMINFO_DIRS and HOME without the entry. Under TERM=xterm-256color it draws
from its built-in description exactly what it draws from the database's
entry; under a name it has no description of it writes the text plainly."""
import os
import shutil
import subprocess
import tempfile
import unittest

import sdfile
import terminals_e2e
from terminals_e2e import KEYS, SESSION, Documents, PtyProgram

SYSTEM_FOLDERS = ("/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo")

# Hides every system folder under the empty one, proves that no entry of
# xterm-256color is left anywhere the viewer looks, and runs the document.
HIDDEN_DATABASE = r"""
set -e
for folder in %s; do
  if [ -d "$folder" ]; then mount --bind "$EMPTY" "$folder"; fi
done
for folder in %s "$TERMINFO" "$HOME/.terminfo" "$TERMINFO_DIRS"; do
  if [ -e "$folder/x/xterm-256color" ] || [ -e "$folder/78/xterm-256color" ]; then exit 97; fi
done
exec "$@"
""" % (" ".join(SYSTEM_FOLDERS), " ".join(SYSTEM_FOLDERS))


def can_hide_folders():
    """Whether this user may make a mount namespace and bind folders in it."""
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                            "mount --bind / /mnt"], capture_output=True)
    return probe.returncode == 0


def tearDownModule():
    terminals_e2e.tearDownModule()


@unittest.skipUnless(shutil.which("unshare") and can_hide_folders(),
                     "needs a mount namespace to hide the terminfo database")
class WithoutADatabase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-no-terminfo-")
        self.empty = os.path.join(self.dir, "empty")
        os.mkdir(self.empty)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def hidden(self, document, term):
        """The viewer of document under TERM=term with no database to read."""
        env = {"EMPTY": self.empty, "TERMINFO": self.empty, "TERMINFO_DIRS": self.empty, "HOME": self.empty}
        argv = ["unshare", "--mount", "--propagation", "private", "sh", "-c", HIDDEN_DATABASE, "sh", document]
        return PtyProgram(argv, term, env=env)

    def session(self, program):
        """The model's screen at the start and after each key of the session."""
        screens = []
        try:
            for key in (None,) + SESSION:
                arrived = program.new_output()
                if key:
                    program.send(KEYS[program.term][key])
                program.settle(arrived)
                screens.append(program.model.screen())
            program.send(KEYS[program.term]["Esc"])
            program.status = program.finish()
        except BaseException:
            program.kill()
            raise
        return screens

    def test_the_built_in_description_draws_what_the_database_entry_draws(self):
        document = Documents.get("generated")
        term = "xterm-256color"
        with_database = PtyProgram([document], term)
        reference = self.session(with_database)
        self.assertEqual(with_database.status, 0, with_database.errors)
        without = self.hidden(document, term)
        screens = self.session(without)
        self.assertEqual(without.status, 0, "97: an entry was still visible\n" + without.errors)
        for step, (key, want, got) in enumerate(zip(("start",) + SESSION, reference, screens)):
            self.assertEqual(want, got, "step %d (%s)" % (step, key))
        self.assertEqual(bytes(without.output), bytes(with_database.output))

    def test_a_terminal_without_any_description_gets_plain_text(self):
        document = sdfile.assemble(sdfile.STUB, os.path.join(self.dir, "plain"), b"Plain words\r\nsecond line\r\n")
        program = self.hidden(document, "vellorin-unknown-terminal")
        program.settle(lambda p: p.ended or b"second line" in p.output)
        status = program.finish()
        self.assertEqual(status, 0, program.errors)
        output = bytes(program.output)
        self.assertIn(b"Plain words", output)
        self.assertIn(b"second line", output)
        self.assertNotIn(b"\x1b", output)


if __name__ == "__main__":
    unittest.main()
