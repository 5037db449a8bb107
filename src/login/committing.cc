// The screens' side of a commit.
#include "login/committing.h"

namespace bank {

committing::committing(console& io)
    : io_(io), scope_{held_, [&io] {
                        io.line(kOtherCopySaving);
                        io.flush();
                      }} {}

committing::~committing() {
  io_.flush();
}

}  // namespace bank
