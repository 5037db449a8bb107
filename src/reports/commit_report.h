// The screens' side of a commit: the signals that would end or stop the program are held from
// the moment the lock is held until the result's lines are on the screen (before it, while
// verifiers are made or another copy's lock is awaited, they end the program with nothing
// changed), a person kept waiting by another copy is told why, and the result of every change is
// said the same way.
#pragma once

#include <initializer_list>
#include <string_view>

#include "console/console.h"
#include "store/commit_scope.h"
#include "store/store.h"

namespace bank {

// The line that shows, in place, how far the upgrade of an older file's clear passwords has come.
inline constexpr std::string_view kUpgrading = "\t正在升级账户文件的密码保护：";

// The line shown when another copy has held the lock for two seconds.
inline constexpr std::string_view kOtherCopySaving = "\t另一窗口正在保存账户文件，请稍候……";

// The line that stands in for an operation's success lines when another copy closed the account
// or changed its password after the login.
inline constexpr std::string_view kAccountChanged = "\t该账户已被修改或删除，本次操作未生效。";

// The lines of an opening refused under the lock.
inline constexpr std::string_view kTableFull = "\t账户数量已达上限（200个），不能添加新账户。";
inline constexpr std::string_view kFileMalformed = "\t账户文件中有格式错误的记录，不能添加新账户。";
inline constexpr std::string_view kNumberInUse = "\t该账号已存在，不能重复添加。";
// The store's line for an opening into a missing or empty account file while the journal holds
// accounts, before the failed-save line.
inline constexpr std::string_view kFileLost =
    "账户文件不存在或为空，交易日志中却有账户：请先运行 bank rebuild 重建账户文件。";

// The lines of a change sent to a store that never answered, around the account's number: it may
// have been made, and is never retried unseen, nor said to have failed.
inline constexpr std::string_view kOutcomeUnknown =
    "\t本次操作已提交，但未收到答复，不能确定是否生效：请用 bank statement ";
inline constexpr std::string_view kOutcomeLookUp = " 查看。\n";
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

// The lines of a commit that was not made for a reason every change shares: the account gone,
// a full or malformed file or a number in use (an opening), the file not written (or the store's
// own cause), or no answer from the store.
void report_failed_commit(console& io, const commit_result& result);

// Commits the change to the account `who` logged in to, then writes `done_lines` when it was
// made, or the lines of why it was not, before a held signal may end the program. The result.
commit_result commit_and_report(console& io, store& accounts, const logged_in& who,
                                const account_change& change,
                                std::initializer_list<std::string_view> done_lines);

// The same for an opening: the new account appended to the file as it stands under the lock.
commit_result commit_and_report(console& io, store& accounts, const held_account& opened,
                                std::initializer_list<std::string_view> done_lines);

}  // namespace bank
