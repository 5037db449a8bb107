// The shared test helpers.
#include "test_support.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <grp.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "platform/file.h"

#include "store/argon2id.h"
#include "store/password.h"
#include "store/text_verifier.h"
#include "text/token.h"

namespace bank::testing {

sandbox::sandbox() {
  namespace fs = std::filesystem;
  // One generator serves every sandbox in the process, so successive sandboxes draw successive
  // names; the random seed keeps test processes running at once from drawing the same sequence.
  static std::mt19937 names{std::random_device{}()};
  for (int attempt = 0; dir_.empty(); ++attempt) {
    if (attempt == 100) std::abort();
    fs::path made = fs::temp_directory_path() / ("bank-test-" + std::to_string(names()));
    std::error_code error;
    // create_directory gives false for a directory that already exists as well as for an error, so
    // a folder left by another run is never adopted: dir_ stays empty and the loop draws a new
    // name, up to 100 times.
    if (fs::create_directory(made, error)) dir_ = made.string();
  }
  // A program run as another user must be able to enter and write here.
  fs::permissions(dir_, fs::perms::all);
}

sandbox::~sandbox() {
  // The overload taking an error code reports a failed removal there instead of throwing, which
  // would end the program from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string sandbox::path(std::string_view name) const {
  return dir_ + "/" + std::string(name);
}

void sandbox::write_file(std::string_view name, std::string_view content) const {
  // The qualifier is needed because the member of the same name hides the free function.
  testing::write_file(path(name), content);
}

std::optional<std::string> sandbox::read_file(std::string_view name) const {
  std::ifstream f(path(name), std::ios::binary);
  // A file that cannot be opened gives nullopt, so a test can tell it from an empty one, which
  // gives an empty string.
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool sandbox::exists(std::string_view name) const {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  return std::filesystem::symlink_status(path(name), error).type() !=
         std::filesystem::file_type::not_found;
}

std::vector<std::string> sandbox::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::string name = entry.path().filename().string();
    if (name != "account.txt.lock" && name != "account.journal") names.push_back(name);
  }
  // Directory order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string here, unlike in sandbox::read_file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

account stored_record(std::string_view number, std::string_view name, std::string_view idcard,
                      money balance, std::string_view verifier) {
  account r;
  if (!r.number.assign(number) || !r.name.assign(name) || !r.idcard.assign(idcard)) std::abort();
  std::optional<password> pass = password::from_token(verifier);
  // A token that parses as a password but holds no verifier aborts too.
  if (!pass || !pass->verifier()) std::abort();
  r.pass = *pass;
  r.balance = balance;
  return r;
}

// Copies the text between verifiers and puts kVerifierMark for each one, which runs up to the next
// blank or the end. "a $argon2id$xy b" gives "a ", the mark and " b", with "$argon2id$xy" kept in
// verifiers.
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
  // Each password's verifier is made once per process, and references into a map stay valid as
  // later entries are added.
  static std::map<std::string, std::string> made;
  auto it = made.find(password);
  if (it == made.end()) {
    std::optional<std::string> verifier = make_text_verifier(password);
    if (!init_crypto() || !verifier) std::abort();
    it = made.emplace(password, *verifier + "\n").first;
  }
  return it->second;
}

std::string with_line_ends(std::string_view lf_text, std::string_view line_end) {
  std::string out;
  for (std::size_t i = 0; i < lf_text.size(); ++i) {
    // A line feed already preceded by a carriage return is copied as it is: with "\r\n" as the
    // line end, "a\nb\r\n" becomes "a\r\nb\r\n".
    if (lf_text[i] == '\n' && (i == 0 || lf_text[i - 1] != '\r')) {
      out += line_end;
    } else {
      out += lf_text[i];
    }
  }
  return out;
}

std::string in_platform_lines(std::string_view lf_text) {
  return with_line_ends(lf_text, text_line_end());
}

bool make_pipe(int (&fds)[2]) {
#ifdef _WIN32
  return _pipe(fds, 65536, _O_BINARY) == 0;
#else
  return pipe(fds) == 0;
#endif
}

#ifndef _WIN32
bool become_user(unsigned uid) {
  // The order matters: setuid comes last because it gives up the privilege that the two group
  // calls need. The uid also serves as the group id.
  return setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0;
}
#endif

}  // namespace bank::testing
