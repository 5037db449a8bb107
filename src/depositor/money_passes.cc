// The login and pass loop of deposit and withdrawal, and the lines of each pass's result.
#include "depositor/money_passes.h"

#include "console/screen.h"
#include "login/login.h"
#include "reports/commit_report.h"
#include "text/money.h"

namespace bank {
namespace {

// Logs a depositor in once, then repeats a pass: read an amount, build the change for the screen's
// direction, commit it, show the result, pause and ask. The logged_in value carries the record
// from one pass to the next. The balance shown comes from the commit's result and is not worked
// out here.
constexpr std::string_view kStars = "****************************************************";

void show_deposit(console& io, const commit_result& result) {
  io.write("\n\t存款成功，你目前的账户余额为：");
  io.write(two_decimals(result.after.balance).view());
  io.write("\n");
  io.line(kStars);
  io.line(kShortDashes);
}

void show_withdrawal(console& io, money amount, const commit_result& result) {
  io.write("取款成功，你已取走");
  io.write(two_decimals(amount).view());
  io.write("元金额。\n");
  io.write("\t取款成功，你目前的账户余额为：");
  io.write(two_decimals(result.after.balance).view());
  io.write("\n");
  io.line("\n" + std::string(kStars));
  io.line(kShortDashes);
}

void show_result(console& io, const money_screen& screen, money amount,
                 const commit_result& result) {
  switch (result.what) {
    case commit_result::done:
      if (screen.paying_in) {
        show_deposit(io, result);
      } else {
        show_withdrawal(io, amount, result);
      }
      return;
    case commit_result::invalid_amount:
      io.line("\t金额无效，操作失败。");
      return;
    case commit_result::insufficient_funds:
      io.line("\t对不起，你的余额不足，取款失败。");
      return;
    case commit_result::account_gone:
    case commit_result::table_full:
    case commit_result::file_malformed:
    case commit_result::number_in_use:
    case commit_result::file_lost:
    case commit_result::not_saved:
    case commit_result::outcome_unknown:
      report_failed_commit(io, result);
      return;
  }
}

}  // namespace

void run_money_passes(console& io, store& accounts, const money_screen& screen) {
  std::optional<logged_in> who = log_in(io, accounts, {kNoSuchAccount, true});
  if (!who) return;
  do {
    io.line(screen.amount_prompt);
    std::optional<money> amount = io.read_amount();
    if (!amount) return;
    account_change change = screen.paying_in ? account_change::deposit_of(*amount)
                                             : account_change::withdrawal_of(*amount);
    {
      // The inner block ends step before the pause: its destructor flushes the result lines and
      // then the held signals are let go, so a Ctrl-C is not kept back during the key wait.
      committing step(io);
      commit_result result = accounts.commit(*who, change, step.scope());
      show_result(io, screen, *amount, result);
      // The next pass's account is the one the file now holds.
      if (result.ok()) who->record = result.after;
    }
    io.pause_screen();
  } while (ask_repeat(io, screen.question));
}

}  // namespace bank
