// What the store's tests share: a fresh working directory per test (the account file's name is
// fixed), whole-file helpers, stored records, and a child process for the tests that must change
// limits or drop privileges.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/account_file.h"
#include "test_support.h"

namespace store_test {

using bank::testing::in_platform_lines;
using bank::testing::kNobody;
using bank::testing::kVerifier123456;
using bank::testing::read_file;
using bank::testing::stored_record;
using bank::testing::write_file;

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
    bank::load_accounts(table);
    return table.size();
  }

  bank::testing::sandbox box_;
  std::filesystem::path home_;
};

}  // namespace store_test
