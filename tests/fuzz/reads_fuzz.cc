// Arbitrary bytes as the content of "account.txt": loading always ends, takes only well-formed
// records (each the next five tokens of the file, in order), keeps every byte it did not load,
// and a save of what it loaded reads back as the same table with the same kept rest.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/output.h"
#include "fuzz_support.h"
#include "store/account_file.h"
#include "store/depositor.h"
#include "store/password.h"
#include "store/token.h"

namespace {

// The folder the fuzzer was started in, and the one where "account.txt" is written: each input
// runs in the second, so that relative corpus and artifact paths keep meaning the first.
int home_folder = -1;
int work_folder = -1;

#define CHECK(cond)                                       \
  do {                                                    \
    if (!(cond)) fuzz_support::fail("reads_fuzz", #cond); \
  } while (0)

void write_account_file(const uint8_t* data, size_t size) {
  int fd = ::open(bank::kAccountFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  CHECK(fd >= 0);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    CHECK(n > 0);
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string read_account_file() {
  std::string bytes;
  std::FILE* f = std::fopen(bank::kAccountFile, "rb");
  CHECK(f != nullptr);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

std::vector<std::string_view> tokens_of(std::string_view text) {
  std::vector<std::string_view> tokens;
  bank::token_reader in(text);
  while (auto t = in.next()) tokens.push_back(*t);
  return tokens;
}

std::string_view field(const char (&text)[bank::kTextField]) {
  return {text, strnlen(text, bank::kTextField)};
}

uint32_t bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The float that the C library reads from a decimal token: what the file says, independently of
// the store's own reader.
float c_value(std::string_view token) {
  std::string text(token);
  return std::strtof(text.c_str(), nullptr);
}

// Verifiers made so far, by the password's bits (negative zero folded onto zero). An Argon2 hash
// takes tens of milliseconds; made once per value, they keep the fuzzer fast while every clear
// password still goes through a real verifier.
std::map<uint32_t, std::string>& verifiers() {
  static std::map<uint32_t, std::string> made;
  return made;
}

uint32_t password_key(float v) {
  return bits(v == 0 ? 0.0f : v);
}

// No more new verifiers than this per input; an input with more skips the save.
constexpr int kNewVerifiersPerInput = 2;

bool seal_clear_passwords(bank::depositors& table) {
  int fresh = 0;
  for (int i = 0; i < table.count; ++i) {
    bank::password& pass = table.records[i].pass;
    if (!pass.clear) continue;
    auto known = verifiers().find(password_key(pass.value));
    if (known == verifiers().end()) {
      if (++fresh > kNewVerifiersPerInput) return false;
      bank::password sealed = pass;
      CHECK(bank::seal(sealed));
      CHECK(!sealed.clear && bank::is_verifier(sealed.verifier));
      CHECK(bank::matches(sealed, pass.value));
      known = verifiers().emplace(password_key(pass.value), sealed.verifier).first;
    }
    pass.clear = false;
    std::snprintf(pass.verifier, sizeof pass.verifier, "%s", known->second.c_str());
  }
  return true;
}

void check_record(const bank::depositor& r) {
  for (const auto* text : {&r.number, &r.name, &r.idcard}) {
    CHECK(bank::fits_text_field(field(*text)));
  }
  if (r.pass.clear) {
    CHECK(std::isfinite(r.pass.value));
  } else {
    CHECK(strnlen(r.pass.verifier, bank::kVerifierField) < size_t{bank::kVerifierField});
    CHECK(bank::is_verifier(r.pass.verifier));
  }
  CHECK(std::isfinite(r.balance));
}

bank::depositors& table_a() {
  static auto* t = new bank::depositors;
  return *t;
}
bank::depositors& table_b() {
  static auto* t = new bank::depositors;
  return *t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every input is saved twice, each save flushed to the disk: a memory file system where there
  // is one keeps the fuzzer fast.
  std::filesystem::path base = std::filesystem::temp_directory_path();
  if (::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
  std::string pattern = (base / "bank-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fuzz_support::fail("reads_fuzz", "no work folder");
  home_folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  work_folder = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home_folder < 0 || work_folder < 0) fuzz_support::fail("reads_fuzz", "no work folder");
  // libFuzzer writes the failing input by a path relative to where it was started.
  fuzz_support::before_stop = [] {
    if (::fchdir(home_folder) != 0) std::perror("fchdir");
  };
  bank::set_output(&fuzz_support::captured());
  if (!bank::init_crypto()) fuzz_support::fail("reads_fuzz", "libsodium");
  return 0;
}

namespace {
int check_one_input(const uint8_t* data, size_t size);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (::fchdir(work_folder) != 0) fuzz_support::fail("reads_fuzz", "fchdir");
  check_one_input(data, size);
  if (::fchdir(home_folder) != 0) fuzz_support::fail("reads_fuzz", "fchdir");
  return 0;
}

namespace {

int check_one_input(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  write_account_file(data, size);
  bank::depositors& a = table_a();
  int count = bank::reads(a);
  std::string said = fuzz_support::captured().take();

  CHECK(count == a.count && count >= 0 && count <= bank::kCapacity);
  std::vector<std::string_view> tokens = tokens_of(content);
  CHECK(tokens.size() >= static_cast<size_t>(count) * 5);
  for (int i = 0; i < count; ++i) {
    const bank::depositor& r = a.records[i];
    check_record(r);
    // Record i is the file's tokens 5i to 5i+4, as they stand.
    const std::string_view* t = &tokens[static_cast<size_t>(i) * 5];
    CHECK(field(r.number) == t[0] && field(r.name) == t[1] && field(r.idcard) == t[2]);
    if (r.pass.clear) {
      CHECK(bits(r.pass.value) == bits(c_value(t[3])));
    } else {
      CHECK(std::string_view(r.pass.verifier) == t[3]);
    }
    CHECK(bits(r.balance) == bits(c_value(t[4])));
  }

  // The tokens it did not load are all in the kept rest, which is the file's own tail, unless
  // they are fewer than a record (an incomplete last record, dropped).
  std::vector<std::string_view> after(tokens.begin() + count * 5, tokens.end());
  bool stopped_early = count < bank::kCapacity && after.size() >= 5;
  bool reported = said.find("条记录格式有误") != std::string::npos;
  CHECK(reported == stopped_early);
  if (reported) {
    CHECK(said ==
          "账户文件第" + std::to_string(count + 1) + "条记录格式有误，其后的记录未读入。\n");
  } else {
    CHECK(said.empty());
  }
  if (count == bank::kCapacity || stopped_early) {
    CHECK(content.ends_with(a.rest));
    CHECK(tokens_of(a.rest) == after);
  } else {
    CHECK(a.rest.empty() && after.size() < 5);
  }

  // Save what was loaded, then load it again.
  if (!seal_clear_passwords(a)) return 0;
  CHECK(bank::save(a));
  CHECK(fuzz_support::captured().take().empty());
  std::string saved = read_account_file();
  bank::depositors& b = table_b();
  CHECK(bank::reads(b) == count);
  CHECK(fuzz_support::captured().take() == said);
  CHECK(b.rest == a.rest);
  for (int i = 0; i < count; ++i) {
    const bank::depositor& x = a.records[i];
    const bank::depositor& y = b.records[i];
    CHECK(field(x.number) == field(y.number) && field(x.name) == field(y.name) &&
          field(x.idcard) == field(y.idcard));
    CHECK(!y.pass.clear && std::strcmp(x.pass.verifier, y.pass.verifier) == 0);
    // The file writes a balance with six decimals, which holds every value of 16 and more
    // exactly but not the finer ones below it (a balance read as 1e-7 is written as 0.000000):
    // the value comes back as its written form says, bit for bit.
    char written[64];
    std::snprintf(written, sizeof written, "%f", static_cast<double>(x.balance));
    CHECK(bits(y.balance) == bits(std::strtof(written, nullptr)));
    if (std::fabs(x.balance) >= 16) CHECK(bits(y.balance) == bits(x.balance));
  }
  // What a save wrote comes out of the next save byte for byte.
  CHECK(bank::save(b));
  CHECK(read_account_file() == saved);
  return 0;
}

}  // namespace
