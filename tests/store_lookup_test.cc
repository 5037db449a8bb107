// The two look-ups: duplicate account numbers, and numbers compared byte for byte, so that a
// prefix or a leading zero finds nothing.
#include <optional>

#include "store/lookup.h"
#include "store_support.h"

namespace store_test {
namespace {

bank::depositors accounts() {
  bank::depositors table;
  const struct {
    const char* number;
    float password;
  } rows[] = {{"1001", 111}, {"1001", 222}, {"01001", 333}, {"10011", 444}};
  for (const auto& row : rows) {
    bank::depositor& r = table.records[table.count++];
    bank::set_text(r.number, row.number);
    bank::set_password(r, row.password);
  }
  return table;
}

TEST(StoreLookup, LocateFindsTheFirstRecordWhoseNumberAndPasswordMatch) {
  const struct {
    const char* number;
    float typed;
    std::optional<int> found;
  } cases[] = {
      {"1001", 111, 0},  {"1001", 222, 1},   {"1001", 999, std::nullopt},
      {"100", 111, {}},  {"01001", 111, {}}, {"01001", 333, 2},
      {"1001", 333, {}}, {"10011", 444, 3},  {"1001 ", 111, {}},
  };
  const bank::depositors table = accounts();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.number << "\" " << c.typed);
    EXPECT_EQ(bank::locate(table, c.number, c.typed), c.found);
  }
}

TEST(StoreLookup, LocateNumberFindsTheFirstRecordWithTheNumber) {
  const struct {
    const char* number;
    std::optional<int> found;
  } cases[] = {{"1001", 0}, {"01001", 2}, {"100", {}}, {"0001001", {}}, {"10011", 3}};
  const bank::depositors table = accounts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(bank::locate_number(table, c.number), c.found);
  }
}

}  // namespace
}  // namespace store_test
