/*
 * Tests the screen kit through the test back end, which takes scripted keys, keeps the text sent
 * to the shell, and ends a run by throwing ProgramEnded. SetUp starts the kit afresh for each
 * test. Tests that loop over cases call Start again, so each case begins with a clean screen and
 * its own key script. The checks cover windows, console wrapping and scrolling, centred and direct
 * writes, attributes, key reads and the line editor, Ctrl-Break, exit procedures, runtime errors,
 * and Unicode cells with wide characters and clusters.
 */
#include "kit/screen.h"

#include <gtest/gtest.h>

#include "kit/pc_keys.h"
#include "kit/test/backend.h"

namespace vellorin::kit {
namespace {

class ScreenKitTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(backend); }

  // Runs f, expecting the run to end; returns how.
  template <typename F>
  ProgramEnded ExpectEnd(F f) {
    // A run that returns normally counts as a failure; the empty ProgramEnded returned then only
    // lets the caller go on.
    try {
      f();
    } catch (const ProgramEnded& end) {
      return end;
    }
    ADD_FAILURE() << "the run did not end";
    return {};
  }

  TestBackend backend;
};

TEST_F(ScreenKitTest, ClearWindowTouchesOnlyTheWindow) {
  SetTextAttribute(0x1F);
  // The arguments are left, top, right, bottom, so the window is columns 3 to 5 of rows 2 and 3;
  // each probe below sits one cell past an edge and keeps the start attribute 0x07.
  SetWindow(3, 2, 5, 3);
  ClearWindow();
  EXPECT_EQ(ScreenAttr(2, 3), 0x1F);
  EXPECT_EQ(ScreenAttr(3, 5), 0x1F);
  EXPECT_EQ(ScreenAttr(2, 2), 0x07);
  EXPECT_EQ(ScreenAttr(2, 6), 0x07);
  EXPECT_EQ(ScreenAttr(4, 3), 0x07);
  // The cursor is reported relative to the window, and clearing puts it at the window's top-left
  // corner.
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ScreenKitTest, ImpossibleWindowIsIgnored) {
  SetWindow(10, 5, 20, 8);
  // Each case is rejected (left 0, right 81, right before left, bottom above top), so the window
  // 10,5,20,8 stays in force.
  for (auto [l, t, r, b] : {std::array{0, 1, 10, 10}, {1, 1, 81, 10}, {5, 5, 4, 10}, {1, 9, 10, 8}}) {
    SetWindow(l, t, r, b);
    const WindowRect w = SaveWindowBounds();
    EXPECT_EQ(w.Left, 10);
    EXPECT_EQ(w.Bottom, 8);
  }
}

TEST_F(ScreenKitTest, ConsoleWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  SetWindow(1, 1, 4, 2);
  ClearWindow();
  Write("abcdefgh");
  // "abcd" was scrolled up by the wrap after "efgh" filled the last row.
  EXPECT_EQ(ScreenRowText(1, 1, 4), "efgh");
  EXPECT_EQ(ScreenRowText(2, 1, 4), "    ");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(ScreenRowText(1, 5, 6), "  ");  // nothing beyond the window
}

TEST_F(ScreenKitTest, LineEndsMoveToTheNextRow) {
  SetWindow(5, 5, 20, 6);
  WriteLine("one");
  Write("two");
  EXPECT_EQ(ScreenRowText(5, 5, 7), "one");
  EXPECT_EQ(ScreenRowText(6, 5, 7), "two");
  // At the window's bottom each line end scrolls: this one lifts "two" to row 5, and the end after
  // "three" lifts that line there in turn.
  WriteLine();
  WriteLine("three");
  EXPECT_EQ(ScreenRowText(5, 5, 9), "three");
}

