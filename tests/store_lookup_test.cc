// The two look-ups: duplicate account numbers, and numbers compared byte for byte, so that a
// prefix or a leading zero finds nothing.
#include <optional>

#include "store/lookup.h"
#include "store_support.h"

namespace bank::testing {
namespace {

// Row order is part of the data: the tests name the records by index, 0 to 3, so a new row belongs
// at the end. The two 1001 rows differ only in password and balance.
bank::account_table accounts() {
  bank::account_table table;
  const struct {
    const char* number;
    float password;
  } rows[] = {{"1001", 111}, {"1001", 222}, {"01001", 333}, {"10011", 444}};
  for (const auto& row : rows) {
    bank::account r;
    r.number.assign(row.number);
    r.pass = bank::password::in_clear(row.password);
    // The size is read before the push, so each balance in millionths equals the record's own
    // index: 0, 1, 2, 3.
    r.balance = bank::money::from_micros(table.size());  // tells the records apart
    table.push_back(r);
  }
  return table;
}

TEST(StoreLookup, LoginFindsTheFirstRecordWhoseNumberAndPasswordMatch) {
  // 1001 with 222 must pass over record 0 and give 1, while 1001 with 333, the password of 01001,
  // gives nothing.
  const struct {
    const char* number;
    float typed;
    std::optional<int> found;
  } cases[] = {
      {"1001", 111, 0},  {"1001", 222, 1},   {"1001", 999, std::nullopt},
      {"100", 111, {}},  {"01001", 111, {}}, {"01001", 333, 2},
      {"1001", 333, {}}, {"10011", 444, 3},  {"1001 ", 111, {}},
  };
  const bank::account_table table = accounts();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.number << "\" " << c.typed);
    std::optional<bank::logged_in> found = bank::find_login(table, c.number, c.typed);
    // Stops the test on a mismatch, since the checks below dereference c.found whenever a login
    // was found.
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (found) {
      EXPECT_EQ(found->record.balance, table[*c.found].balance);
      EXPECT_EQ(found->record.number, table[*c.found].number.view());
      EXPECT_TRUE(found->record.pass.same_stored(table[*c.found].pass));
      EXPECT_EQ(found->typed, c.typed);
    }
  }
}

TEST(StoreLookup, NumberFindsTheFirstRecordWithTheNumber) {
  const struct {
    const char* number;
    // By number alone 1001 gives 0, so its second record, at 1, is not reached this way.
    std::optional<int> found;
  } cases[] = {{"1001", 0}, {"01001", 2}, {"100", {}}, {"0001001", {}}, {"10011", 3}};
  const bank::account_table table = accounts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(bank::find_number(table, c.number), c.found);
  }
}

}  // namespace
}  // namespace bank::testing
