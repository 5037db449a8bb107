// Looking accounts up by number, and listing them all; neither changes anything.
#pragma once

namespace bank {

void search();
void read();

}  // namespace bank
