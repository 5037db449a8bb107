// The commands' rows for a spreadsheet: RFC 4180 (fields separated by commas, quoted where they
// hold a comma, a quote or a line end, rows ended by CR LF), UTF-8 whatever the console and
// whatever the store (a folder's GBK texts converted, a database's as it keeps them), with a
// byte-order mark where the system's spreadsheets need one to read UTF-8. No colour, no padding.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "commands/text_origin.h"

namespace bank {

class output_stream;

// A field: a text, which a spreadsheet must never take for a formula, or a number, which it
// should take as one.
struct csv_field {
  std::string_view value;
  bool number = false;
};

class csv_writer {
 public:
  // Writes the byte-order mark, where one is needed, before the first row. The stored texts
  // given to it are of origin `texts`.
  explicit csv_writer(output_stream& out, text_origin texts = text_origin::folder);
  void row(std::initializer_list<csv_field> fields);

  // A stored text in UTF-8: a folder's from GBK where the program stores GBK, a UTF-8 one as it
  // is; every byte that begins no character as "?", every control byte in caret notation. The
  // last one is kept, as a report converts the same few names again and again.
  const std::string& stored_text(std::string_view bytes);

 private:
  output_stream& out_;
  bool from_gbk_;
  std::string last_bytes_;
  std::string last_text_;
  bool has_last_ = false;
};

// One field as the row writes it: a text that begins with "=", "+", "-", "@", a tab or a
// carriage return gets a leading "'", so that no spreadsheet takes it for a formula; a field is
// quoted, its quotes doubled, when it holds a comma, a quote, a CR or an LF.
std::string csv_text(csv_field field);

}  // namespace bank
