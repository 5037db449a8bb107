// Columns measured, then rows written padded to them.
#include "commands/table.h"

#include <algorithm>

#include "console/output.h"
#include "platform/charset.h"
#include "text/columns.h"
#include "text/shown_text.h"

namespace bank {

namespace {

// A stored text shown on an output of these traits.
std::string shown_on(std::string_view bytes, text_origin from, bool gbk, bool decodes_stored) {
  if (from == text_origin::utf8 && (gbk || decodes_stored)) {
    // Made safe as the UTF-8 it is, then given the console's bytes: nothing the conversion adds
    // is a control, and a character GBK lacks becomes "?".
    return to_gbk(shown_safely(bytes, true));
  }
  return decodes_stored ? controls_shown(bytes) : shown_safely(bytes, !gbk);
}

}  // namespace

std::string stored_shown(std::string_view bytes, text_origin from, const output_stream& out) {
  return shown_on(bytes, from, out.gbk(), out.decodes_stored());
}

table_layout::table_layout(std::initializer_list<side> sides, const output_stream& out,
                           text_origin texts)
    : sides_(sides),
      widths_(sides.size(), 0),
      texts_(texts),
      // A console window shows stored bytes as code page 936, one column a byte as GBK.
      stored_in_gbk_(out.gbk() || out.decodes_stored()),
      decodes_stored_(out.decodes_stored()),
      utf8_(!out.gbk()),
      plain_(!out.gbk() && !out.decodes_stored()) {}

std::string table_layout::stored_shown(std::string_view bytes) const {
  return shown_on(bytes, texts_, !utf8_, decodes_stored_);
}

std::size_t table_layout::columns_of(const cell& c) const {
  return c.stored && stored_in_gbk_ ? columns_of_gbk(c.text) : columns_of_utf8(c.text);
}

std::size_t table_layout::spanned(std::size_t first, std::size_t span) const {
  std::size_t width = 0;
  for (std::size_t i = first; i < first + span && i < widths_.size(); ++i) {
    width += widths_[i] + (i > first ? 2 : 0);
  }
  return width;
}

void table_layout::widen(std::initializer_list<cell> row) {
  std::size_t i = 0;
  for (const cell& c : row) {
    const std::size_t span = std::max<std::size_t>(c.span, 1);
    if (i + span > widths_.size()) break;
    const std::size_t width = columns_of(c);
    const std::size_t room = spanned(i, span);
    if (width > room) widths_[i + span - 1] += width - room;
    i += span;
  }
}

void table_layout::widen_column(std::size_t column, const cell& c) {
  if (column < widths_.size()) widths_[column] = std::max(widths_[column], columns_of(c));
}

void table_layout::write(std::initializer_list<cell> row, output_stream& out) const {
  // The last cell with text: nothing is padded after it.
  std::size_t last = 0;
  std::size_t i = 0;
  for (const cell& c : row) {
    if (!c.text.empty()) last = i;
    ++i;
  }
  std::string line;
  i = 0;
  std::size_t column = 0;
  for (const cell& c : row) {
    const std::size_t span = std::max<std::size_t>(c.span, 1);
    if (i > last || column + span > widths_.size()) break;
    const std::size_t width = columns_of(c);
    const std::size_t room = spanned(column, span);
    const std::size_t pad = width < room ? room - width : 0;
    // A label across columns reads from the left, whatever its first column's side.
    const side at = span > 1 ? side::left : sides_[column];
    if (column > 0) line += "  ";
    if (at == side::right) line.append(pad, ' ');
    // Where the output converts neither, a stored text goes with the program's in one piece.
    if (c.stored && !plain_) {
      out.text(line);
      out.raw(c.text);
      line.clear();
    } else {
      line += c.text;
    }
    if (at == side::left && i < last) line.append(pad, ' ');
    ++i;
    column += span;
  }
  line += '\n';
  out.text(line);
}

}  // namespace bank
