// The retired folder's note: one line that no load takes for a record (a record has five
// fields), then where the accounts went.
#include "store/retired_folder.h"

#include "platform/file.h"
#include "text/shown_text.h"

namespace bank {
namespace {

constexpr std::string_view kMark = "#bank-moved-to-database";

}  // namespace

std::string retired_note(std::string_view host, std::string_view database) {
  std::string note(kMark);
  note.append(" host=").append(host).append(" dbname=").append(database);
  note.append(text_line_end());
  return note;
}

std::optional<std::string> retired_line(std::string_view bytes) {
  if (!bytes.starts_with(kMark)) return std::nullopt;
  std::string_view where = bytes.substr(kMark.size());
  where = where.substr(0, where.find_first_of("\r\n"));
  if (where.starts_with(' ')) where.remove_prefix(1);
  std::string line = "账户已移入数据库（";
  line.append(shown_safely(where, true)).append("），此目录下的账户文件已停用。");
  return line;
}

}  // namespace bank
