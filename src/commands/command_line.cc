// The program's arguments: the usage, the version and the three commands.
#include <string_view>

#include "commands/commands.h"
#include "console/output.h"
#include "platform/charset.h"
#include "store/argon2id.h"
#include "store/store.h"

#ifndef BANK_VERSION
#error "BANK_VERSION is the project's version, given by the build"
#endif

namespace bank {
namespace {

constexpr std::string_view kUsage =
    "用法：bank [命令]\n"
    "不带命令时进入账户管理的菜单。命令只读取账户文件和交易日志，不作任何修改：\n"
    "  bank statement 账号   按时间顺序列出该账户的全部交易记录\n"
    "  bank check            核对交易日志与账户文件是否一致\n"
    "  bank rebuild          把交易日志所记的账户文件写到标准输出，\n"
    "                        如 bank rebuild > account.txt\n"
    "  bank init             在 --database 或 BANK_DATABASE 所指的数据库中建立账户表\n"
    "  bank --help           显示本说明\n"
    "  bank --version        显示版本号\n";

}  // namespace

int run_command_line(int argc, const char* const* argv, store& accounts) {
  const bool gbk = terminal_uses_gbk();
  output_stream out(1, gbk);
  output_stream err(2, gbk);
  int status = 2;
  const std::string_view command = argc > 0 ? argv[0] : "";
  if (argc == 1 && command == "--help") {
    out.text(kUsage);
    status = 0;
  } else if (argc == 1 && command == "--version") {
    out.text("bank " BANK_VERSION "\n");
    status = 0;
  } else if (!init_crypto()) {
    err.text("密码库无法初始化，程序退出。\n");
    status = 2;
  } else if (argc == 2 && command == "statement") {
    status = print_statement(accounts, argv[1], out, err);
  } else if (argc == 1 && command == "check") {
    status = check_journal(accounts, out, err);
  } else if (argc == 1 && command == "rebuild") {
    status = rebuild_file(accounts, err);
  } else {
    err.text(kUsage);
  }
  out.flush();
  err.flush();
  return status;
}

}  // namespace bank
