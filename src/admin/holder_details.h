// Changing an account holder's name and ID-card number.
#pragma once

namespace bank {

void mod();

}  // namespace bank
