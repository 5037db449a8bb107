// What every operation screen shares: its opening, and the question whether to go on.
#pragma once

#include <string_view>

#include "console/console.h"

namespace bank {

// Sets the operation's colours, clears the screen and writes the line "\n\n".
void open_screen(console& io, std::string_view colour_code);

// Writes the question as a line and reads a number: false for 2 (and at the end of input),
// true for every other answer.
bool ask_repeat(console& io, std::string_view question);

// The separator lines that recur on many screens.
inline constexpr std::string_view kDashes =
    "----*----*----*----*----*----*----*----*----*----*----*----";
inline constexpr std::string_view kShortDashes =
    "\n----*----*----*----*----*----*----*----*----*----*----*-";

}  // namespace bank
