// A reader of RFC 4180 text, the tests' own, so that a report's CSV is read back as a
// spreadsheet would read it: fields separated by commas, a field in quotes when it holds a
// comma, a quote or a line end (its quotes doubled), every record ended by CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bank::testing {

using csv_records = std::vector<std::vector<std::string>>;

// The records of `text`; nothing when it breaks the form: a bare CR or LF outside quotes, a
// quote inside an unquoted field or after a closing one, an open quote at the end, or a last
// record not ended by CR LF.
inline std::optional<csv_records> read_csv(std::string_view text) {
  csv_records records;
  std::vector<std::string> record;
  std::string field;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"' && field.empty()) {
      ++i;
      for (;;) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      if (i < text.size() && text[i] != ',' && text[i] != '\r') return std::nullopt;
      continue;
    }
    const char c = text[i];
    if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      ++i;
    } else if (c == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') return std::nullopt;
      record.push_back(std::move(field));
      field.clear();
      records.push_back(std::move(record));
      record.clear();
      i += 2;
    } else if (c == '\n' || c == '"') {
      return std::nullopt;
    } else {
      field += c;
      ++i;
    }
  }
  if (!record.empty() || !field.empty()) return std::nullopt;
  return records;
}

}  // namespace bank::testing