TEST_F(ScreenKitTest, WriteCentredFormula) {
  struct Case {
    int left, right;
    std::size_t length;
    int column;
  };
  // The column is left + (width − length) / 2, rounded down. For example, a window from 18 to 63
  // is 46 wide, and (46 − 42) / 2 = 2 puts the text at column 20. A width of 61 with 60 characters
  // gives 0.
  const Case cases[] = {{1, 80, 80, 1}, {1, 80, 60, 11}, {18, 63, 42, 20}, {3, 63, 60, 3}};
  for (const Case& c : cases) {
    Start(backend);
    SetWindow(c.left, 1, c.right, 25);
    WriteCentred(std::string(c.length, 'x'), 2, 0x70);
    EXPECT_EQ(ScreenChar(2, c.column), 'x') << c.left << "-" << c.right;
    if (c.column > 1) {
      EXPECT_EQ(ScreenChar(2, c.column - 1), ' ');
    }
    EXPECT_EQ(ScreenAttr(2, c.column + static_cast<int>(c.length) - 1), 0x70);
  }
}

TEST_F(ScreenKitTest, DirectWritesStopAtTheEdgesOfVideoMemory) {
  // Positions run on through video memory instead of stopping at a row's edge: "b" fills column 80
  // of row 25, and "c" would fall past the last cell, so it is dropped.
  WriteAt("abc", 25, 79, 0x1E);
  EXPECT_EQ(ScreenRowText(25, 79, 80), "ab");
  WriteAt("xyz", 0, 80, 0x1E);  // row 0, column 80 lies before the first cell
  EXPECT_EQ(ScreenRowText(1, 1, 3), "yz ");
  WriteAt("q", -5, 300, 0x1E);
  WriteAt("hello", 200, 1, 0x1E);
  WriteCharsAt("hello", 26, 1);
  // None of the three writes above reaches a cell, so row 1 still holds what the second write
  // left.
  EXPECT_EQ(ScreenRowText(1, 1, 3), "yz ");
}

TEST_F(ScreenKitTest, ForegroundAndBackgroundAreSetApart) {
  SetTextAttribute(0x07);
  SetBackground(1);
  SetForeground(15);
  // Background 1 goes into bits 4 to 6 and foreground 15 into bits 0 to 3, so 0x07 becomes 0x17
  // and then 0x1F.
  EXPECT_EQ(TextAttribute(), 0x1F);
  SetBackground(9);  // only the three background bits exist
  EXPECT_EQ(TextAttribute(), 0x1F);
}

TEST_F(ScreenKitTest, ExtendedKeyGivesZeroThenItsScanCode) {
  backend.AddKeys({keys::F1, keys::Word(0, 'y')});
  EXPECT_EQ(ReadKeyChar(), 0);
  // An extended key takes two reads, 0 and then its scan code; a word with a nonzero character,
  // like 'y' here, comes back in one read.
  EXPECT_EQ(ReadKeyChar(), 59);
  EXPECT_EQ(ReadKeyChar(), 'y');
}

TEST_F(ScreenKitTest, LineEditor) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;
    std::string line;
  };
  const Case cases[] = {
      {"plain", {'1', '2', keys::Enter}, "12"},
      {"backspace", {'1', '2', keys::Backspace, '3', keys::Enter}, "13"},
      {"esc clears", {'a', 'b', keys::Esc, 'c', keys::Enter}, "c"},
      {"extended keys ignored", {'a', keys::Left, keys::F1, 'b', keys::Enter}, "ab"},
      {"control characters ignored", {'a', 1, 127, 'b', keys::Enter}, "ab"},
  };
  for (const Case& c : cases) {
    Start(backend);
    for (std::uint16_t k : c.keys) backend.AddKey(k);
    EXPECT_EQ(ReadLine(), c.line) << c.name;
  }
}

