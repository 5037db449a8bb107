// The screens' side of a commit.
#include "login/committing.h"

#include <string>

namespace bank {

namespace {

// More verifiers than this take long enough to need a word on the screen.
constexpr int kQuietSealing = 10;

// Rewrites the progress line in place at a terminal, and erases it when the work is over, so
// that the screen afterwards reads as if it had never been there. Nothing on a file or a pipe.
void show_sealing(console& io, const seal_progress& p) {
  if (p.total <= kQuietSealing || !io.output_to_terminal()) return;
  if (p.over) {
    io.erase_line();
  } else {
    io.write("\r");
    io.write(kUpgrading);
    io.write(std::to_string(p.done) + "/" + std::to_string(p.total));
  }
  io.flush();
}

}  // namespace

committing::committing(console& io)
    : io_(io),
      scope_{held_,
             [&io] {
               io.line(kOtherCopySaving);
               io.flush();
             },
             [&io](const seal_progress& p) { show_sealing(io, p); }} {}

committing::~committing() {
  io_.flush();
}

}  // namespace bank
