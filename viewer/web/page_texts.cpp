/*
 * Maps each page text id to a fixed English sentence held as a string literal.
 */
#include "viewer/web/page_texts.h"

namespace vellorin::web {

const char* PageText(int id) {
  switch (id) {
    case PasswordMissing: return "Access to this document requires a password.";
    case PasswordWrong: return "Wrong password.";
    case PasswordLabel: return "Password";
    case PasswordButton: return "Read";
    case Closed: return "The document is closed. Press Enter or reload the page to read it again.";
    // Any other id, negative or PageTextCount, gets an empty string, never null.
    default: return "";
  }
}

}  // namespace vellorin::web
