// The administrator's transcripts on a database, through the store's face as the program runs
// them: the folder's list (admin_cases.h) but for its files' own cases, each account file before
// put into a fresh database, the screens compared byte for byte and the accounts afterwards
// compared with the file's records, their passwords opening their verifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "admin_cases.h"
#include "database/database_face.h"
#include "database/database_store.h"
#include "file_accounts.h"
#include "screen_runner.h"
#include "store/argon2id.h"
#include "test_database.h"

namespace bank::testing {
namespace {

std::vector<admin_case> on_a_database(std::vector<admin_case> cases) {
  std::erase_if(cases, [](const admin_case& c) { return c.folder_only != nullptr; });
  return cases;
}

class AdminOnADatabase : public ::testing::TestWithParam<admin_case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_crypto());
    init_tables(db_);
  }
  scratch_database db_;
};

TEST_P(AdminOnADatabase, ShowsTheFoldersScreensAndKeepsItsAccounts) {
  const admin_case& c = GetParam();
  std::unique_ptr<database_store> seed = open_store(db_);
  ASSERT_TRUE(seed);
  ASSERT_EQ(seed->save_credential("pw").saved.what, credential_saved::done);
  if (c.before) put_in(*seed, records_of(*c.before));
  ASSERT_FALSE(HasFatalFailure());

  database_face face(open_store(db_), console_charset::utf8);
  EXPECT_EQ(screens_on(face, kLogIn + c.input), kEnter + c.screen);

  // The accounts afterwards are the file's records in its order; a clear password the file
  // still holds opens its account's verifier, and so does the case's password of each record
  // the run sealed.
  const std::vector<file_record> expected =
      c.after ? records_of(*c.after) : std::vector<file_record>{};
  std::vector<float> opens;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].pass != kVerifierMark) {
      opens.push_back(std::stof(expected[i].pass));
      continue;
    }
    auto given = std::find_if(c.sealed.begin(), c.sealed.end(), [&](const struct opens& o) {
      return o.position == static_cast<int>(i);
    });
    ASSERT_NE(given, c.sealed.end()) << "the case gives no password for record " << i;
    opens.push_back(given->password);
  }
  expect_accounts(*seed, expected, opens);
}

INSTANTIATE_TEST_SUITE_P(Open, AdminOnADatabase,
                         ::testing::ValuesIn(on_a_database(opening_cases())),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Close, AdminOnADatabase,
                         ::testing::ValuesIn(on_a_database(closing_cases())),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Enquire, AdminOnADatabase,
                         ::testing::ValuesIn(on_a_database(enquiry_cases())),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Change, AdminOnADatabase,
                         ::testing::ValuesIn(on_a_database(change_cases())),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace bank::testing
