// The kinds' names.
#include "commands/movement.h"

#include "commands/local_days.h"
#include "commands/signed_amounts.h"
#include "store/change_kinds.h"

namespace bank {

// The first rule in kEntryRules that shows the kind names it; a kind in no rule gets an empty
// name.
std::string_view kind_name(movement_kind kind) {
  for (const entry_rule& rule : kEntryRules) {
    if (rule.shows == kind) return rule.shown_name;
  }
  return "";
}

std::string time_shown(const movement& m, local_zone& zone) {
  if (m.stamped) return zone.shown(m.time);
  std::string out(m.time_text);
  for (char& c : out) {
    // A space becomes "?" too; a byte from 0x80 up fails one test or the other, whether char is
    // signed or not.
    if (c < 0x21 || c > 0x7e) c = '?';
  }
  return out;
}

std::string amount_shown(const movement& m) {
  return m.moves ? signed_two_decimals(m.amount) : "-";
}

}  // namespace bank
