// What a command says of a database that cannot be used, and the store opened for a command.
#include "commands/database_commands.h"
#include "console/output.h"
#include "database/database_store.h"

namespace bank {

// Maps each kind of database_failure to one message on `err`, and gives commands two ways to open
// a database that report through it. Both openers have already written the message when they
// return empty, so a caller only has to return its exit code.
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
    case database_failure::no_schema:
      err.text("数据库中没有本程序的账户表，请先由数据库的所有者运行 bank init。\n");
      return;
    case database_failure::other_version:
      err.text("数据库中的账户表是版本 ");
      err.raw(why.detail);
      err.text("，与本程序的版本不同：请用相应版本的程序运行 bank init。\n");
      return;
    // Every other kind ends here, database_failure::none included, so call this only once
    // something is known to have failed.
    default:
      err.text("数据库操作失败：");
      err.raw(why.detail);
      err.text("\n");
      return;
  }
}

std::unique_ptr<database_store> open_for_command(const std::string& conninfo, output_stream& err) {
  opened_database opened = database_store::open(conninfo);
  if (!opened.store) say_database_failure(opened.failure, err);
  // The move is required: a member of a local is not moved implicitly, and a unique_ptr cannot be
  // copied. After a failure this returns null.
  return std::move(opened.store);
}

std::optional<connection> connect_for_command(const std::string& conninfo_text,
                                              output_stream& err) {
  database_failure why;
  // A refused string stops here, before any connection is attempted.
  std::optional<conninfo> where = check_conninfo(conninfo_text, why);
  if (!where) {
    say_database_failure(why, err);
    return std::nullopt;
  }
  connection db = connection::open(*where);
  // From here the reason comes from the connection itself; `why` serves only the string's check.
  if (!db.ok()) {
    say_database_failure(db.failure(), err);
    return std::nullopt;
  }
  return db;
}

}  // namespace bank
