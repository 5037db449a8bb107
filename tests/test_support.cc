// The shared test helpers.
#include "test_support.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "store/password.h"
#include "store/text_verifier.h"
#include "text/token.h"

namespace bank::testing {

sandbox::sandbox() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bank-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  dir_ = made;
  // A program run as another user must be able to enter and write here.
  chmod(dir_.c_str(), 0777);
}

sandbox::~sandbox() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string sandbox::path(std::string_view name) const {
  return dir_ + "/" + std::string(name);
}

void sandbox::write_file(std::string_view name, std::string_view content) const {
  testing::write_file(path(name), content);
}

std::optional<std::string> sandbox::read_file(std::string_view name) const {
  std::ifstream f(path(name), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool sandbox::exists(std::string_view name) const {
  struct stat st;
  return lstat(path(name).c_str(), &st) == 0;
}

std::vector<std::string> sandbox::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::string name = entry.path().filename().string();
    if (name != "account.txt.lock") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

account stored_record(std::string_view number, std::string_view name, std::string_view idcard,
                      float balance, std::string_view verifier) {
  account r;
  if (!r.number.assign(number) || !r.name.assign(name) || !r.idcard.assign(idcard)) std::abort();
  std::optional<password> pass = password::from_token(verifier);
  if (!pass || !pass->verifier()) std::abort();
  r.pass = *pass;
  r.balance = balance;
  return r;
}

masked_file mask_verifiers(std::string_view content) {
  masked_file m;
  std::size_t pos = 0;
  for (;;) {
    std::size_t start = content.find("$argon2id$", pos);
    if (start == std::string_view::npos) break;
    std::size_t end = start;
    while (end < content.size() && !is_blank(content[end])) ++end;
    m.text.append(content.substr(pos, start - pos));
    m.text.append(kVerifierMark);
    m.verifiers.emplace_back(content.substr(start, end - start));
    pos = end;
  }
  m.text.append(content.substr(pos));
  return m;
}

bool verifier_accepts(std::string_view token, float typed) {
  std::optional<password> pass = password::from_token(token);
  return pass && pass->verifier() && pass->matches(typed);
}

const std::string& admin_file_for(const std::string& password) {
  static std::map<std::string, std::string> made;
  auto it = made.find(password);
  if (it == made.end()) {
    std::optional<std::string> verifier = make_text_verifier(password);
    if (!init_crypto() || !verifier) std::abort();
    it = made.emplace(password, *verifier + "\n").first;
  }
  return it->second;
}

bool become_user(unsigned uid) {
  return setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0;
}

}  // namespace bank::testing
