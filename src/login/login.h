// A depositor's login by account number and password: one flow for every screen that asks for
// one, with what tells the screens apart as parameters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "store/store.h"

namespace bank {

// An account number and a password typed in one answer ("%s %f").
struct typed_login {
  std::string number;
  float pass;
};

// Reads a login; nothing when the input has ended.
std::optional<typed_login> read_login(console& io);

struct login_screen {
  // Written when no record matches: the same line for an unknown number and a wrong password,
  // so that it tells nothing.
  std::string_view failure_line;
  // True: the account file is loaded after the answer, so that any line of the load stands below
  // the typing. False: the screen loaded it before, and the store's accounts are looked in.
  bool load_after_answer;
};

// The line of the screens that change an account after a login.
inline constexpr std::string_view kNoSuchAccount = "无此用户信息或密码输入错误!";

// Reads the login and finds the first record that matches both number and password.
// Nothing when none does (after the failure line) or the input has ended.
std::optional<logged_in> log_in(console& io, store& accounts, const login_screen& screen);

}  // namespace bank
