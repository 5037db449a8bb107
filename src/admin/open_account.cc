// Opening an account. The file is opened for appending before the first prompt and held to the
// end; nothing is loaded, so numbers in use are not refused. A 201st record is refused: no
// table could ever hold it.
#include "admin/open_account.h"

#include <optional>

#include "admin/field_input.h"
#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "store/account_file.h"

namespace bank {

namespace {

constexpr std::string_view kStars = "*********************************************";
constexpr float kMinimumOpening = 5.0f;

}  // namespace

void add() {
  open_screen("CF");
  std::optional<file> account_file = open_append();
  if (!account_file) {
    line("用户不存在");
    return;
  }
  // A file that may be appended to but not read cannot be counted, and no other operation
  // could load what was added to it: it counts as a file that cannot be opened.
  int records = count_records(*account_file);
  if (records < 0) {
    line("用户不存在");
    return;
  }
  if (records >= kCapacity) {
    line("\t账户数量已达上限（200个），不能添加新账户。");
    return;
  }
  line(kDashes);
  line(kStars);
  depositor record;
  line("\n请输入储户帐号,并按回车键确认:");
  if (!read_field(record.number)) return;
  line("\n请输入储户姓名，并用回车键确认: ");
  if (!read_field(record.name)) return;
  line("\n请输入储户身份证号,并用回车键确认: ");
  if (!read_field(record.idcard)) return;
  line("\n请输入储户密码,并用回车键确认: ");
  // Echoed like every other answer: it is typed once, and an unseen typo would lock the account.
  std::optional<float> pass = input().read_float();
  if (!pass) return;
  line("\n请输入储户金额，并按回车键确认: ");
  std::optional<float> amount = input().read_float();
  if (!amount) return;
  if (*amount < kMinimumOpening) {
    line("\n 储户金额低于5元,不能添加成功 ");
    return;
  }
  set_password(record, *pass);
  record.balance = *amount;
  if (!append(*account_file, record)) {
    line(kNotSaved);
    return;
  }
  line("\t******  添加成功  ******");
  line(kStars);
  line(kDashes);
  account_file.reset();
  pause_screen();
}

}  // namespace bank
