// The depositor menu.
#pragma once

namespace bank {

// Runs the depositor menu until 0 is chosen or the input ends.
void user();

}  // namespace bank
