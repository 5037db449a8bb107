// The sixteen console colours as ANSI sequences.
#pragma once

#include <string>
#include <string_view>

namespace bank {

// Puts back the colours the terminal had before the program set any.
inline constexpr std::string_view kColourReset = "\x1b[0m";

// The sequence that sets the colours of a colour code: one or two hexadecimal digits,
// background then foreground, or a foreground alone on black. "" for a code that is not one.
std::string colour_sequence(std::string_view code);

}  // namespace bank
