// The commands' tables: columns two spaces apart, each as wide as its widest cell, numbers
// right-aligned, on a terminal where a Chinese character takes two columns. A table is measured
// row by row and then written row by row, so that a report of a million lines can measure them
// on one pass over its store and write them on another, never holding them all.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "commands/text_origin.h"

namespace bank {

class output_stream;

// A cell: the program's own text (UTF-8), or a stored text already in the form the output
// shows (table_layout::stored_shown).
// A cell may span the columns after it (a totals line's label, read from the left), which
// widen only where it would not fit them all.
struct cell {
  std::string_view text;
  bool stored = false;
  std::size_t span = 1;
};

enum class side { left, right };

// A stored text of that origin as `out` shows it: its control bytes in caret notation; where the
// output is bytes, every byte that begins no character of its origin's character set as "?";
// and a UTF-8 text at a GBK output (or a console window, which shows code page 936) in GBK,
// each character GBK lacks as "?", as the screens show a database's texts.
std::string stored_shown(std::string_view bytes, text_origin from, const output_stream& out);

class table_layout {
 public:
  // One side per column; the stored texts, of origin `texts`, are shown as `out` shows them.
  table_layout(std::initializer_list<side> sides, const output_stream& out,
               text_origin texts = text_origin::folder);

  // A stored text of the table's origin as `out` shows it (bank::stored_shown), in the bytes its
  // cells then hold.
  std::string stored_shown(std::string_view bytes) const;

  // Widens the columns to the row's cells.
  void widen(std::initializer_list<cell> row);
  // Widens one column to a cell.
  void widen_column(std::size_t column, const cell& c);
  // Writes the row in the columns, without spaces after its last cell.
  void write(std::initializer_list<cell> row, output_stream& out) const;

 private:
  std::size_t columns_of(const cell& c) const;
  // The columns from `first`, `span` of them with the gaps between.
  std::size_t spanned(std::size_t first, std::size_t span) const;
  std::vector<side> sides_;
  std::vector<std::size_t> widths_;
  text_origin texts_;
  bool stored_in_gbk_;  // stored texts take a column per byte
  bool decodes_stored_;
  bool utf8_;
  bool plain_;  // texts and stored bytes are written alike: UTF-8 bytes
};

}  // namespace bank
