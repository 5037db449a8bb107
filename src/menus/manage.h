// The administrator menu.
#pragma once

namespace bank {

// Runs the administrator menu until 0 is chosen or the input ends.
void manage();

}  // namespace bank
