// The screens' side of a commit.
#include "login/committing.h"

#include <string>

#include "login/file_report.h"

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

bool commit_and_report(console& io, account_table& table, account_ref& who,
                       const account_change& change,
                       std::initializer_list<std::string_view> done_lines) {
  committing step(io);
  commit_result result = commit(table, who, change, step.scope());
  if (!result.ok()) {
    report_failed_commit(io, result);
    return false;
  }
  for (std::string_view text : done_lines) io.line(text);
  return true;
}

}  // namespace bank
