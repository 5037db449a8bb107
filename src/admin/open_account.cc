// Opening an account. Before the first prompt the store must say it has room (the folder's: the
// file opens for appending, holds fewer than 200 records and none that cannot be read, after
// which no load could reach a new one); the account is added to the store as it stands at the
// commit, which asks again. So is a number that an account already holds, tested once, at the
// commit, so that of two copies opening one number at once the second is refused.
#include <optional>
#include <string>

#include "admin/admin_operations.h"
#include "admin/text_answer.h"
#include "console/screen.h"
#include "reports/commit_report.h"

namespace bank {
namespace {

constexpr std::string_view kStars = "*********************************************";
constexpr money kMinimumOpening = money::yuan(5);

}  // namespace

void open_account(console& io, store& accounts) {
  open_screen(io, "CF");
  switch (accounts.room_for_opening()) {
    case opening_room::room:
      break;
    case opening_room::cannot_open:
      io.line("用户不存在");
      return;
    case opening_room::full:
      io.line(kTableFull);
      return;
    case opening_room::malformed:
      io.line(kFileMalformed);
      return;
  }
  io.line(kDashes);
  io.line(kStars);
  held_account record;
  io.line("\n请输入储户帐号,并按回车键确认:");
  if (!read_text_answer(io, accounts, record.number)) return;
  io.line("\n请输入储户姓名，并用回车键确认: ");
  if (!read_text_answer(io, accounts, record.name)) return;
  io.line("\n请输入储户身份证号,并用回车键确认: ");
  if (!read_text_answer(io, accounts, record.idcard)) return;
  io.line("\n请输入储户密码,并用回车键确认: ");
  // Echoed like every other answer: it is typed once, and an unseen typo would lock the account.
  std::optional<float> pass = io.read_number();
  if (!pass) return;
  io.line("\n请输入储户金额，并按回车键确认: ");
  std::optional<money> amount = io.read_amount();
  if (!amount) return;
  if (*amount < kMinimumOpening) {
    io.line("\n 储户金额低于5元,不能添加成功 ");
    return;
  }
  record.pass = password::in_clear(*pass);
  record.balance = *amount;
  if (!commit_and_report(io, accounts, record, {"\t******  添加成功  ******", kStars, kDashes})
           .ok()) {
    return;
  }
  io.pause_screen();
}

}  // namespace bank
