// Keyboard commands: key presses become ScrollCommands, cursor
// moves or a beep, depending on where the view stands.
#include "kit/screen.h"
#include "viewer/stub.h"
#include "viewer/text_scroller.h"

namespace vellorin::stub {
namespace {

constexpr std::uint8_t kEscChar = 27;
constexpr std::uint8_t kOutOfView = 100;  // EndX, EndY when the end is not shown

bool InSet(std::uint16_t set, KeyAction action) { return (set >> action) & 1u; }

// The three columns of the decision table.
enum class EndState { OutOfView, InView, CursorAtEnd };

}  // namespace

void Beep() {
  kit::ToneOn(200);
  kit::PauseMs(100);
  kit::ToneOff();
}

KeyAction ReadKeyAction() {
  const std::uint16_t word = kit::ReadKeyCode();
  const auto character = static_cast<std::uint8_t>(word & 0xFF);
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  if (character == kEscChar) return KeyEsc;
  if (character != 0) return KeyNone;
  switch (scan) {
    case 72: return KeyUp;
    case 80: return KeyDown;
    case 132: return KeyCtrlPgUp;
    case 71: return KeyHome;
    case 118: return KeyCtrlPgDn;
    case 79: return KeyEnd;
    case 73: return KeyPgUp;
    case 81: return KeyPgDn;
    case 25: return KeyAltP;
    default: return KeyNone;
  }
}

// Slot 1. The hidden cursor's position is state the decision table reads;
// moving the kit's cursor has no visible effect.
void CursorWindow::PlaceCursor(std::uint8_t /*oldX*/, std::uint8_t /*oldY*/, std::uint8_t newX,
                               std::uint8_t newY) {
  kit::MoveCursor(newX, newY);
}

// Slot 0: waits for keys until one of them yields a command, never 0.
ScrollCommand CursorWindow::GetCommand(std::uint8_t endX, std::uint8_t endY) {
  // The whole screen is the window, so cursor positions are screen ones.
  SavedWindow = kit::SaveWindowBounds();
  kit::SetWindow(1, 1, kit::ScreenColumns, kit::ScreenRows);
  std::int8_t command = 0;
  // A cursor after the end of the text goes back onto it.
  if (endX < kOutOfView && (CurY > endY || (CurY == endY && CurX > endX))) {
    CurX = endX;
    CurY = endY;
  }
  // After a move to the top the cursor sits in the window's top left corner.
  if (AtTop) {
    CurX = WinX1;
    CurY = WinY1;
  }
  PlaceCursor(PrevX, PrevY, CurX, CurY);
  // Keys are read until one of them makes a command.
  while (command == 0) {
    PrevX = CurX;
    PrevY = CurY;
    const KeyAction action = ReadKeyAction();
    if (!InSet(UpwardKeys, action)) AtTop = false;
    if (!InSet(BottomKeys, action)) AtBottom = false;
    EndState column = EndState::InView;
    if (endX >= kOutOfView) {
      column = EndState::OutOfView;
    } else if (CurX == endX && CurY == endY) {
      column = EndState::CursorAtEnd;
    }
    switch (action) {
      case KeyUp:
        if (column == EndState::OutOfView && AtTop) {
          Beep();
        } else {
          command = ScrollLineUp;
        }
        break;
      case KeyDown:
        if (column == EndState::OutOfView) {
          command = ScrollLineDown;
        } else {
          Beep();
        }
        break;
      case KeyPgUp:
        if (column != EndState::CursorAtEnd && AtTop) {
          Beep();
        } else {
          command = ScrollPageUp;
        }
        break;
      case KeyPgDn:
        if (column == EndState::OutOfView) {
          command = ScrollPageDown;
        } else if (column == EndState::InView) {
          CurX = endX;
          CurY = endY;
        } else {
          Beep();
        }
        break;
      case KeyCtrlPgUp:
      case KeyHome:
        if (AtTop) {
          Beep();
        } else {
          CurX = WinX1;
          CurY = WinY1;
          AtTop = true;
          command = ScrollTop;
        }
        break;
      case KeyCtrlPgDn:
      case KeyEnd:
        if (column == EndState::CursorAtEnd || AtBottom) {
          Beep();
        } else if (column == EndState::OutOfView) {
          CurX = WinX2;
          CurY = WinY2;
          AtBottom = true;
          command = ScrollBottom;
        } else {
          CurX = endX;
          CurY = endY;
          AtBottom = true;
        }
        break;
      case KeyAltP:
        Stub().PrintRequested = true;
        command = ScrollQuit;
        break;
      case KeyEsc:
        command = ScrollQuit;
        break;
      case KeyNone:
        break;
    }
    // A key that made no command still moves the cursor.
    if (command == 0) PlaceCursor(PrevX, PrevY, CurX, CurY);
  }
  // Produced in 8 bits, handed over sign-extended.
  kit::RestoreWindowBounds(SavedWindow);
  return static_cast<ScrollCommand>(command);
}

}  // namespace vellorin::stub
