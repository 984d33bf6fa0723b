"""How a self-displaying file ends when reading is broken off or cannot
start: Ctrl-C while reading, and a file that may be run but not read. In
tmux at 80x25; the shell's terminal must be usable afterwards."""
import os
import shutil
import tempfile
import unittest

import sdfile
from sdfile import STUB

NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


class ViewerEnds(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vellorin-ends-")
        os.chmod(self.dir, 0o755)  # an unprivileged user must reach the file
        self.tmux = sdfile.Tmux()
        os.chmod(self.tmux.dir, 0o755)
        text = b"".join(b"Paragraph %d of the document.\r\n" % n for n in range(1, 200))
        self.doc = sdfile.assemble(STUB, os.path.join(self.dir, "doc"), text)

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def assert_terminal_usable(self):
        self.assertEqual(self.tmux.line_modes(), ("icanon", "echo"))

    def test_ctrl_c_while_reading_ends_at_once_with_255(self):
        for name, keys in [("on the first page", []), ("after scrolling", ["PgDn", "Down"])]:
            with self.subTest(name):
                self.tmux.start(self.doc, cwd=self.dir)
                self.tmux.wait_text("Use Keys")
                if keys:
                    self.tmux.keys(*keys)
                    self.tmux.wait_for(lambda s: "Paragraph 1 of" not in s)
                self.tmux.keys("C-c")
                screen = self.tmux.wait_exit()
                self.assertIn("EXIT=255", screen)
                self.assertNotIn("Use Keys", screen)
                self.assert_terminal_usable()
                self.tmux.close()
                self.tmux = sdfile.Tmux()

    def test_file_that_may_be_run_but_not_read_is_access_denied(self):
        # Mode 711 binds every user but the owner, and root reads anything:
        # as root the file is run by nobody; otherwise no one may read it.
        command = self.doc
        if os.geteuid() == 0:
            os.chmod(self.doc, 0o711)
            command = " ".join(NOBODY + [self.doc])
        else:
            os.chmod(self.doc, 0o111)
        self.tmux.start(command, cwd=self.dir)
        screen = self.tmux.wait_exit()
        self.assertRegex(screen, r"Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.")
        self.assertIn("EXIT=5", screen)
        self.assert_terminal_usable()


if __name__ == "__main__":
    unittest.main()
