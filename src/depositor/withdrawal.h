// Withdrawal: money paid out of the account of a logged-in depositor, pass after pass.
#pragma once

namespace bank {

void out();

}  // namespace bank
