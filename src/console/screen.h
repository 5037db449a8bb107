// What every operation screen shares: its opening, and the question whether to go on.
#pragma once

#include <string_view>

namespace bank {

// Sets the operation's colours, clears the screen and writes the line "\n\n".
void open_screen(std::string_view colour_code);

// Writes the question as a line and reads a number: false for 2 (and at the end of input),
// true for every other answer.
bool ask_repeat(std::string_view question);

// The separator lines that recur on many screens.
inline constexpr std::string_view kDashes =
    "----*----*----*----*----*----*----*----*----*----*----*----";
inline constexpr std::string_view kShortDashes =
    "\n----*----*----*----*----*----*----*----*----*----*----*-";

// The line that stands in for an operation's success lines when its change did not reach the
// account file.
inline constexpr std::string_view kNotSaved = "\t账户文件保存失败，本次操作未生效。";

}  // namespace bank
