// The administrator's password. There is no built-in one: the first use of the administrator
// menu sets it, and only its verifier is kept.
#include <optional>
#include <string>

#include "menus/menus.h"
#include "reports/commit_report.h"
#include "reports/file_report.h"

namespace bank {
namespace {

constexpr int kTries = 3;

bool check_password(console& io, const credential& cred);
bool refuse(console& io, const credential& cred);

bool set_up(console& io, store& accounts) {
  io.line("\t首次使用管理员功能，请设置管理员密码：");
  std::optional<std::string> first = io.read_secret();
  if (!first) return false;
  // A token too long to be held whole is no password: it matches nothing, not even itself.
  const bool first_too_long = io.last_answer_too_long();
  io.line("\t请再次输入管理员密码：");
  std::optional<std::string> second = io.read_secret();
  if (!second) return false;
  if (*first != *second || first_too_long || io.last_answer_too_long()) {
    io.line("\t两次输入的密码不一致，设置失败！");
    return false;
  }
  {
    committing step(io);
    credential_saved saved = accounts.save_credential(*first, step.scope());
    switch (saved.what) {
      case credential_saved::done:
        io.line("\t管理员密码设置成功！");
        return true;
      case credential_saved::no_verifier:
        io.line("\t管理员密码无法保存，设置失败！");
        return false;
      case credential_saved::not_written:
        if (saved.cause.empty()) {
          report_save_failure(io, saved.io);
        } else {
          io.line(saved.cause);
        }
        return false;
      case credential_saved::already_set:
        io.line("\t管理员密码已由另一窗口设置。");
        break;
    }
  }
  // The two typed passwords are dropped: the other window's password is the one asked for.
  credential cred = accounts.load_credential();
  if (cred.state != credential::present) return refuse(io, cred);
  return check_password(io, cred);
}

// A credential file that is there but cannot be used: never taken for a missing one, which
// would let anyone set a new password.
bool refuse(console& io, const credential& cred) {
  if (cred.state == credential::untrusted) {
    io.line("\t管理员密码文件的属主或权限不安全，已拒绝使用。");
  } else {
    io.line("\t管理员密码文件无法读取，不能进入管理员功能。");
  }
  return false;
}

bool check_password(console& io, const credential& cred) {
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    io.line("\t请输入管理员密码：");
    std::optional<std::string> typed = io.read_secret();
    if (!typed) return false;
    if (!io.last_answer_too_long() && credential_matches(cred, *typed)) return true;
    io.line("\t管理员密码错误！");
  }
  io.line("\t密码错误次数过多，返回主菜单。");
  return false;
}

}  // namespace

bool authenticate_admin(console& io, store& accounts) {
  credential cred = accounts.load_credential();
  switch (cred.state) {
    case credential::missing:
      return set_up(io, accounts);
    case credential::unreadable:
    case credential::untrusted:
      return refuse(io, cred);
    case credential::present:
      return check_password(io, cred);
  }
  return false;
}

}  // namespace bank
