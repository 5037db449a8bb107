// The screens' changes as one table, for the tests that fail a change's calls of the file system
// in turn: each change as the answers that make it from the main menu to the program's end, on
// a file of the accounts 1001 to 1003 with the password 123456 and an administrator's
// password of kAdminPassword, the line that says it was made, and the movement the account's
// statement then shows.
#pragma once

#include <ostream>
#include <string>

namespace bank::testing {

inline constexpr const char* kAdminPassword = "admin-pw";

struct changing_operation {
  const char* name;
  std::string input;
  const char* done;    // the line that says the change was made
  const char* number;  // the account it changes
  const char* kind;    // the movement its statement shows
};

inline void PrintTo(const changing_operation& op, std::ostream* os) {
  *os << op.name;
}

// The answers that enter the administrator menu.
inline const std::string kAdminLogin = std::string("2\n") + kAdminPassword + "\n";

inline const changing_operation kChangingOperations[] = {
    {"Deposit", "1\n1\n1001 123456\n10\n2\n0\n0\n", "存款成功", "1001", "存款"},
    {"Withdrawal", "1\n2\n1001 123456\n10\n2\n0\n0\n", "取款成功", "1001", "取款"},
    {"PasswordChange", "1\n4\n1001 123456\n654321\n0\n0\n", "修改密码成功", "1001", "修改密码"},
    // When the file cannot be opened the answers go to the administrator menu, which refuses
    // each of them as a choice.
    {"Opening", kAdminLogin + "1\nN9\nNine\nID9\n777\n50\n0\n0\n", "添加成功", "N9", "开户"},
    {"Closing", kAdminLogin + "2\n1002 123456\n2\n0\n0\n", "删除账户成功", "1002", "销户"},
    {"HolderChange", kAdminLogin + "3\n1002 123456\nNewName\nNewID\n2\n0\n0\n", "修改账户信息成功",
     "1002", "修改资料"},
};

}  // namespace bank::testing
