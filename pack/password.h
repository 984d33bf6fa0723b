// The password that protects a file: taken from a file or typed on the
// terminal, and checked as the viewer will compare it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellorin::pack {

// How many times --ask-password asks before it gives up.
inline constexpr int PasswordAttempts = 3;

// What stops a password from protecting a file, in words: empty, or longer
// than the password block holds (counted in bytes, as it is stored, with how
// many bytes a character of it takes). Nothing when it will do.
std::optional<std::string> PasswordProblem(std::string_view password);

// A password typed once on the terminal without echo, to open a file.
// Throws Failure without a terminal.
std::string AskPassword();

// A new password typed on the terminal without echo, then again: each entry
// is checked as soon as it is typed, and a refused one is asked for again,
// up to PasswordAttempts times. Throws Failure with the last reason.
std::string AskNewPassword();

}  // namespace vellorin::pack
