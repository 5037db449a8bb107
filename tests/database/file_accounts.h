// An account file's records put into a database and read back: the screens' transcripts of the
// folder state their accounts as a file's text, and run on a database too, each account file
// before put in by openings and the accounts after compared with the file's records.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/database_store.h"
#include "test_database.h"
#include "test_support.h"
#include "text/money.h"

namespace bank::testing {

// A record of an account file's text: its five tokens.
struct file_record {
  std::string number, name, idcard, pass;
  money balance;
};

// The records of a file in either form: a record's tokens are separated by spaces, line ends or
// the tabs of the append form.
inline std::vector<file_record> records_of(const std::string& text) {
  std::vector<file_record> records;
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text + "\n") {
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  EXPECT_EQ(tokens.size() % 5, 0u) << "a record cut short in\n" << text;
  for (std::size_t i = 0; i + 5 <= tokens.size(); i += 5) {
    std::optional<money> balance = parse_money(tokens[i + 4]);
    EXPECT_TRUE(balance) << tokens[i + 4];
    records.push_back(
        {tokens[i], tokens[i + 1], tokens[i + 2], tokens[i + 3], balance.value_or(money{})});
  }
  return records;
}

// Opens each record's account in the database, in file order, with the record's balance and
// its clear password: an opening takes at least 5 yuan, so a smaller balance is opened with 5
// more and 5 taken out.
inline void put_in(database_store& db, const std::vector<file_record>& records) {
  const money five = money::yuan(5);
  for (const file_record& r : records) {
    const bool small = r.balance < five;
    stored_account opened{r.number, r.name, r.idcard, "",
                          small ? r.balance.plus(five).value() : r.balance};
    database_commit made = db.commit_opening(opened, std::stof(r.pass));
    ASSERT_TRUE(made.ok()) << r.number << ": " << made.failure.detail;
    if (!small) continue;
    database_commit taken = db.commit(made.after, {account_change::withdraw, five, 0, {}, {}});
    ASSERT_TRUE(taken.ok()) << r.number << ": " << taken.failure.detail;
  }
}

inline std::unique_ptr<database_store> open_store(const scratch_database& db) {
  opened_database opened = database_store::open(db.conninfo());
  EXPECT_TRUE(opened.store) << opened.failure.detail;
  return std::move(opened.store);
}

// The database's accounts are the records expected, in listing order: number, name, ID and
// balance, each verifier opening with the password given for its record.
inline void expect_accounts(database_store& db, const std::vector<file_record>& expected,
                            const std::vector<float>& opens) {
  ASSERT_EQ(expected.size(), opens.size());
  database_accounts now = db.load();
  ASSERT_FALSE(now.failure.failed()) << now.failure.detail;
  ASSERT_EQ(now.accounts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const stored_account& got = now.accounts[i];
    EXPECT_EQ(got.number, expected[i].number);
    EXPECT_EQ(got.name, expected[i].name);
    EXPECT_EQ(got.idcard, expected[i].idcard);
    EXPECT_EQ(got.balance, expected[i].balance) << got.number;
    EXPECT_TRUE(verifier_accepts(got.verifier, opens[i])) << got.number << " with " << opens[i];
  }
}

}  // namespace bank::testing
