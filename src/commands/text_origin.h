// Where a report's stored texts (account numbers, holders' names) were read from, which says
// what bytes they are in. A source of texts says it once, beside the texts, and the writers
// (table_layout, csv_writer, the commands' lines) convert from it to what their output takes,
// so that no writer guesses a text's bytes from the console.
#pragma once

namespace bank {

enum class text_origin {
  // A folder's own bytes: the locale's, GBK where the program stores GBK (stored_text_is_gbk).
  folder,
  // UTF-8 whatever the console: a database's texts, and a folder's converted from the charset
  // a command was given.
  utf8,
};

}  // namespace bank
