// The keyboard commands: key decoding and the decision table,
// with the beeps it asks for and the ones it forbids.
#include <gtest/gtest.h>

#include "tests/viewer/test_support.h"
#include "viewer/stub.h"

namespace vellorin::stub {
namespace {

using testing::DocumentFile;
using testing::kCodes;
using testing::kColours;

// Keys built with keys::Word from two byte values; the table gives neither of them a command.
constexpr std::uint16_t kLetter = keys::Word(0x2D, 'x');
constexpr std::uint16_t kDigit = keys::Word(0x02, '1');
// As endX and endY, 100 means the end of the text is not in view.
constexpr std::uint8_t kOut = 100;

struct DecodeCase {
  std::uint16_t key;
  KeyAction action;
};

// Keys are read back in the order they were queued. A word of 72 and 'H' decodes to KeyNone, while
// a word of 0 and 27 decodes to KeyEsc.
TEST(ReadKeyAction, DecodesTheKeysOfTheTable) {
  const DecodeCase cases[] = {
      {keys::Up, KeyUp},         {keys::Down, KeyDown},   {keys::CtrlPgUp, KeyCtrlPgUp},
      {keys::Home, KeyHome},     {keys::CtrlPgDn, KeyCtrlPgDn}, {keys::End, KeyEnd},
      {keys::PgUp, KeyPgUp},     {keys::PgDn, KeyPgDn},   {keys::Esc, KeyEsc},
      {keys::AltP, KeyAltP},     {keys::Left, KeyNone},   {keys::F1, KeyNone},
      {keys::Enter, KeyNone},    {kLetter, KeyNone},      {keys::Word(72, 'H'), KeyNone},
      {keys::Word(0, 27), KeyEsc},
  };
  kit::TestBackend backend;
  kit::Start(backend);
  for (const DecodeCase& c : cases) backend.AddKey(c.key);
  for (const DecodeCase& c : cases) EXPECT_EQ(ReadKeyAction(), c.action) << std::hex << c.key;
}

// The backend logs each tone, so one Beep must record exactly one 200 Hz, 100 ms entry.
TEST(Beep, Sounds200HertzFor100Milliseconds) {
  kit::TestBackend backend;
  kit::Start(backend);
  Beep();
  ASSERT_EQ(backend.tones.size(), 1u);
  EXPECT_EQ(backend.tones[0].hertz, 200u);
  EXPECT_EQ(backend.tones[0].milliseconds, 100u);
}

// One call of GetCommand in a 10 x 5 window at the top left of the screen.
struct TableCase {
  const char* name;
  // The scroller's at-top and at-bottom flags before the call.
  bool atTop, atBottom;
  // The starting cursor, also copied into PrevX and PrevY.
  std::uint8_t curX, curY;
  std::uint8_t endX, endY;  // 100, 100: the end is out of view
  std::vector<std::uint16_t> keys;
  ScrollCommand command;
  // How many tones GetCommand sounded.
  int beeps;
  std::uint8_t curXAfter, curYAfter;
  // The flags GetCommand must leave. Most cases that end on Esc expect both to be false.
  bool atTopAfter, atBottomAfter;
};

class DecisionTable : public ::testing::TestWithParam<TableCase> {};

// GetCommand keeps reading keys until one yields a command. Keys that only beep or do nothing do
// not return, so such cases end with Esc. KeysLeft of 0 proves that every queued key was read.
TEST_P(DecisionTable, KeysGiveTheCommandsAndBeepsOfTheTable) {
  const TableCase& c = GetParam();
  kit::TestBackend backend;
  kit::Start(backend);
  DocumentFile doc("some text\r\n");
  // A 10 x 5 window at columns 1 to 10 and rows 1 to 5 over an 11-byte document.
  TextScroller s({1, 1, 10, 5}, kColours, kCodes, 4500, 15500, doc.TextStart(), doc.TextStart(),
                 doc.TextStart() + 10, doc.Path());
  s.AtTop = c.atTop;
  s.AtBottom = c.atBottom;
  s.CurX = s.PrevX = c.curX;
  s.CurY = s.PrevY = c.curY;
  for (std::uint16_t key : c.keys) backend.AddKey(key);
  // PrintRequested lives in the shared Stub(), so it is cleared before each case.
  Stub().PrintRequested = false;
  EXPECT_EQ(s.GetCommand(c.endX, c.endY), c.command);
  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_EQ(static_cast<int>(backend.tones.size()), c.beeps);
  EXPECT_EQ(s.CurX, c.curXAfter);
  EXPECT_EQ(s.CurY, c.curYAfter);
  EXPECT_EQ(s.AtTop, c.atTopAfter);
  EXPECT_EQ(s.AtBottom, c.atBottomAfter);
}

using K = std::vector<std::uint16_t>;

// For example, in WholeDocumentInView, PgUp, Home and CtrlPgUp at the top each beep and Down beeps
// with the end in view. The first PgDn moves the cursor silently to the end at (5,3), and the
// second beeps: five beeps in all. Up then still returns ScrollLineUp and clears AtTop. The Home
// cases show that after a beeping Home at the top, any key in between, even an ignored one, lets
// the next Home return ScrollTop.
INSTANTIATE_TEST_SUITE_P(
    Part16, DecisionTable,
    ::testing::Values(
        // End out of view.
        TableCase{"OutUpAtTopBeeps", true, false, 1, 1, kOut, kOut, K{keys::Up, keys::Esc}, ScrollQuit, 1, 1, 1, false, false},
        TableCase{"OutUp", false, false, 3, 2, kOut, kOut, K{keys::Up}, ScrollLineUp, 0, 3, 2, false, false},
        TableCase{"OutDown", true, false, 1, 1, kOut, kOut, K{keys::Down}, ScrollLineDown, 0, 1, 1, false, false},
        TableCase{"OutPgUpAtTopBeeps", true, false, 1, 1, kOut, kOut, K{keys::PgUp, keys::Esc}, ScrollQuit, 1, 1, 1, false, false},
        TableCase{"OutPgUp", false, false, 1, 1, kOut, kOut, K{keys::PgUp}, ScrollPageUp, 0, 1, 1, false, false},
        TableCase{"OutPgDn", true, false, 1, 1, kOut, kOut, K{keys::PgDn}, ScrollPageDown, 0, 1, 1, false, false},
        TableCase{"OutHomeAtTopBeeps", true, false, 1, 1, kOut, kOut, K{keys::Home, keys::Esc}, ScrollQuit, 1, 1, 1, false, false},
        TableCase{"OutHome", false, false, 4, 4, kOut, kOut, K{keys::Home}, ScrollTop, 0, 1, 1, true, false},
        TableCase{"OutCtrlPgUp", false, false, 4, 4, kOut, kOut, K{keys::CtrlPgUp}, ScrollTop, 0, 1, 1, true, false},
        TableCase{"OutEnd", false, false, 1, 1, kOut, kOut, K{keys::End}, ScrollBottom, 0, 10, 5, false, true},
        TableCase{"OutCtrlPgDn", false, false, 1, 1, kOut, kOut, K{keys::CtrlPgDn}, ScrollBottom, 0, 10, 5, false, true},
        TableCase{"OutEndAtBottomBeeps", false, true, 10, 5, kOut, kOut, K{keys::End, keys::Esc}, ScrollQuit, 1, 10, 5, false, false},
        TableCase{"OutOtherKeysDoNothing", false, false, 2, 2, kOut, kOut, K{kLetter, keys::F1, keys::Esc}, ScrollQuit, 0, 2, 2, false, false},
        // End in view at column 5 of row 3, cursor elsewhere.
        TableCase{"InUp", false, false, 1, 1, 5, 3, K{keys::Up}, ScrollLineUp, 0, 1, 1, false, false},
        TableCase{"InUpAtTopStillScrolls", true, false, 1, 1, 5, 3, K{keys::Up}, ScrollLineUp, 0, 1, 1, true, false},
        TableCase{"InDownBeeps", false, false, 1, 1, 5, 3, K{keys::Down, keys::Esc}, ScrollQuit, 1, 1, 1, false, false},
        TableCase{"InPgUpAtTopBeeps", true, false, 1, 1, 5, 3, K{keys::PgUp, keys::Esc}, ScrollQuit, 1, 1, 1, false, false},
        TableCase{"InPgUp", false, false, 1, 1, 5, 3, K{keys::PgUp}, ScrollPageUp, 0, 1, 1, false, false},
        TableCase{"InPgDnSilentlyToTheEnd", false, false, 1, 1, 5, 3, K{keys::PgDn, keys::Esc}, ScrollQuit, 0, 5, 3, false, false},
        TableCase{"InPgDnTwiceBeepsOnce", false, false, 1, 1, 5, 3, K{keys::PgDn, keys::PgDn, keys::Esc}, ScrollQuit, 1, 5, 3, false, false},
        TableCase{"InEndSilentlyToTheEnd", false, false, 1, 1, 5, 3, K{keys::End, keys::Esc}, ScrollQuit, 0, 5, 3, false, false},
        TableCase{"InEndThenEndBeeps", false, false, 1, 1, 5, 3, K{keys::End, keys::End, keys::Esc}, ScrollQuit, 1, 5, 3, false, false},
        TableCase{"InEndAtBottomBeeps", false, true, 1, 1, 5, 3, K{keys::End, keys::Esc}, ScrollQuit, 1, 1, 1, false, false},
        TableCase{"InHome", false, false, 1, 2, 5, 3, K{keys::Home}, ScrollTop, 0, 1, 1, true, false},
        // The cursor at the end.
        TableCase{"AtEndUp", false, false, 5, 3, 5, 3, K{keys::Up}, ScrollLineUp, 0, 5, 3, false, false},
        TableCase{"AtEndDownBeeps", false, false, 5, 3, 5, 3, K{keys::Down, keys::Esc}, ScrollQuit, 1, 5, 3, false, false},
        TableCase{"AtEndPgUp", false, false, 5, 3, 5, 3, K{keys::PgUp}, ScrollPageUp, 0, 5, 3, false, false},
        TableCase{"AtEndPgDnBeeps", false, false, 5, 3, 5, 3, K{keys::PgDn, keys::Esc}, ScrollQuit, 1, 5, 3, false, false},
        TableCase{"AtEndEndBeeps", false, false, 5, 3, 5, 3, K{keys::End, keys::Esc}, ScrollQuit, 1, 5, 3, false, false},
        TableCase{"AtEndCtrlPgDnBeeps", false, false, 5, 3, 5, 3, K{keys::CtrlPgDn, keys::Esc}, ScrollQuit, 1, 5, 3, false, false},
        // Step 3: a cursor after the end is brought back onto it first.
        TableCase{"CursorAfterTheEndComesBack", false, true, 10, 5, 5, 3, K{keys::End, keys::Esc}, ScrollQuit, 1, 5, 3, false, false},
        // An empty last row: the end one column left of the window.
        TableCase{"EndLeftOfTheWindow", false, false, 1, 1, 0, 3, K{keys::PgDn, keys::PgDn, keys::Esc}, ScrollQuit, 1, 0, 3, false, false},
        // Edge cases of the decision table.
        TableCase{"WholeDocumentInView", true, false, 1, 1, 5, 3,
                  K{keys::PgUp, keys::Home, keys::CtrlPgUp, keys::Down, keys::PgDn, keys::PgDn, keys::Up},
                  ScrollLineUp, 5, 5, 3, false, false},
        TableCase{"HomeLetterHome", true, false, 1, 1, kOut, kOut, K{keys::Home, kLetter, keys::Home}, ScrollTop, 1, 1, 1, true, false},
        TableCase{"HomeDigitHome", true, false, 1, 1, kOut, kOut, K{keys::Home, kDigit, keys::Home}, ScrollTop, 1, 1, 1, true, false},
        TableCase{"HomeEnterHome", true, false, 1, 1, kOut, kOut, K{keys::Home, keys::Enter, keys::Home}, ScrollTop, 1, 1, 1, true, false},
        TableCase{"HomeFunctionKeyHome", true, false, 1, 1, kOut, kOut, K{keys::Home, keys::F1, keys::Home}, ScrollTop, 1, 1, 1, true, false},
        TableCase{"AtTopUpBeepsWhileEndOutOfView", true, false, 1, 1, kOut, kOut, K{keys::Up, keys::PgUp, keys::Esc}, ScrollQuit, 2, 1, 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A scroller over columns 3 to 40 and rows 2 to 20, owned by the fixture and built on a freshly
// started backend.
class GetCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start(backend);
    s = MakeOwned<TextScroller>(WindowBytes{3, 2, 40, 20}, kColours, kCodes, 4500, 15500,
                                       doc.TextStart(), doc.TextStart(), doc.TextStart() + 10,
                                       doc.Path());
  }
  kit::TestBackend backend;
  DocumentFile doc{"some text\r\n"};
  Owned<TextScroller> s;
};

// ScrollLineUp is -1, so its 32-bit form has every bit set.
TEST_F(GetCommandTest, LineUpIsMinusOneIn32Bits) {
  s->AtTop = false;
  backend.AddKey(keys::Up);
  const ScrollCommand command = s->GetCommand(kOut, kOut);
  EXPECT_EQ(command, -1);
  EXPECT_EQ(static_cast<std::uint32_t>(command), 0xFFFFFFFFu);
}

// Alt+P sets the shared print flag and quits. The flag is cleared again so that later tests start
// without a print request.
TEST_F(GetCommandTest, AltPRequestsPrintingAndQuits) {
  Stub().PrintRequested = false;
  backend.AddKey(keys::AltP);
  EXPECT_EQ(s->GetCommand(5, 5), ScrollQuit);
  EXPECT_TRUE(Stub().PrintRequested);
  Stub().PrintRequested = false;
}

// The kit window, set beforehand to the scroller's rectangle, must read the same after GetCommand
// returns.
TEST_F(GetCommandTest, TheKitsWindowIsRestored) {
  kit::SetWindow(3, 2, 40, 20);
  backend.AddKey(keys::Esc);
  s->GetCommand(kOut, kOut);
  const kit::WindowRect w = kit::SaveWindowBounds();
  EXPECT_EQ(w.Left, 3);
  EXPECT_EQ(w.Top, 2);
  EXPECT_EQ(w.Right, 40);
  EXPECT_EQ(w.Bottom, 20);
}

// With AtTop left as the constructor set it, GetCommand moves the cursor from (9,9) to the
// window's top-left corner (3,2) and sends that position to the backend.
TEST_F(GetCommandTest, AtTopPutsTheCursorInTheTopLeftCorner) {
  s->CurX = 9;
  s->CurY = 9;
  backend.AddKey(keys::Esc);
  s->GetCommand(kOut, kOut);
  EXPECT_EQ(s->CurX, 3);
  EXPECT_EQ(s->CurY, 2);
  EXPECT_EQ(backend.lastCursor.Column, 3);
  EXPECT_EQ(backend.lastCursor.Row, 2);
}

}  // namespace
}  // namespace vellorin::stub
