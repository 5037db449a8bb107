// Reading a holder's texts (account number, name, ID-card number) for storing. A text that
// does not fit is refused and asked for again, never cut; how long a text the store's fields
// take is the store's to say.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "store/store.h"

namespace bank {

// True for a text that may be shown back safely: not empty, and no control byte (an escape
// sequence in a name would be played back by every later listing).
bool storable_text(std::string_view text);

// Reads a token into `text`, asking again until it is storable and the store's fields take it.
// False at the end of input.
bool read_text_answer(console& io, const store& accounts, std::string& text);

}  // namespace bank
