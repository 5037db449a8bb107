// What the reliability tests share: account files made from a list of accounts, the program's
// own view of a folder's "account.txt" (loaded with the store's reads, as a later run would load
// it), a pre-made administrator password, and counting lines in a transcript.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "changing_operations.h"
#include "e2e_driver.h"
#include "platform/disk.h"
#include "store/file_names.h"
#include "store/folder_store.h"
#include "test_support.h"
#include "text/money.h"
#include "text/token.h"

namespace bank::testing {

// Every pre-made record shares this verifier of the password 123456: one Argon2 hash costs tens of
// milliseconds, too much for hundreds of records in hundreds of runs.
inline constexpr const char* kSharedVerifier = kVerifier123456;
inline constexpr const char* kSharedPassword = "123456";

// "admin.txt" holding a verifier of kAdminPassword, made once per test process.
inline const std::string& admin_file() {
  return admin_file_for(kAdminPassword);
}

// An account as a test states it.
struct account {
  std::string number;
  std::string name;
  std::string idcard;
  std::string verifier;  // empty when the program made it (an account it opened)
  money balance;
};

inline bool operator==(const account& a, const account& b) {
  bool verifiers_agree = a.verifier.empty() || b.verifier.empty() || a.verifier == b.verifier;
  return a.number == b.number && a.name == b.name && a.idcard == b.idcard && verifiers_agree &&
         a.balance == b.balance;
}

inline std::ostream& operator<<(std::ostream& os, const account& a) {
  return os << a.number << ' ' << a.name << ' ' << a.idcard << ' '
            << (a.verifier.empty() ? "(new verifier)" : a.verifier.substr(0, 12) + "...") << ' '
            << six_decimals(a.balance).view();
}

// The file that save writes for these accounts.
inline std::string saved_form(const std::vector<account>& accounts) {
  std::string out;
  for (const account& a : accounts) {
    out += "\n" + a.number + " " + a.name + " " + a.idcard + " " + a.verifier + " " +
           std::string(six_decimals(a.balance).view()) + "\n";
  }
  return out;
}

// What a run of the program that starts now in the folder would load.
struct program_view {
  std::string said;  // what the load found wrong (a missing file, a malformed record)
  std::string rest;  // the bytes kept after the loaded records
  std::vector<account> records;
  bool clear_password = false;  // a record whose password is not a verifier
  size_t tokens = 0;            // the tokens of the whole file
};

inline program_view load_view(const sandbox& box) {
  program_view view;
  folder_store accounts(open_disk(box.dir()).d);
  load_result loaded = accounts.load();
  const account_table& table = accounts.accounts();
  if (!loaded.status.ok()) view.said = "cannot open the file";
  if (loaded.malformed_record > 0) {
    view.said = "malformed record " + std::to_string(loaded.malformed_record);
  }
  view.rest = table.kept_rest();
  for (const bank::account& r : table.records()) {
    if (r.pass.clear_value()) view.clear_password = true;
    view.records.push_back({std::string(r.number.view()), std::string(r.name.view()),
                            std::string(r.idcard.view()),
                            std::string(r.pass.verifier().value_or("")), r.balance});
  }
  if (std::optional<std::string> content = box.read_file(kAccountFile)) {
    token_reader in(*content);
    while (in.next()) ++view.tokens;
  }
  return view;
}

// True when the folder's account file loads whole: every token in a loaded record, every
// password a verifier, nothing said.
inline ::testing::AssertionResult loads_whole(const program_view& view) {
  if (!view.said.empty()) return ::testing::AssertionFailure() << "reads said: " << view.said;
  if (!view.rest.empty()) return ::testing::AssertionFailure() << "kept rest: " << view.rest;
  if (view.tokens != view.records.size() * 5) {
    return ::testing::AssertionFailure()
           << view.tokens << " tokens for " << view.records.size() << " records";
  }
  if (view.clear_password) return ::testing::AssertionFailure() << "a password in the clear";
  return ::testing::AssertionSuccess();
}

inline size_t count_of(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The folder holds the program's two files and, at most, temporary files of saves that never
// finished: "account.txt.tmp.*", "admin.txt.tmp.*" and a first journal's "account.journal.tmp.*",
// which no run reads.
inline ::testing::AssertionResult only_program_files(const sandbox& box, size_t* leftovers) {
  for (const std::string& name : box.entries()) {
    if (name == kAccountFile || name == "admin.txt") continue;
    if (name.starts_with("account.txt.tmp.") || name.starts_with("admin.txt.tmp.") ||
        name.starts_with("account.journal.tmp.")) {
      if (leftovers != nullptr) ++*leftovers;
      continue;
    }
    return ::testing::AssertionFailure() << "unexpected file " << name;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace bank::testing
