// Stored texts as the screen shows them: as they are stored, except the bytes that would act on
// the terminal, or make it show the rest of the screen otherwise, instead of being shown.
#pragma once

#include <string>
#include <string_view>

namespace bank {

// The bytes of a stored text in the form they are written to the screen. Each C0 control byte
// and DEL is shown in caret notation ("\x1b" as "^[", "\x7f" as "^?", "\x01" as "^A"). When the
// screen takes UTF-8, each byte that is not part of a well-formed UTF-8 character (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF) is one "?", and so is each C1 control
// (U+0080 to U+009F, CSI among them) and each of the direction controls U+061C, U+200E, U+200F,
// U+202A to U+202E and U+2066 to U+2069, which would reorder what follows on the line. When it
// takes GBK, each byte that is not part of a GBK character is one "?". Every other byte is kept
// as it is, so a name in UTF-8 or GBK shows as typed.
std::string shown_safely(std::string_view bytes, bool utf8);

// The bytes with only the first rule applied: each C0 control byte and DEL in caret notation.
// For a screen that decodes the bytes itself and applies the rest of the rule to what it decodes
// (a Windows console, in its own code page).
std::string controls_shown(std::string_view bytes);

}  // namespace bank
