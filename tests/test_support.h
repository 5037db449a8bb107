// What every test shares: a scratch folder, whole files, stored records, verifiers masked in
// expected files, line ends, pipes, and running as another user.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/account.h"

namespace bank::testing {

// A verifier of the password 123456, made once with the program's parameters and kept here as
// text: it stands for a file written long ago, so a change of the canonical form fails the tests
// that use it. Reusing it also spares the tests an Argon2 hash per record.
inline constexpr const char* kVerifier123456 =
    "$argon2id$v=19$m=19456,t=2,p=1$gQx+KBl6kcQ6wwdEi58HKA$"
    "f05fgxQqH7gwZn/LAIbLkc69/8EH8UrCdb0/HdIpyiM";

// The user that tests run the program as when they need an identity other than root's.
inline constexpr unsigned kNobody = 65534;

// A fresh temporary folder, removed with everything in it when the object goes.
class sandbox {
 public:
  sandbox();
  ~sandbox();
  sandbox(const sandbox&) = delete;
  sandbox& operator=(const sandbox&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(std::string_view name) const;
  void write_file(std::string_view name, std::string_view content) const;
  std::optional<std::string> read_file(std::string_view name) const;
  bool exists(std::string_view name) const;
  // The names of the entries of the folder, sorted; the lock file and the journal that every
  // change of the files makes ("account.txt.lock", "account.journal") are left out, so that a
  // list shows what changed. The journal's own tests read it.
  std::vector<std::string> entries() const;

 private:
  std::string dir_;
};

// Whole files by path.
void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);

// A record whose password is already the given verifier, so that writing it needs no hashing.
account stored_record(std::string_view number, std::string_view name, std::string_view idcard,
                      money balance, std::string_view verifier = kVerifier123456);

// Stands for any verifier in an expected file.
inline constexpr std::string_view kVerifierMark = "<V>";

// A file's text with every verifier token replaced by kVerifierMark, and the tokens replaced.
struct masked_file {
  std::string text;
  std::vector<std::string> verifiers;
};
masked_file mask_verifiers(std::string_view content);

// True when the verifier token accepts the typed password.
bool verifier_accepts(std::string_view token, float typed);

// "admin.txt" holding a verifier of `password`, made once per password and test process.
const std::string& admin_file_for(const std::string& password);

// The text with each "\n" written as `line_end`; an existing "\r\n" stays as it is.
std::string with_line_ends(std::string_view lf_text, std::string_view line_end);

// The text as the store writes it on this platform: each "\n" as the platform's line end.
std::string in_platform_lines(std::string_view lf_text);

// A pipe of two descriptors, read end first, that pass bytes as they are; false when none could
// be made.
bool make_pipe(int (&fds)[2]);

#ifndef _WIN32
// Takes the identity of `uid` (group too, no supplementary groups) in the calling process, which
// must be root; false when that failed.
bool become_user(unsigned uid);
#endif

}  // namespace bank::testing
