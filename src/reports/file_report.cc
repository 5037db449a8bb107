// The account file's lines on the screens.
#include "reports/file_report.h"

#include <string>

namespace bank {

bool load_and_report(console& io, store& accounts) {
  load_result loaded = accounts.load();
  if (!loaded.status.ok()) {
    io.line(kAccountsUnread);
    return false;
  }
  // A malformed record does not fail the load: with 3 here, the line names record 3 and the result
  // is still true.
  if (loaded.malformed_record > 0) {
    io.line("账户文件第" + std::to_string(loaded.malformed_record) +
            "条记录格式有误，其后的记录未读入。");
  }
  return true;
}

void report_save_failure(console& io, const io_status& status) {
  // Any status but cannot_open, even an ok one, gives the write-failure line, so call this only
  // after a failure.
  io.line(status.what == io_status::cannot_open ? "文件打开失败。" : "文件写入失败。");
}

void report_not_saved(console& io, const io_status& status) {
  report_save_failure(io, status);
  io.line(kNotSaved);
}

}  // namespace bank
