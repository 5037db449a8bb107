// A change of the folder's files as a screen makes it: the signals that would end or stop the
// program are held from the moment the lock is held until the result's lines are on the screen
// (before it, while verifiers are made or another copy's lock is awaited, they end the program
// with nothing changed), and a person kept waiting by another copy is told why.
#pragma once

#include <initializer_list>
#include <string_view>

#include "console/console.h"
#include "store/commit.h"
#include "store/commit_scope.h"

namespace bank {

// The line that shows, in place, how far the upgrade of an older file's clear passwords has come.
inline constexpr std::string_view kUpgrading = "\t正在升级账户文件的密码保护：";

// The line shown when another copy has held the lock for two seconds.
inline constexpr std::string_view kOtherCopySaving = "\t另一窗口正在保存账户文件，请稍候……";

// Lives from before the commit until the result's lines are written. When it goes, the lines
// are put on the screen first; only then can a Ctrl-C held since the lock end the program.
class committing {
 public:
  explicit committing(console& io);
  ~committing();
  committing(const committing&) = delete;
  committing& operator=(const committing&) = delete;

  const commit_scope& scope() const { return scope_; }

 private:
  console& io_;
  signals_held_from_begin held_;
  commit_scope scope_;
};

// Commits the change to the record `who` found, then writes `done_lines` when it was made, or
// the lines of why it was not, before a held signal may end the program. True when made.
bool commit_and_report(console& io, account_table& table, account_ref& who,
                       const account_change& change,
                       std::initializer_list<std::string_view> done_lines);

}  // namespace bank
