// Reading a holder's texts (account number, name, ID-card number) for storing. A text that
// does not fit is refused and asked for again, never cut.
#pragma once

#include <string_view>

#include "console/console.h"
#include "store/account.h"

namespace bank {

// True for a text that may be stored: 1 to 19 bytes and no control byte (an escape sequence in
// a name would be played back by every later listing).
bool storable_text(std::string_view text);

// Reads a token into the field, asking again until it is storable. False at the end of input.
bool read_text_answer(console& io, text_field& field);

}  // namespace bank
