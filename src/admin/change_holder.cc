// Changing a holder's name and ID-card number. Every pass loads the file afresh, so it starts
// from what the previous pass wrote.
#include <string>
#include <utility>

#include "admin/admin_operations.h"
#include "admin/text_answer.h"
#include "console/screen.h"
#include "login/login.h"
#include "reports/commit_report.h"

namespace bank {
namespace {
constexpr std::string_view kStars = "**********************************************************";
}  // namespace

void change_holder(console& io, store& accounts) {
  open_screen(io, "8");
  do {
    io.line(kDashes);
    io.line(kStars);
    io.line("请输入要更改密码的储户账号,密码，用空格隔开，按回车键确认:");
    std::optional<logged_in> who = log_in(io, accounts, {kNoSuchAccount, true});
    if (!who) return;
    std::string name;
    std::string idcard;
    io.line("\t请输入更改的名字，按回车键确认：");
    if (!read_text_answer(io, accounts, name)) return;
    io.line("\t请输入更改的身份证，按回车键确认：");
    if (!read_text_answer(io, accounts, idcard)) return;
    commit_and_report(io, accounts, *who,
                      account_change::holder_to(std::move(name), std::move(idcard)),
                      {"\t修改账户信息成功！", kStars, kDashes});
    io.pause_screen();
  } while (ask_repeat(io, "\t是否继续修改？\n\t1:是 2：否"));
}

}  // namespace bank
