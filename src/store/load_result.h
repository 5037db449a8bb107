// What came of reading a store's accounts afresh.
#pragma once

#include "platform/file.h"

namespace bank {

struct load_result {
  io_status status;  // cannot_open: the accounts could not be read; the store then holds none
  // The number (from 1) of a record that could not be read (a last one of fewer than five tokens
  // included), which stopped the load; 0 when none.
  int malformed_record = 0;
};

}  // namespace bank
