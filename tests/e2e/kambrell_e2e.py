"""The defaults editor in tmux at 80x25: a whole dialogue, the questions
it asks before a choice hides text, a number's echo after a refused answer,
a file that cannot be written (refused before the first question, or
failing at the end with its reason), and Ctrl-C at a question."""
import os
import shutil
import subprocess
import unittest

from sdfile import BUILD, KAMBRELL, Tmux

EARLIER = b"earlier defaults, kept"


def lines(screen):
    """The screen as 25 rows of 80 characters."""
    rows = screen.split("\n")[:25]
    rows += [""] * (25 - len(rows))
    return [row.ljust(80) for row in rows]


class KambrellTest(unittest.TestCase):
    def setUp(self):
        self.tmux = Tmux()
        self.folder = os.path.join(self.tmux.dir, "work")
        os.mkdir(self.folder)
        self.defaults = os.path.join(self.folder, "VELLORIN.DEF")

    def tearDown(self):
        self.tmux.close()

    def answer(self, prompt, *keys):
        """Waits until the question is on the screen, then types the answer."""
        self.tmux.wait_text(prompt)
        self.tmux.keys(*keys)

    def number(self, prompt, value):
        self.answer(prompt, value, "Enter")

    def test_whole_dialogue_previews_and_writes_the_record(self):
        self.tmux.start(KAMBRELL, cwd=self.folder)
        self.answer("Choose a screen background color by typing a number:", "2")
        self.answer("border around the text window? (Y/N)", "y")
        self.answer("Please choose a border color:", "8")
        self.answer("Now select a border type:", "2")
        # A refused number beeps and the question is asked again in place.
        self.number("Column for left border (1-18):", "99")
        self.tmux.wait_for(lambda s: "(1-18): 99" not in s)
        self.number("Column for left border (1-18):", "18")
        self.number("Column for right border (63-80):", "63")
        self.number("Row for top border (1-5):", "5")
        self.number("Row for bottom border (21-25):", "21")

        screen = lines(self.tmux.wait_text("Number of spaces for left margin (0-5):"))
        self.assertEqual(screen[4][17], "╔")
        self.assertEqual(screen[20][62], "╝")

        self.number("left margin (0-5):", "5")
        self.number("right margin (0-5):", "5")
        self.number("top margin (0-2):", "2")
        self.number("bottom margin (0-2):", "2")

        screen = lines(self.tmux.wait_text("listed at the top or bottom? T/B"))
        for row in (7, 17):
            self.assertEqual(screen[row][22:58], " " + "∙" * 34 + " ")

        self.answer("listed at the top or bottom? T/B", "t")
        self.answer("two user key display methods:", "2")
        screen = lines(self.tmux.wait_text("Choose main (first) text color:"))
        self.assertEqual(screen[4][17:63], "╔═ ↑  ↓  PgUp  PgDn  Home  End  Alt-P  ESC  ═╗")

        # Letters as code characters and a colour equal to the background
        # hide text: each is confirmed.
        self.answer("Choose main (first) text color:", "7")
        self.answer("use to set the main color:", "a")
        self.confirm("y")
        self.answer("Choose second text color:", "1")
        self.answer("use to set the second color:", "b")
        self.confirm("y")
        self.answer("Choose third text color:", "2")
        self.confirm("y")
        self.answer("use to set the third color:", "c")
        self.confirm("y")
        self.answer("Choose fourth text color:", "3")
        self.answer("use to set the fourth color:", "d")
        self.confirm("y")
        screen = lines(self.tmux.wait_text("Are your choices all OK? Y/N"))
        self.assertEqual(screen[7][23:54], "AColor1 BColor2 CColor3 DColor4")

        self.tmux.keys("y")
        screen = self.tmux.wait_text("EXIT=0")
        # The shell is told where the settings went.
        self.assertIn("kambrell: settings written to %s\n" % os.path.realpath(self.defaults), screen)
        with open(self.defaults, "rb") as f:
            self.assertEqual(f.read(), bytes.fromhex("1F02123F0515183908120202711741104211431244"))
        self.assertEqual(os.listdir(self.folder), ["VELLORIN.DEF"])

    def confirm(self, key):
        """Answers the question asked before a choice that hides text."""
        self.tmux.wait_text("Take it all the same? Y/N")
        self.tmux.keys(key)
        self.tmux.wait_for(lambda s: "Take it all the same? Y/N" not in s)

    def start_text_colours(self):
        """Runs the dialogue to the main colour, on a light gray screen."""
        self.tmux.start(KAMBRELL, cwd=self.folder)
        self.answer("Choose a screen background color by typing a number:", "8")
        self.answer("border around the text window? (Y/N)", "n")
        for prompt, value in (("left margin", "1"), ("right margin", "1"), ("top margin", "0"),
                              ("bottom margin", "0")):
            self.number(prompt, value)
        self.answer("listed at the top or bottom? T/B", "b")
        self.answer("Choose keyline background color:", "2")
        self.answer("Choose keyline foreground color:", "7")

    def test_choices_that_hide_text_are_confirmed_first(self):
        self.start_text_colours()
        # Light gray text on the light gray screen: said, and asked again on N.
        self.answer("Choose main (first) text color:", "7")
        screen = self.tmux.wait_text("Take it all the same? Y/N")
        self.assertIn("This color is the background:\n text in it cannot be seen.", screen)
        self.tmux.keys("n")
        self.answer("Choose main (first) text color:", "2")
        # A letter as a code character: every one of them would vanish.
        self.answer("use to set the main color:", "a")
        screen = self.tmux.wait_text("Take it all the same? Y/N")
        self.assertIn("Every A in the text will\n vanish: it switches colors.", screen)
        self.tmux.keys("n")
        self.answer("use to set the main color:", "~")
        self.answer("Choose second text color:", "4")
        self.answer("use to set the second color:", "7")
        self.tmux.wait_text("Every 7 in the text will")
        self.tmux.keys("y")
        self.answer("Choose third text color:", "1")
        self.answer("use to set the third color:", "{")
        self.answer("Choose fourth text color:", "6")
        self.answer("use to set the fourth color:", "}")
        self.answer("Are your choices all OK? Y/N", "y")
        self.tmux.wait_text("EXIT=0")
        with open(self.defaults, "rb") as f:
            self.assertEqual(f.read(), bytes.fromhex("00000150011902 4F011801011771 7E74 37 707B7E7D".replace(" ", "")))

    def test_digits_after_an_empty_answer_echo_behind_the_question(self):
        self.tmux.start(KAMBRELL, cwd=self.folder)
        self.answer("Choose a screen background color by typing a number:", "2")
        self.answer("border around the text window? (Y/N)", "y")
        self.answer("Please choose a border color:", "8")
        self.answer("Now select a border type:", "2")
        for prompt, value in (("Column for left border (1-18):", "1"), ("Column for right border (63-80):", "80"),
                              ("Row for top border (1-5):", "1")):
            self.number(prompt, value)
        prompt = "     Row for bottom border (21-25):"  # the terminal keeps no blank at a row's end
        self.tmux.wait_text(prompt)
        self.tmux.keys("Enter")
        self.tmux.keys("1", "0", "0")
        rows = lines(self.tmux.wait_text(prompt + " 100"))
        at = next(i for i, row in enumerate(rows) if row.startswith(prompt))
        self.assertEqual(rows[at].rstrip(), prompt + " 100")
        self.assertEqual(rows[at + 1].strip(), "")
        # Refused again: the attempt goes, and nothing of it is left below.
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: prompt + " 100" not in s)
        rows = lines(self.tmux.screen())
        self.assertEqual(rows[at].rstrip(), prompt)
        self.assertNotIn("100", "".join(rows))
        self.number("Row for bottom border (21-25):", "25")
        self.tmux.wait_text("Number of spaces for left margin (0-5):")

    def as_nobody(self):
        """The command that runs a copy of the editor in the work folder as
        an unprivileged user, for whom file modes hold (root passes them)."""
        os.chmod(self.tmux.dir, 0o755)
        os.chmod(self.folder, 0o777)
        program = os.path.join(self.folder, "kambrell")
        shutil.copy(KAMBRELL, program)
        os.chmod(program, 0o755)
        if os.geteuid() == 0:
            return "setpriv --reuid=nobody --regid=nogroup --clear-groups ./kambrell"
        return "./kambrell"

    def assert_refused_before_asking(self, command, reason):
        before = sorted(os.listdir(self.folder))
        self.tmux.start(command, cwd=self.folder)
        screen = self.tmux.wait_exit()
        self.assertIn("EXIT=1", screen)
        # The line is longer than the terminal's 80 columns: rows are joined.
        self.assertIn("kambrell: cannot write VELLORIN.DEF here: %s." % reason, "".join(screen.split("\n")))
        self.assertNotIn("Choose", screen)
        self.assertEqual(sorted(os.listdir(self.folder)), before)

    def test_read_only_defaults_file_refused_before_asking(self):
        # The mode binds root too: no one need run as another user.
        with open(self.defaults, "wb") as f:
            f.write(EARLIER)
        os.chmod(self.defaults, 0o444)
        self.assert_refused_before_asking(KAMBRELL, "the file is read-only (Permission denied)")
        with open(self.defaults, "rb") as f:
            self.assertEqual(f.read(), EARLIER)

    def test_folder_it_may_not_write_in_refused_before_asking(self):
        command = self.as_nobody()
        os.chmod(self.folder, 0o555)
        try:
            self.assert_refused_before_asking(command, "no file may be made in its folder (Permission denied)")
        finally:
            os.chmod(self.folder, 0o777)

    def test_a_write_that_fails_at_the_end_says_why_and_fails(self):
        # The folder is writable when the dialogue starts and no longer when
        # it ends: the editor runs as an unprivileged user, whom that binds.
        self.tmux.start(self.as_nobody(), cwd=self.folder)
        self.answer("Choose a screen background color by typing a number:", "8")
        self.answer("border around the text window? (Y/N)", "n")
        for prompt, value in (("left margin", "1"), ("right margin", "1"), ("top margin", "0"),
                              ("bottom margin", "0")):
            self.number(prompt, value)
        self.answer("listed at the top or bottom? T/B", "b")
        self.answer("Choose keyline background color:", "2")
        self.answer("Choose keyline foreground color:", "7")
        self.answer("Choose main (first) text color:", "2")
        self.answer("use to set the main color:", "~")
        for colour, digit, code in (("second", "4", "+"), ("third", "1", "{"), ("fourth", "6", "}")):
            self.answer("Choose %s text color:" % colour, digit)
            self.answer("use to set the %s color:" % colour, code)
        self.tmux.wait_text("Are your choices all OK? Y/N")
        os.chmod(self.folder, 0o555)
        self.tmux.keys("y")
        screen = self.tmux.wait_exit()
        os.chmod(self.folder, 0o777)
        self.assertIn("EXIT=1", screen)
        self.assertIn("Unable to write file VELLORIN.DEF.\nYou may be out of disk space.\n"
                      "Reason: no file may be made in its folder (Permission denied).\n", screen)
        self.assertEqual(sorted(os.listdir(self.folder)), ["kambrell"])

    def test_ctrl_c_at_a_question_writes_nothing(self):
        self.tmux.start(KAMBRELL, cwd=self.folder)
        self.answer("Choose a screen background color by typing a number:", "3")
        self.answer("border around the text window? (Y/N)", "n")
        self.tmux.wait_text("Number of spaces for left margin (0-5):")
        self.tmux.keys("4", "C-c")
        screen = self.tmux.wait_text("EXIT=255")
        self.assertIn("^C", screen)
        self.assertEqual(os.listdir(self.folder), [])


if __name__ == "__main__":
    unittest.main()
