// What a page says outside its 80x25 screen: the password's questions and
// the line left after the reader has closed the document. The page's script
// asks the module for them, so that they are the viewer's words wherever
// they are shown.
#pragma once

namespace vellorin::web {

enum PageTextId : int {
  PasswordMissing = 0,  // the document needs a password
  PasswordWrong = 1,    // the one given does not open it
  PasswordLabel = 2,
  PasswordButton = 3,
  Closed = 4,           // the line on the cleared screen after Esc
  PageTextCount = 5,
};

// The text, or an empty one for an id outside the list.
const char* PageText(int id);

}  // namespace vellorin::web
