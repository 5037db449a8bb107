// Opening an account. Before the first prompt the file must open for appending and have room;
// the record is appended to the file as it stands at the commit. A 201st record is refused, and
// so is a record after one that cannot be read: no load could ever reach it. So is a number that
// a record already holds, tested once, at the commit, so that of two copies opening one number at
// once the second is refused.
#include <optional>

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
  std::optional<record_census> records = accounts.census_for_opening();
  if (!records) {
    io.line("用户不存在");
    return;
  }
  if (records->readable >= kCapacity) {
    io.line(kTableFull);
    return;
  }
  // A load stops at a record it cannot read, so a record added after one could never be read.
  if (records->malformed) {
    io.line(kFileMalformed);
    return;
  }
  io.line(kDashes);
  io.line(kStars);
  account record;
  io.line("\n请输入储户帐号,并按回车键确认:");
  if (!read_text_answer(io, record.number)) return;
  io.line("\n请输入储户姓名，并用回车键确认: ");
  if (!read_text_answer(io, record.name)) return;
  io.line("\n请输入储户身份证号,并用回车键确认: ");
  if (!read_text_answer(io, record.idcard)) return;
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
