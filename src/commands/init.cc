// `bank init`: the program's tables made in the database, or upgraded, by the database's owner
// (a role that may create tables); the counters never change the schema.
#include <string>

#include "commands/commands.h"
#include "commands/database_commands.h"
#include "console/output.h"
#include "database/connection.h"
#include "database/schema.h"

namespace bank {

// Connects, leaves the schema work to init_schema, and turns its one result into a message and a
// return value: 0 with a line on `out` when the tables are made, upgraded or already current, 2
// when the connection fails or the result is a refusal or a failure, told on `err`.
int init_database(const std::string& conninfo_text, output_stream& out, output_stream& err) {
  std::optional<connection> opened = connect_for_command(conninfo_text, err);
  if (!opened) return 2;
  connection& db = *opened;
  init_result made = init_schema(db);
  const std::string version = std::to_string(schema_version());
  // Shown only for `upgraded` and `newer`, the two results whose messages set the tables' version
  // beside the program's.
  const std::string from = std::to_string(made.from);
  switch (made.what) {
    case init_result::created:
      out.text("已在模式 ");
      out.raw(made.detail);
      out.text(" 中建立账户表（版本 " + version + "）。\n");
      return 0;
    case init_result::upgraded:
      out.text("已把模式 ");
      out.raw(made.detail);
      out.text(" 中的账户表从版本 " + from + " 升级到版本 " + version + "。\n");
      return 0;
    // Running the command again on current tables counts as success, not as an error.
    case init_result::current:
      out.text("模式 ");
      out.raw(made.detail);
      out.text(" 中的账户表已是版本 " + version + "，未作修改。\n");
      return 0;
    case init_result::foreign:
      err.text("模式 ");
      err.raw(made.detail);
      err.text(" 中已有同名的表（bank_account 等），但不是本程序建立的，未作修改。\n");
      return 2;
    case init_result::newer:
      err.text("模式 ");
      err.raw(made.detail);
      err.text(" 中的账户表是较新的版本 " + from + "，本程序只认识到版本 " + version +
               "，未作修改。\n");
      return 2;
    // Here `detail` is shown as the database's encoding, not as a schema's name as in the cases
    // above.
    case init_result::not_utf8:
      err.text("数据库的编码是 ");
      err.raw(made.detail);
      err.text("，不是 UTF8，未建立账户表。\n");
      return 2;
    case init_result::no_schema:
      err.text("连接没有当前模式（search_path 中没有已有的模式），未建立账户表。\n");
      return 2;
    // Each other case returns, so a result added without a return would also be reported as the
    // failure below.
    case init_result::failed:
      break;
  }
  err.text("建立账户表失败，未作任何修改：");
  err.raw(made.failure.detail);
  err.text("\n");
  return 2;
}

}  // namespace bank
