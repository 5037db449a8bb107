// Opening an account: a new record appended to the account file.
#pragma once

namespace bank {

void add();

}  // namespace bank
