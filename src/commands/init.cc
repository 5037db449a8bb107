// `bank init`: the program's tables made in the database, or upgraded, by the database's owner
// (a role that may create tables); the counters never change the schema.
#include <string>

#include "commands/commands.h"
#include "commands/database_line.h"
#include "console/output.h"
#include "database/connection.h"
#include "database/schema.h"

namespace bank {

void say_database_failure(const database_failure& why, output_stream& err) {
  switch (why.what) {
    case database_failure::password_in_conninfo:
      err.text(
          "连接串中不能写密码（其他用户能看到程序的参数和环境变量）：请把密码写在 ~/.pgpass、"
          "PGPASSFILE 所指的文件或连接服务文件（service=）中。\n");
      return;
    case database_failure::malformed_conninfo:
      err.text("数据库连接串有误：");
      err.raw(why.detail);
      err.text("\n");
      return;
    case database_failure::unreachable:
      err.text("无法连接主机 ");
      err.raw(why.host.empty() ? "(默认)" : why.host);
      err.text(" 上的数据库 ");
      err.raw(why.database);
      err.text("：");
      err.raw(why.detail);
      err.text("\n");
      return;
    default:
      err.text("数据库操作失败：");
      err.raw(why.detail);
      err.text("\n");
      return;
  }
}

int init_database(const std::string& conninfo_text, output_stream& out, output_stream& err) {
  database_failure why;
  std::optional<conninfo> where = check_conninfo(conninfo_text, why);
  if (!where) {
    say_database_failure(why, err);
    return 2;
  }
  connection db = connection::open(*where);
  if (!db.ok()) {
    say_database_failure(db.failure(), err);
    return 2;
  }
  init_result made = init_schema(db);
  const std::string version = std::to_string(schema_version());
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
    case init_result::not_utf8:
      err.text("数据库的编码是 ");
      err.raw(made.detail);
      err.text("，不是 UTF8，未建立账户表。\n");
      return 2;
    case init_result::no_schema:
      err.text("连接没有当前模式（search_path 中没有已有的模式），未建立账户表。\n");
      return 2;
    case init_result::failed:
      break;
  }
  err.text("建立账户表失败，未作任何修改：");
  err.raw(made.failure.detail);
  err.text("\n");
  return 2;
}

}  // namespace bank
