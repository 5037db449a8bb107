// Several copies of the program on one database, with the folder's expectations
// (program/copies_cases.h): two copies interleaved at a prompt, the first administrator password
// typed at two copies at once, and many copies changing the accounts together. Each test's copies
// find their database in BANK_DATABASE; the accounts afterwards are read from the database. The
// folder's lock file and the temporary files of a killed copy have no place here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "copies_cases.h"
#include "database/database_store.h"
#include "file_accounts.h"
#include "store/argon2id.h"
#include "test_database.h"

namespace bank::testing {
namespace {

// A fresh database that the copies started by the test use.
class CopiesOnADatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_crypto());
    init_tables(db_);
    ASSERT_EQ(setenv("BANK_DATABASE", db_.conninfo().c_str(), 1), 0);
    store_ = open_store(db_);
    ASSERT_TRUE(store_);
  }
  void TearDown() override { unsetenv("BANK_DATABASE"); }

  // The accounts opened with the password 123456, and the administrator's password set.
  void prepare(const std::vector<account>& accounts) {
    std::vector<file_record> records;
    for (const account& a : accounts) {
      records.push_back({a.number, a.name, a.idcard, kSharedPassword, a.balance});
    }
    put_in(*store_, records);
    ASSERT_EQ(store_->save_credential(kAdminPassword).saved.what, credential_saved::done);
  }

  // The accounts as the database holds them now, in the order they were opened.
  program_view view() {
    program_view now;
    database_accounts loaded = store_->load();
    EXPECT_FALSE(loaded.failure.failed()) << loaded.failure.detail;
    for (const stored_account& a : loaded.accounts) {
      now.records.push_back({a.number, a.name, a.idcard, a.verifier, a.balance});
    }
    return now;
  }

  scratch_database db_;
  std::unique_ptr<database_store> store_;
  sandbox box_;  // the copies' working folder
};

class TwoCopiesOnADatabase : public CopiesOnADatabase,
                             public ::testing::WithParamInterface<two_copies_case> {};

TEST_P(TwoCopiesOnADatabase, CommitAgainstTheAccountsAsTheyStand) {
  const two_copies_case& c = GetParam();
  prepare(two_copies_accounts());
  ASSERT_FALSE(HasFatalFailure());
  run_two_copies(box_, c);
  if (HasFatalFailure()) return;
  c.check(view());
  EXPECT_FALSE(box_.exists(kAccountFile)) << "the copies kept no account file";
}

INSTANTIATE_TEST_SUITE_P(Copies, TwoCopiesOnADatabase, ::testing::ValuesIn(two_copies_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopiesOnADatabase, TheFirstAdministratorPasswordIsSetOnce) {
  set_the_first_password_at_two_copies(box_);
  if (HasFatalFailure()) return;
  EXPECT_EQ(db_.value("SELECT count(*) FROM bank_admin"), "1");
  EXPECT_TRUE(db_.value("SELECT verifier FROM bank_admin").starts_with("$argon2id$"));
  EXPECT_FALSE(box_.exists("admin.txt"));
}

TEST_F(CopiesOnADatabase, NoChangeIsLostOrMadeTwice) {
  prepare(stress_accounts());
  ASSERT_FALSE(HasFatalFailure());
  std::vector<run_result> results = run_stress(box_);
  expect_no_change_lost_or_made_twice(results, view());
}

}  // namespace
}  // namespace bank::testing