TEST_F(ScreenKitTest, LineEditorEchoesAndHoldsAtMost126) {
  for (int i = 0; i < 130; ++i) backend.AddKey('x');
  backend.AddKey(keys::Enter);
  // Keys after the 126th are dropped and not echoed. Eighty echoes fill row 1, the other 46 wrap
  // onto row 2, and Enter leaves the cursor on row 3.
  EXPECT_EQ(ReadLine(), std::string(126, 'x'));
  EXPECT_EQ(ScreenRowText(1), std::string(80, 'x'));
  EXPECT_EQ(ScreenRowText(2, 1, 47), std::string(46, 'x') + " ");
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(ScreenKitTest, CtrlBreakAtAKeyReadEnds255WithCaretC) {
  SetWindow(1, 1, 80, 25);
  ClearWindow();
  Write("Question? ");
  backend.AddKeys({keys::CtrlBreak});
  const ProgramEnded end = ExpectEnd([] { ReadKeyChar(); });
  EXPECT_EQ(end.exitCode, 255);
  // The ^C is echoed at the cursor, right after the prompt, before the run ends with 255.
  EXPECT_EQ(ScreenRowText(1, 1, 12), "Question? ^C");
}

TEST_F(ScreenKitTest, CtrlBreakIsActedOnAfterTheNextConsoleWrite) {
  ClearWindow();
  backend.AddKey(keys::CtrlBreak);
  const ProgramEnded end = ExpectEnd([] { Write("12"); });
  EXPECT_EQ(end.exitCode, 255);
  // The pending break waits until the write is done, so both characters come before ^C.
  EXPECT_EQ(ScreenRowText(1, 1, 4), "12^C");
}

// Ctrl-Break at the viewer's key read ends the run there, never later at a
// normal end.
TEST_F(ScreenKitTest, ReadKeyCodeActsOnCtrlBreakAtOnce) {
  ClearWindow();
  backend.AddKeys({keys::Up, keys::CtrlBreak, keys::Esc});
  EXPECT_EQ(ReadKeyCode(), keys::Up);
  const ProgramEnded end = ExpectEnd([] { ReadKeyCode(); });
  EXPECT_EQ(end.exitCode, 255);
  EXPECT_EQ(end.shellText, "^C\n");
  // Ending the run uses up the break, so none is left pending.
  EXPECT_FALSE(CtrlBreakPending());
}

TEST_F(ScreenKitTest, ExitProceduresRunLastFirstAndOnce) {
  std::string order;
  AddExitProcedure([&] { order += "a"; });
  AddExitProcedure([&] { order += "b"; });
  EXPECT_EQ(ExpectEnd([] { Halt(3); }).exitCode, 3);
  // "b" was added last and runs first; each procedure runs only once.
  EXPECT_EQ(order, "ba");
}

TEST_F(ScreenKitTest, RuntimeErrorReportsTheLineAndCode) {
  // ENOENT maps to code 2, which the report line pads to 002.
  const ProgramEnded end = ExpectEnd([] { RuntimeErrorFromErrno(ENOENT, {0x0001, 0x0012}); });
  EXPECT_EQ(end.exitCode, 2);
  EXPECT_EQ(end.shellText, "Runtime error 002 at 0001:0012.\n");
}

TEST_F(ScreenKitTest, ConsoleTextBeforeTheScreenIsTakenGoesToTheShell) {
  WriteLine("early");
  EXPECT_EQ(backend.shellText, "early\r\n");
  EXPECT_FALSE(ScreenTaken());
  // Clearing the window takes the screen, so "late" goes to video memory and the shell text stays
  // as it was.
  ClearWindow();
  WriteLine("late");
  EXPECT_EQ(backend.shellText, "early\r\n");
}

TEST_F(ScreenKitTest, StartAttributeLosesItsBlinkBit) {
  TestBackend blinking(3, 0x9E);
  // The start attribute 0x9E loses bit 7 and becomes the text attribute 0x1E.
  Start(blinking);
  EXPECT_EQ(TextAttribute(), 0x1E);
}

// Unicode characters: a wide one covers the cell to its right, and any
// write over either half clears the whole character, so no half is left.
TEST_F(ScreenKitTest, AWideCharacterIsWrittenAndClearedWhole) {
  WriteTextAt(U"\u6771", 2, 3, 10, 0x1E);
  EXPECT_EQ(ScreenRowGlyphs(3, 9, 12), " \u6771 ");
  // Unicode cells are indexed (row − 1) × ScreenColumns + column − 1, so this is row 3, column 11,
  // the wide character's right half.
  EXPECT_EQ(PeekUnicode().cells[2 * ScreenColumns + 10], UnicodeCells::Covered);
  EXPECT_EQ(ScreenAttr(3, 11), 0x1E);
  EXPECT_EQ(ScreenChar(3, 10), '?') << "video memory holds the nearest code page byte";

  WriteAt("x", 3, 11, 0x07);  // the right half
  EXPECT_EQ(ScreenRowGlyphs(3, 9, 12), "  x ");
  WriteTextAt(U"\u4EAC", 2, 3, 10, 0x1E);
  // Writing over the left half clears the right half too, so column 11 goes back to a plain byte
  // cell.
  WriteTextAt(U"a", 1, 3, 10, 0x1E);  // the left half
  EXPECT_EQ(ScreenRowGlyphs(3, 9, 12), " a  ");
  EXPECT_EQ(PeekUnicode().cells[2 * ScreenColumns + 10], UnicodeCells::Byte);

  // Two wide characters, overwritten by one that straddles both.
  WriteTextAt(U"\u6771", 2, 4, 1, 0x07);
  WriteTextAt(U"\u4EAC", 2, 4, 3, 0x07);
  // This character covers columns 2 and 3, which clears the left character's column 1 and the
  // right character's column 4, leaving both of those as blanks.
  WriteTextAt(U"\u5927", 2, 4, 2, 0x07);
  EXPECT_EQ(ScreenRowGlyphs(4, 1, 5), " \u5927  ");

  SetWindow(1, 4, 80, 4);
  ClearWindow();
  EXPECT_EQ(ScreenRowGlyphs(4, 1, 5), "     ");
}

TEST_F(ScreenKitTest, ClustersAndWhatCannotBeWritten) {
  WriteTextAt(U"e\u0301", 1, 1, 1, 0x07);
  WriteTextAt(U"\U0001F1F5\U0001F1F9", 2, 1, 2, 0x07);
  WriteTextAt(U"e\u0301", 1, 1, 4, 0x07);
  EXPECT_EQ(ScreenRowGlyphs(1, 1, 4), "e\u0301\U0001F1F5\U0001F1F9e\u0301");
  EXPECT_EQ(PeekUnicode().cells[0], PeekUnicode().cells[3]) << "one cluster, one number";
  EXPECT_EQ(ScreenChar(1, 1), 'e');
  WriteTextAt(U"\u6771", 2, 1, 80, 0x07);  // would reach past the row
  // A wide character that does not fit in the row is not written at all, so column 80 keeps its
  // blank.
  EXPECT_EQ(ScreenChar(1, 80), ' ');
  EXPECT_EQ(PeekUnicode().cells[79], UnicodeCells::Byte);
  WriteTextAt(U"\u0007", 1, 1, 79, 0x07);  // a terminal would ring its bell
  EXPECT_EQ(ScreenRowGlyphs(1, 79, 79), "\uFFFD");
}

// Clusters no cell shows any more are let go once there are many, and the
// ones shown keep showing.
TEST_F(ScreenKitTest, TheClusterTableKeepsWhatTheScreenShows) {
  WriteTextAt(U"a\u0302", 1, 2, 1, 0x07);
  const std::uint32_t generation = PeekUnicode().clusters.Generation();
  std::u32string cluster = U"b\u0301\u0302";
  // Each pass writes a new cluster into the same cell at row 1, so the one before is shown
  // nowhere; the loop stops at the first change of generation, when the table is rebuilt.
  for (char32_t c = 0x4E00; PeekUnicode().clusters.Generation() == generation; ++c) {
    cluster[0] = c;
    WriteTextAt(cluster, 2, 1, 1, 0x07);
  }
  EXPECT_EQ(ScreenRowGlyphs(2, 1, 1), "a\u0302");
  // After the rebuild the table is small, under 100 bytes, and still holds the cluster shown on
  // row 2.
  EXPECT_LT(PeekUnicode().clusters.Bytes(), 100u);
}

}  // namespace
}  // namespace vellorin::kit
