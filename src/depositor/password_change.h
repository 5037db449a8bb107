// Password change: gives a logged-in depositor's account a new password.
#pragma once

namespace bank {

void change();

}  // namespace bank
