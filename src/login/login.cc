// The depositor's login.
#include "login/login.h"

#include "reports/file_report.h"

namespace bank {

// Reads number and password in turn; the end of input at either gives nothing. log_in builds on
// this, loads only when the screen asks for it, and writes the failure line for a miss but not for
// ended input.
std::optional<typed_login> read_login(console& io) {
  std::optional<std::string> number = io.read_token();
  if (!number) return std::nullopt;
  std::optional<float> pass = io.read_number();
  if (!pass) return std::nullopt;
  return typed_login{std::move(*number), *pass};
}

std::optional<logged_in> log_in(console& io, store& accounts, const login_screen& screen) {
  std::optional<typed_login> typed = read_login(io);
  if (!typed) return std::nullopt;
  const bool load_failed = screen.load_after_answer && !load_and_report(io, accounts);
  login_lookup looked = accounts.find_login(typed->number, typed->pass);
  // A look that could not be made says so, once: what was typed may be right.
  if (looked.unreadable) {
    if (!load_failed) io.line(kAccountsUnread);
    return std::nullopt;
  }
  if (!looked.found) io.line(screen.failure_line);
  return looked.found;
}

}  // namespace bank
