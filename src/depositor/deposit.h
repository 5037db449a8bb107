// Deposit: money paid into the account of a logged-in depositor, pass after pass.
#pragma once

namespace bank {

void in();

}  // namespace bank
