// RFC 4180 rows.
#include "commands/csv.h"

#include "console/output.h"
#include "platform/charset.h"
#include "text/shown_text.h"

namespace bank {

// Builds each row in memory and hands it to the stream whole. Stored texts first pass through
// stored_text, which converts them and remembers one, while csv_text decides on the leading
// apostrophe and the quoting of each field as row joins them.
csv_writer::csv_writer(output_stream& out, text_origin texts)
    : out_(out), from_gbk_(texts == text_origin::folder && stored_text_is_gbk()) {
  if (utf8_files_need_mark()) out_.raw("\xef\xbb\xbf");
}

void csv_writer::row(std::initializer_list<csv_field> fields) {
  std::string line;
  bool first = true;
  for (const csv_field& f : fields) {
    if (!first) line += ',';
    first = false;
    line += csv_text(f);
  }
  line += "\r\n";
  // Raw: the rows are UTF-8 whatever the terminal's character set.
  out_.raw(line);
}

const std::string& csv_writer::stored_text(std::string_view bytes) {
  // has_last_ tells an unused cache from one that holds an empty text.
  if (!has_last_ || bytes != last_bytes_) {
    last_bytes_.assign(bytes);
    last_text_ = shown_safely(from_gbk_ ? gbk_to_utf8(bytes) : std::string(bytes), true);
    has_last_ = true;
  }
  return last_text_;
}

std::string csv_text(csv_field field) {
  std::string text;
  const std::string_view v = field.value;
  if (!field.number && !v.empty() &&
      (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@' || v[0] == '\t' || v[0] == '\r')) {
    text += '\'';
  }
  text += v;
  // The apostrophe is in place before this test, so the text =A1,B1 becomes "'=A1,B1" with the
  // apostrophe inside the quotes.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace bank
