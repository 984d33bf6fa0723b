// What the viewer says while the terminal or the console window is smaller
// than the 80x25 screen, and how it is broken into lines: between words, so
// that no number is cut in two, whatever the width.
#pragma once

#include <string>
#include <string_view>

namespace vellorin::kit {

// The message for a display called `what` ("terminal", "window") of the
// given size: the size needed, the size it has, and that Esc leaves.
std::string TooSmallMessage(std::string_view what, int columns, int rows);

// The text broken at spaces into lines of at most width characters, one
// after the other with '\n' between them; a word longer than a line is cut.
// No line starts or ends with the space it was broken at.
std::string WrapWords(std::string_view text, int width);

}  // namespace vellorin::kit
