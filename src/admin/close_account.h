// Closing accounts: records removed one per pass, the file rewritten after each.
#pragma once

namespace bank {

void del();

}  // namespace bank
