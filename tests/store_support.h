// What the store's tests share: a fresh working directory per test (the account file's name is
// fixed), whole-file helpers, the store's captured output lines, and a child process for the
// tests that must change limits or drop privileges.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/output.h"
#include "store/account_file.h"

namespace store_test {

// A verifier of the password 123456, made once with the program's parameters and kept here as
// text: it stands for a file written long ago, so a change of the canonical form fails the tests
// that use it. Reusing it also spares the tests an Argon2 hash per record.
inline constexpr const char* kVerifier123456 =
    "$argon2id$v=19$m=19456,t=2,p=1$gQx+KBl6kcQ6wwdEi58HKA$"
    "f05fgxQqH7gwZn/LAIbLkc69/8EH8UrCdb0/HdIpyiM";

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
inline bank::depositor record(std::string_view number, std::string_view name,
                              std::string_view idcard, float balance,
                              const char* verifier = kVerifier123456) {
  bank::depositor r;
  bank::set_text(r.number, number);
  bank::set_text(r.name, name);
  bank::set_text(r.idcard, idcard);
  r.pass.clear = false;
  std::snprintf(r.pass.verifier, sizeof r.pass.verifier, "%s", verifier);
  r.balance = balance;
  return r;
}

// Runs `body` in a forked child and gives its exit code, or -1 when it did not exit.
inline int in_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test runs in a new empty directory, with the store's output captured.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "bank_store.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    bank::set_output(&out_);
  }

  void TearDown() override {
    bank::set_output(nullptr);
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }

  // The lines the store wrote since the last call.
  std::string output() { return out_.take(); }

  std::string dir_;
  std::filesystem::path home_;
  bank::output_stream out_{-1};
};

}  // namespace store_test
