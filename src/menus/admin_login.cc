// The administrator's password is kept only as a verifier, in "admin.txt" beside the accounts.
// There is no built-in password: the first use of the administrator menu sets one.
#include "menus/admin_login.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/output.h"
#include "store/account_file.h"
#include "store/file.h"
#include "store/password.h"

namespace bank {

namespace {

// Decides whether the administrator menu may be entered. authenticate_admin loads the credential
// file once and branches on its state: a missing file leads to set_up, a well-formed verifier to
// check_password, and a file that cannot be used to refusal. Input that ends at a prompt also
// counts as refusal.
constexpr int kTries = 3;

enum class credential_state { missing, unreadable, present };

struct credential {
  credential_state state;
  std::string verifier;
};

// Blanks are trimmed at both ends, so the newline that set_up appends is not part of the verifier.
// An empty or blank file, or text that is_verifier rejects, counts as unreadable and not as
// missing.
credential load_credential() {
  if (!path_exists(kAdminFile)) return {credential_state::missing, {}};
  std::optional<std::string> content = read_whole(kAdminFile);
  if (!content) return {credential_state::unreadable, {}};
  size_t begin = content->find_first_not_of(" \t\r\n\v\f");
  size_t end = content->find_last_not_of(" \t\r\n\v\f");
  if (begin == std::string::npos) return {credential_state::unreadable, {}};
  std::string token = content->substr(begin, end - begin + 1);
  if (!is_verifier(token)) return {credential_state::unreadable, {}};
  return {credential_state::present, token};
}

// True also admits the caller, with no further password prompt. The file is written only after
// both entries agree and a verifier has been made from them.
bool set_up() {
  line("\t首次使用管理员功能，请设置管理员密码：");
  std::optional<std::string> first = input().read_secret_token();
  if (!first) return false;
  line("\t请再次输入管理员密码：");
  std::optional<std::string> second = input().read_secret_token();
  if (!second) return false;
  if (*first != *second) {
    line("\t两次输入的密码不一致，设置失败！");
    return false;
  }
  char verifier[kVerifierField];
  if (!make_text_verifier(*first, verifier)) {
    line("\t管理员密码无法保存，设置失败！");
    return false;
  }
  if (!replace_and_report(kAdminFile, std::string(verifier) + "\n")) return false;
  line("\t管理员密码设置成功！");
  return true;
}

bool check_password(const std::string& verifier) {
  // Attempts run 1, 2, 3; a match returns at once, and after the third wrong entry the loop ends
  // and the closing line follows.
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    line("\t请输入管理员密码：");
    std::optional<std::string> typed = input().read_secret_token();
    if (!typed) return false;
    if (text_matches(verifier.c_str(), *typed)) return true;
    line("\t管理员密码错误！");
  }
  line("\t密码错误次数过多，返回主菜单。");
  return false;
}

}  // namespace

bool authenticate_admin() {
  credential cred = load_credential();
  switch (cred.state) {
    case credential_state::missing:
      return set_up();
    case credential_state::unreadable:
      // Never taken for a missing file: that would let anyone set a new password.
      line("\t管理员密码文件无法读取，不能进入管理员功能。");
      return false;
    case credential_state::present:
      return check_password(cred.verifier);
  }
  return false;
}

}  // namespace bank
