// The look-ups of a loaded table: linear scans in file order, comparing numbers byte for byte.
#include "store/lookup.h"

namespace bank {

std::optional<logged_in> find_login(const account_table& table, std::string_view number,
                                    float typed) {
  bool number_seen = false;
  for (int i = 0; i < table.size(); ++i) {
    const account& record = table[i];
    if (record.number != number) continue;
    number_seen = true;
    if (record.pass.matches(typed)) return logged_in{held_of(record), typed};
  }
  // So that the time of a failed login does not tell whether the account exists.
  if (!number_seen) burn_verify(typed);
  return std::nullopt;
}

held_account held_of(const account& record) {
  return {std::string(record.number.view()), std::string(record.name.view()),
          std::string(record.idcard.view()), record.pass, record.balance};
}

std::optional<account> account_of(const held_account& held) {
  account record;
  if (!record.number.assign(held.number) || !record.name.assign(held.name) ||
      !record.idcard.assign(held.idcard)) {
    return std::nullopt;
  }
  record.pass = held.pass;
  record.balance = held.balance;
  return record;
}

std::optional<int> find_number(const account_table& table, std::string_view number) {
  for (int i = 0; i < table.size(); ++i) {
    if (table[i].number == number) return i;
  }
  return std::nullopt;
}

}  // namespace bank
