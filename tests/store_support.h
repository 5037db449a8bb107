// What the store's tests share: a fresh working directory per test, the store's and the disk's
// calls on it, whole-file helpers, stored records, and a child process for the tests that must
// change limits or drop privileges.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "store/file_names.h"
#include "store/folder_store.h"
#include "test_support.h"

namespace bank::testing {

inline bool exists(const std::string& path) {
  return std::filesystem::exists(path);
}

inline mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The names in the working directory, to see that no temporary file was left.
inline std::vector<std::string> listing() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A record whose password is already a verifier, so that writing it needs no hashing.
inline bank::account record(std::string_view number, std::string_view name, std::string_view idcard,
                            bank::money balance, const char* verifier = kVerifier123456) {
  return stored_record(number, name, idcard, balance, verifier);
}

// A table of the given records, in order.
inline bank::account_table table_of(std::initializer_list<bank::account> records) {
  bank::account_table table;
  for (const bank::account& r : records) table.push_back(r);
  return table;
}

// The calls of the platform's disk and of a store on the working folder, which the fixture below
// makes each test's own, each made on a disk opened afresh as a copy of the program would.
inline std::unique_ptr<bank::disk> here() {
  return bank::open_disk(".").d;
}
inline bank::opened_file open_account_file_for_append() {
  return here()->open(bank::kAccountFile, bank::open_purpose::append);
}
inline bank::file_content read_whole(const char* name) {
  return here()->read(name);
}
inline bank::io_status replace_file(const char* name, std::string_view bytes,
                                    bank::temp_naming naming = bank::temp_naming::unique) {
  return here()->replace(name, bytes, naming);
}
inline bank::lock_attempt lock_exclusively(const char* name,
                                           const std::function<void()>& on_long_wait) {
  return here()->lock(name, on_long_wait);
}
// The account file loaded by a store into `table`, replacing what it held.
inline bank::load_result load_accounts(bank::account_table& table) {
  bank::folder_store accounts(here());
  bank::load_result loaded = accounts.load();
  table.clear();
  for (const bank::account& r : accounts.accounts().records()) table.push_back(r);
  table.keep_rest(accounts.accounts().kept_rest());
  return loaded;
}
inline bank::io_status save_accounts(bank::account_table& table) {
  return bank::folder_store(here()).save(table);
}
// Appends the record as an opening does, its password sealed first.
inline bank::io_status append_account(const bank::file& f, bank::account& record) {
  if (!record.pass.seal()) return bank::io_status::failed(bank::io_status::write_failed, ENOMEM);
  return here()->append(f, bank::kAccountFile, bank::appended_text(record));
}
inline std::optional<bank::record_census> count_records(const bank::file& f) {
  bank::file_content content = here()->read(f, bank::kAccountFile);
  if (!content.status.ok()) return std::nullopt;
  return bank::census_of(content.bytes);
}
inline bank::credential load_credential() {
  return bank::folder_store(here()).load_credential();
}
inline bank::credential_saved save_credential(std::string_view password,
                                              const bank::commit_scope& scope) {
  return bank::folder_store(here()).save_credential(password, scope);
}

#ifndef _WIN32
// Runs `body` in a forked child and gives its exit code, or -1 when it did not exit.
inline int in_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// Each test runs in a new empty directory.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(box_.dir());
  }

  void TearDown() override { std::filesystem::current_path(home_); }

  // Loads the account file into `table` and gives the number of records loaded.
  static int load(bank::account_table& table) {
    load_accounts(table);
    return table.size();
  }

  bank::testing::sandbox box_;
  std::filesystem::path home_;
};

}  // namespace bank::testing
