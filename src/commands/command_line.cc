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
    "不带命令时进入账户管理的菜单。命令：\n"
    "  bank statement 账号     按时间顺序列出该账户的全部交易记录\n"
    "  bank check              核对交易日志与账户文件是否一致\n"
    "  bank rebuild            账户文件不存在或为空时，按交易日志重建它\n"
    "  bank rebuild --force    账户文件与交易日志不同时，也按交易日志重建，\n"
    "                          原文件保存为 account.txt.before-rebuild\n"
    "  bank rebuild --print    把交易日志所记的账户文件写到标准输出，不修改任何文件\n"
    "  bank seal-journal       把旧版程序记入交易日志的明文密码换成校验值\n"
    "  bank --help             显示本说明\n"
    "  bank --version          显示版本号\n";

}  // namespace

std::function<void()> waiting_line(output_stream& err) {
  return [&err] {
    err.text("另一窗口正在保存账户文件，请稍候……\n");
    err.flush();
  };
}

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
    status = rebuild_file(accounts, rebuild_form::in_place, out, err);
  } else if (argc == 2 && command == "rebuild" && std::string_view(argv[1]) == "--force") {
    status = rebuild_file(accounts, rebuild_form::forced, out, err);
  } else if (argc == 2 && command == "rebuild" && std::string_view(argv[1]) == "--print") {
    status = rebuild_file(accounts, rebuild_form::printed, out, err);
  } else if (argc == 1 && command == "seal-journal") {
    status = seal_journal(accounts, out, err);
  } else {
    err.text(kUsage);
  }
  out.flush();
  err.flush();
  return status;
}

}  // namespace bank
