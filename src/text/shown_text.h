// Stored texts as the screen shows them: as they are stored, except the bytes that would act on
// the terminal instead of being shown.
#pragma once

#include <string>
#include <string_view>

namespace bank {

// The bytes of a stored text in the form they are written to the screen: each C0 control byte
// and DEL in caret notation ("\x1b" as "^[", "\x7f" as "^?", "\x01" as "^A") and, when the screen
// takes UTF-8, each UTF-8 form of U+0080 to U+009F (the C1 controls, "\xc2\x9b" among them) as
// "?". Every other byte is kept as it is, so a name in UTF-8 or GBK shows as typed.
std::string shown_safely(std::string_view bytes, bool utf8);

}  // namespace bank
