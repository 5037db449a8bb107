// Balance enquiry: shows a logged-in depositor's balance.
#pragma once

namespace bank {

void find();

}  // namespace bank
