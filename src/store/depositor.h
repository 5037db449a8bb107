// The account record and the table in which an operation holds the accounts while it runs.
#pragma once

#include <string>
#include <string_view>

#include "store/password.h"

namespace bank {

// A text field holds 1 to 19 bytes and an ending zero byte.
inline constexpr int kTextMax = 19;
inline constexpr int kTextField = kTextMax + 1;

// No more records than this are ever held in a table.
inline constexpr int kCapacity = 200;

struct depositor {
  char number[kTextField] = {};
  char name[kTextField] = {};
  char idcard[kTextField] = {};
  password pass;
  float balance = 0;
};

struct depositors {
  depositor records[kCapacity];
  int count = 0;
  // The bytes of the file after the last record loaded (records past the capacity, or a
  // malformed record and what follows it), written back unchanged by save so that no record
  // is ever lost.
  std::string rest;
};

// True when `text` can be stored in a text field: 1 to 19 bytes, none of them whitespace.
bool fits_text_field(std::string_view text);

// Copies `text` into a text field; the caller has checked it with fits_text_field.
void set_text(char (&field)[kTextField], std::string_view text);

}  // namespace bank
