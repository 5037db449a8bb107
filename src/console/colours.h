// The console's colour codes, as its "color" command takes them.
#pragma once

#include <optional>
#include <string_view>

#include "platform/screen.h"

namespace bank {

// The colours of a colour code: one or two hexadecimal digits, background then foreground, or a
// foreground alone on black. Nothing for a code that is not one.
std::optional<colour_pair> colours_of(std::string_view code);

}  // namespace bank
