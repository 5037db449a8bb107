// The kinds' names.
#include "commands/movement.h"

#include "commands/local_days.h"
#include "commands/signed_amounts.h"

namespace bank {

std::string_view kind_name(movement_kind kind) {
  switch (kind) {
    case movement_kind::opening:
      return "开户";
    case movement_kind::deposit:
      return "存款";
    case movement_kind::withdrawal:
      return "取款";
    case movement_kind::password_change:
      return "修改密码";
    case movement_kind::holder_change:
      return "修改资料";
    case movement_kind::closing:
      return "销户";
    case movement_kind::found:
      return "期初";
    case movement_kind::outside_change:
      return "外部修改";
    case movement_kind::outside_removal:
      return "外部删除";
  }
  return "";
}

std::string time_shown(const movement& m, local_zone& zone) {
  if (m.stamped) return zone.shown(m.time);
  std::string out(m.time_text);
  for (char& c : out) {
    if (c < 0x21 || c > 0x7e) c = '?';
  }
  return out;
}

std::string amount_shown(const movement& m) {
  return m.moves ? signed_two_decimals(m.amount) : "-";
}

}  // namespace bank
