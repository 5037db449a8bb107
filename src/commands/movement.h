// A movement: one thing that happened to one account, as the reports list it, whatever store it
// was read from. The reports take movements from a movement_source and never see the store.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "commands/text_origin.h"
#include "store/movement_kind.h"
#include "text/money.h"
#include "text/times.h"

namespace bank {

// The kind's name in the reports (UTF-8).
std::string_view kind_name(movement_kind kind);

struct movement {
  std::int64_t sequence = 0;  // the store's own order, one more for each change it holds
  // When it happened; `stamped` false for a time the store holds in no known form (a hand
  // edit), whose text is then `time_text`.
  stamped_time time;
  bool stamped = true;
  std::string_view time_text;
  movement_kind kind = movement_kind::found;
  std::string_view number;
  std::string_view name;  // the holder's name, for the kinds that set it; empty for the others
  // What it changed of the balance, and so of what the bank owes: the opening and the found
  // balance count in, a closing and a removal out. `moves` is false for a change of another
  // field, whose amount is zero.
  money amount;
  bool moves = true;
  money balance;  // after it
};

class local_zone;

// The movement's time in the reader's zone; a time in no known form as written, each byte that
// is not printable ASCII as "?".
std::string time_shown(const movement& m, local_zone& zone);

// The movement's amount as a person reads it: signed, to the fen; "-" when it moves nothing.
std::string amount_shown(const movement& m);

// Which movements a pass takes: of one account or of all, from one sequence number to another
// (which a pass before found to stand).
struct movement_filter {
  std::string_view number;  // empty: every account's
  std::int64_t from_sequence = 0;
  std::int64_t to_sequence = 0;  // 0: to the end
};

// What a store yields to the reports: its movements that stand (none that never reached the
// store), oldest first, as often as a report asks. The views of a movement hold only while
// `take` runs.
class movement_source {
 public:
  virtual ~movement_source() = default;
  // False when the store could not be read to its end.
  virtual bool each(const movement_filter& filter,
                    const std::function<void(const movement&)>& take) = 0;
  // What bytes the movements' numbers and names are in: the store's, whatever the console.
  virtual text_origin texts() const = 0;
};

}  // namespace bank
