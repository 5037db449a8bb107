// Reading a holder's text fields (account number, name, ID-card number) for storing.
#pragma once

#include <string_view>

#include "store/depositor.h"

namespace bank {

// True for a text that may be stored: 1 to 19 bytes and no control byte (an escape sequence in
// a name would be played back by every later listing).
bool storable_text(std::string_view text);

// Reads a token into the field, asking again until it is storable. False at the end of input.
bool read_field(char (&field)[kTextField]);

}  // namespace bank
