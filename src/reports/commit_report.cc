// The screens' side of a commit.
#include "reports/commit_report.h"

#include <string>

#include "reports/file_report.h"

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

void report_failed_commit(console& io, const commit_result& result) {
  switch (result.what) {
    case commit_result::account_gone:
      io.line(kAccountChanged);
      return;
    case commit_result::table_full:
      io.line(kTableFull);
      return;
    case commit_result::file_malformed:
      io.line(kFileMalformed);
      return;
    case commit_result::number_in_use:
      io.line(kNumberInUse);
      return;
    case commit_result::file_lost:
      io.line(kFileLost);
      io.line(kNotSaved);
      return;
    case commit_result::outcome_unknown:
      io.write(kOutcomeUnknown);
      io.write_stored(result.after.number);
      io.write(kOutcomeLookUp);
      return;
    case commit_result::done:
    case commit_result::invalid_amount:
    case commit_result::insufficient_funds:
    case commit_result::not_saved:
      if (!result.cause.empty()) {
        io.line(result.cause);
        io.line(kNotSaved);
        return;
      }
      report_not_saved(io, result.io);
      return;
  }
}

namespace {

// Makes the commit while the step lives, then writes the result's lines.
template <typename Commit>
commit_result report_step(console& io, Commit commit,
                          std::initializer_list<std::string_view> done_lines) {
  committing step(io);
  commit_result result = commit(step.scope());
  if (!result.ok()) {
    report_failed_commit(io, result);
    return result;
  }
  for (std::string_view text : done_lines) io.line(text);
  return result;
}

}  // namespace

commit_result commit_and_report(console& io, store& accounts, const logged_in& who,
                                const account_change& change,
                                std::initializer_list<std::string_view> done_lines) {
  return report_step(
      io, [&](const commit_scope& scope) { return accounts.commit(who, change, scope); },
      done_lines);
}

commit_result commit_and_report(console& io, store& accounts, const held_account& opened,
                                std::initializer_list<std::string_view> done_lines) {
  return report_step(
      io, [&](const commit_scope& scope) { return accounts.commit_opening(opened, scope); },
      done_lines);
}

}  // namespace bank
