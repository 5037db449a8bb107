// The program's arguments: the usage, the version and the commands, and what was wrong with
// arguments that name none.
#include <span>
#include <string>
#include <string_view>

#include "commands/arguments.h"
#include "commands/commands.h"
#include "console/output.h"
#include "platform/charset.h"
#include "platform/descriptor.h"
#include "store/argon2id.h"
#include "store/folder_store.h"
#include "text/shown_text.h"

#ifndef BANK_VERSION
#error "BANK_VERSION is the project's version, given by the build"
#endif

namespace bank {
namespace {

// Every command and option the program has.
constexpr std::string_view kUsage =
    "用法：bank [--database 连接串] [命令]\n"
    "不带命令时进入账户管理的菜单。\n"
    "  bank statement 账号 [--from 日期] [--to 日期] [--csv]\n"
    "                        该账户在这段时间里的交易，以及户名、期初余额和合计\n"
    "  bank day [日期] [--csv]\n"
    "                        这一天（不写时为今天）全部账户的交易和按类型的合计\n"
    "  bank balances [--at 日期] [--csv]\n"
    "                        全部账户的余额和总额；--at：这一天结束时的\n"
    "  bank check            核对交易日志与账户文件是否一致\n"
    "  bank rebuild          账户文件不存在或为空时，按交易日志重建它\n"
    "  bank rebuild --force  账户文件与交易日志不同时，也按交易日志重建，\n"
    "                        原文件保存为 account.txt.before-rebuild\n"
    "  bank rebuild --print  把交易日志所记的账户文件写到标准输出，不修改任何文件\n"
    "  bank seal-journal     把旧版程序记入交易日志的明文密码换成校验值\n"
    "  bank init             在 --database 或 BANK_DATABASE 所指的数据库中建立账户表\n"
    "  bank import [--charset 字符集]\n"
    "                        把当前目录的账户、管理员密码和交易日志移入空的数据库，\n"
    "                        此后当前目录下的文件停用\n"
    "  bank export [--charset 字符集]\n"
    "                        把数据库中的账户、管理员密码和交易日志写入当前目录的\n"
    "                        account.txt、admin.txt 和 account.journal（--charset：\n"
    "                        目录中文件所用的字符集，不写时为本机的）\n"
    "选择了数据库时，以上命令（seal-journal 和 rebuild --print 除外）使用数据库中的账户。\n"
    "  bank --help (-h)      显示本说明\n"
    "  bank --version        显示版本号\n"
    "日期为本地的 YYYY-MM-DD，两端都包括在内。--csv：以 CSV 格式（UTF-8）输出，供电子表格使用。\n";

// The argument goes out by raw because its bytes are taken to be in the terminal's character set
// already; shown_safely is told which set that is. An empty argument adds nothing between the two
// texts, and the usage follows only where the error asks for it.
void say_wrong(output_stream& err, const argument_error& e) {
  err.text(e.before);
  if (!e.argument.empty()) err.raw(shown_safely(e.argument, !err.gbk()));
  err.text(e.after + "\n");
  if (e.usage) err.text(kUsage);
}

}  // namespace

// The returned function holds a reference to err, so it must not be called after that stream is
// gone. It flushes at once, so that the line is seen during the wait and not after it.
std::function<void()> waiting_line(output_stream& err) {
  return [&err] {
    err.text("另一窗口正在保存账户文件，请稍候……\n");
    err.flush();
  };
}

// Fills the set with the folder's commands and leaves init, export_to_folder and
// import_from_folder empty, which run_commands takes to mean that those commands do not exist. The
// lambdas hold accounts by reference, which is enough as the set is used only during this call.
int run_command_line(int argc, const char* const* argv, folder_store& accounts) {
  command_set on;
  on.check = [&](output_stream& out, output_stream& err) {
    return check_journal(accounts, out, err);
  };
  on.rebuild = [&](rebuild_form form, output_stream& out, output_stream& err) {
    return rebuild_file(accounts, form, out, err);
  };
  on.seal_journal = [&](output_stream& out, output_stream& err) {
    return seal_journal(accounts, out, err);
  };
  on.report = [&](report_kind kind, const report_request& request, output_stream& out,
                  output_stream& err) {
    if (kind == report_kind::statement) return print_statement(accounts, request, out, err);
    if (kind == report_kind::day) return print_day(accounts, request, out, err);
    return print_balances(accounts, request, out, err);
  };
  return run_commands(argc, argv, on);
}

// One chain of branches decides the command: the first that matches either says what is wrong or
// goes on to run one handler, and control then falls to the flushes at the end. The order matters:
// later branches count on earlier ones having refused bad arguments, as with rest[1] and the
// rebuild forms.
int run_commands(int argc, const char* const* argv, const command_set& on) {
  const bool gbk = terminal_uses_gbk();
  output_stream out(1, gbk);
  output_stream err(2, gbk);
  // Stays 2 unless a branch sets it, so refusing arguments or failing to start the crypto library
  // takes only a message.
  int status = 2;
  // With argc 0 the command is empty and rest has no elements, which ends in the unknown-command
  // branch.
  const std::string_view command = argc > 0 ? argv[0] : "";
  const std::span<const char* const> rest(argv + (argc > 0 ? 1 : 0),
                                          static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  const bool report = command == "statement" || command == "day" || command == "balances";
  if (command == "--help" || command == "-h" || command == "--version") {
    if (!rest.empty()) {
      say_wrong(err, {"多余的参数：", rest[0], "", true});
    } else if (command == "--version") {
      out.text("bank " BANK_VERSION "\n");
      status = 0;
    } else {
      out.text(kUsage);
      status = 0;
    }
  } else if (command == "--database") {
    // Only ever the last argument here: with its string, the store was chosen before.
    say_wrong(err, {"选项 ", command, " 缺少连接串。", true});
  } else if (!report && command != "check" && command != "rebuild" && command != "seal-journal" &&
             (command != "init" || !on.init) && (command != "export" || !on.export_to_folder) &&
             (command != "import" || !on.import_from_folder)) {
    // init, export and import come here too when the set has no handler for them.
    say_wrong(err, {"未知命令：", command, "", true});
  } else if (command == "export" || command == "import") {
    if (rest.size() == 1 && std::string_view(rest[0]) == "--charset") {
      say_wrong(err, {"选项 ", rest[0], " 缺少字符集。", true});
    } else if (!rest.empty() && (std::string_view(rest[0]) != "--charset" || rest.size() > 2)) {
      // Names the first argument that does not belong: export --charset UTF-8 x names x, at index
      // 2, while export x names x, at index 0.
      say_wrong(err,
                {"多余的参数：", rest[std::string_view(rest[0]) == "--charset" ? 2 : 0], "", true});
    } else if (!init_crypto()) {
      err.text("密码库无法初始化，程序退出。\n");
    } else {
      // By now rest is empty or holds exactly --charset and its value, so rest[1] exists where it
      // is used.
      const std::string charset = rest.empty() ? locale_charset() : std::string(rest[1]);
      status = command == "export" ? on.export_to_folder(charset, out, err)
                                   : on.import_from_folder(charset, out, err);
    }
  } else if (command == "rebuild" && !rest.empty() && std::string_view(rest[0]).starts_with("--") &&
             std::string_view(rest[0]) != "--force" && std::string_view(rest[0]) != "--print") {
    say_wrong(err, {"rebuild 没有选项 ", rest[0], "。", true});
  } else if (!report && !rest.empty() &&
             (command != "rebuild" || rest.size() > 1 ||
              !std::string_view(rest[0]).starts_with("--"))) {
    // rebuild --force x names x, at index 1; check x names x, at index 0.
    say_wrong(err,
              {"多余的参数：", rest[command == "rebuild" && rest.size() > 1 ? 1 : 0], "", true});
  } else if (!init_crypto()) {
    err.text("密码库无法初始化，程序退出。\n");
  } else if (command == "init") {
    status = on.init(out, err);
  } else if (command == "check") {
    status = on.check(out, err);
  } else if (command == "rebuild") {
    // What is left here is no argument, --force or --print, so the last case needs no test.
    status = on.rebuild(rest.empty()                             ? rebuild_form::in_place
                        : std::string_view(rest[0]) == "--force" ? rebuild_form::forced
                                                                 : rebuild_form::printed,
                        out, err);
  } else if (command == "seal-journal") {
    status = on.seal_journal(out, err);
  } else {
    local_zone zone;
    const report_kind kind = command == "statement" ? report_kind::statement
                             : command == "day"     ? report_kind::day
                                                    : report_kind::balances;
    // Unlike the other commands' arguments, a report's are read only after init_crypto has
    // succeeded.
    read_arguments read = read_report_arguments(kind, rest, zone);
    if (read.error) {
      say_wrong(err, *read.error);
    } else {
      // A spreadsheet's rows are bytes as they are: CR LF never made CR CR LF.
      if (read.request.csv) give_standard_output_as_bytes();
      status = on.report(kind, read.request, out, err);
    }
  }
  // No branch returns early, so both streams are flushed whatever the outcome, the results before
  // the messages.
  out.flush();
  err.flush();
  return status;
}

}  // namespace bank
