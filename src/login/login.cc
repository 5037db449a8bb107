// The depositor's login.
#include "login/login.h"

#include "reports/file_report.h"

namespace bank {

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
  if (screen.load_after_answer) load_and_report(io, accounts);
  std::optional<logged_in> found = accounts.find_login(typed->number, typed->pass);
  if (!found) io.line(screen.failure_line);
  return found;
}

}  // namespace bank
