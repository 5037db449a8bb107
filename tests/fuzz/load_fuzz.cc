// Arbitrary bytes as the content of "account.txt": loading always ends, takes only well-formed
// records (each the next five tokens of the file, in order, its balance the token's value to the
// millionth), keeps every byte it did not load, and a save of what it loaded reads back as the
// same table, every balance exactly, with the same kept rest; a save that makes anew only the
// text of one record changed or taken out writes what a whole save writes.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/disk.h"
#include "store/account_file.h"
#include "store/argon2id.h"
#include "store/file_names.h"
#include "store/password.h"
#include "text/decimal.h"
#include "text/money.h"
#include "text/token.h"

namespace {

// The folder where "account.txt" is written, and a disk on it: the fuzzer's own working folder,
// where its corpus and artifact paths lead, is left as it is.
int work_folder = -1;
std::unique_ptr<bank::disk>& work_disk() {
  static auto* d = new std::unique_ptr<bank::disk>;
  return *d;
}

#define CHECK(cond)                                      \
  do {                                                   \
    if (!(cond)) fuzz_support::fail("load_fuzz", #cond); \
  } while (0)

void write_account_file(const uint8_t* data, size_t size) {
  int fd =
      ::openat(work_folder, bank::kAccountFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
  bank::file_content content = work_disk()->read(bank::kAccountFile);
  CHECK(content.status.ok());
  return content.bytes;
}

// The account file loaded into `table`, as a store loads it.
bank::load_result load_file(bank::account_table& table) {
  return bank::load_accounts_from(read_account_file(), table);
}

// The text written as the account file, as a store's save writes it.
bool save_file(const bank::saved_text& text) {
  return work_disk()->replace(bank::kAccountFile, text.bytes, bank::temp_naming::unique).ok();
}

std::vector<std::string_view> tokens_of(std::string_view text) {
  std::vector<std::string_view> tokens;
  bank::token_reader in(text);
  while (auto t = in.next()) tokens.push_back(*t);
  return tokens;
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

// A balance token of at most six decimals and no exponent as the file's six-decimal form writes
// its value: no plus sign, no leading zeros, six decimals, no sign on zero. Nothing for a token
// with more decimals or an exponent. `token` is all decimal number.
std::optional<std::string> six_decimal_form(std::string_view token) {
  bool negative = token[0] == '-';
  if (token[0] == '+' || token[0] == '-') token.remove_prefix(1);
  if (token.find_first_of("eE") != std::string_view::npos) return std::nullopt;
  std::size_t point = std::min(token.find('.'), token.size());
  std::string_view whole = token.substr(0, point);
  std::string_view fraction = token.substr(std::min(point + 1, token.size()));
  if (fraction.size() > 6) return std::nullopt;
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  std::string form = whole.empty() ? "0" : std::string(whole);
  form += "." + std::string(fraction) + std::string(6 - fraction.size(), '0');
  if (negative && form.find_first_not_of("0.") != std::string::npos) form.insert(0, "-");
  return form;
}

// The token's value in millionths, read by the C library in long double, whose 64-bit mantissa
// puts it within about 1e-19 of its size of the exact value.
long double c_micros(std::string_view token) {
  std::string text(token);
  return std::strtold(text.c_str(), nullptr) * 1e6L;
}

// The balance a token gives is its value: exactly when the token has at most six decimals and
// no exponent, otherwise rounded once to the nearest millionth.
void check_balance(bank::money balance, std::string_view token) {
  if (std::optional<std::string> form = six_decimal_form(token)) {
    CHECK(bank::six_decimals(balance).view() == *form);
    return;
  }
  long double exact = c_micros(token);
  CHECK(std::fabs(exact - static_cast<long double>(balance.micros())) <=
        0.5L + std::fabs(exact) * 1e-18L);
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

bool seal_clear_passwords(bank::account_table& table) {
  int fresh = 0;
  for (bank::account& record : table.records()) {
    std::optional<float> clear = record.pass.clear_value();
    if (!clear) continue;
    auto known = verifiers().find(password_key(*clear));
    if (known == verifiers().end()) {
      if (++fresh > kNewVerifiersPerInput) return false;
      bank::password sealed = record.pass;
      CHECK(sealed.seal());
      CHECK(sealed.verifier() && bank::is_verifier(*sealed.verifier()));
      CHECK(sealed.matches(*clear));
      known = verifiers().emplace(password_key(*clear), *sealed.verifier()).first;
    }
    record.pass = *bank::password::from_token(known->second);
  }
  return true;
}

void check_record(const bank::account& r) {
  for (const bank::text_field* text : {&r.number, &r.name, &r.idcard}) {
    CHECK(bank::fits_text_field(text->view()));
  }
  if (std::optional<float> clear = r.pass.clear_value()) {
    CHECK(std::isfinite(*clear));
  } else {
    CHECK(r.pass.verifier() && bank::is_verifier(*r.pass.verifier()));
  }
}

bank::account_table& table_a() {
  static auto* t = new bank::account_table;
  return *t;
}
bank::account_table& table_b() {
  static auto* t = new bank::account_table;
  return *t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every input is saved several times, each save flushed to the disk: a memory file system where
  // there is one keeps the fuzzer fast.
  std::filesystem::path base = std::filesystem::temp_directory_path();
  if (::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
  std::string pattern = (base / "bank-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fuzz_support::fail("load_fuzz", "no work folder");
  work_folder = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (work_folder < 0) fuzz_support::fail("load_fuzz", "no work folder");
  work_disk() = bank::open_disk(pattern).d;
  if (!bank::init_crypto()) fuzz_support::fail("load_fuzz", "libsodium");
  return 0;
}

namespace {
int check_one_input(const uint8_t* data, size_t size);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_one_input(data, size);
  return 0;
}

namespace {

int check_one_input(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  write_account_file(data, size);
  bank::account_table& a = table_a();
  bank::load_result loaded = load_file(a);
  CHECK(loaded.status.ok());
  int count = a.size();

  CHECK(count >= 0 && count <= bank::kCapacity);
  std::vector<std::string_view> tokens = tokens_of(content);
  CHECK(tokens.size() >= static_cast<size_t>(count) * 5);
  for (int i = 0; i < count; ++i) {
    const bank::account& r = a[i];
    check_record(r);
    // Record i is the file's tokens 5i to 5i+4, as they stand.
    const std::string_view* t = &tokens[static_cast<size_t>(i) * 5];
    CHECK(r.number == t[0] && r.name == t[1] && r.idcard == t[2]);
    if (std::optional<float> clear = r.pass.clear_value()) {
      CHECK(bits(*clear) == bits(c_value(t[3])));
    } else {
      CHECK(*r.pass.verifier() == t[3]);
    }
    check_balance(r.balance, t[4]);
  }

  // The tokens it did not load are all in the kept rest, which is the file's own tail: records
  // past the capacity, or a record that could not be read and what follows it. A last record of
  // fewer than five tokens (a file cut short) is one that could not be read, kept and reported.
  std::vector<std::string_view> after(tokens.begin() + count * 5, tokens.end());
  bool stopped_early = count < bank::kCapacity && !after.empty();
  bool reported = loaded.malformed_record > 0;
  CHECK(reported == stopped_early);
  if (reported) {
    CHECK(loaded.malformed_record == count + 1);
    // A whole record whose balance is well inside the range of money never stops a load:
    // another field did.
    if (after.size() >= 5) {
      const std::string_view* t = &after[0];
      bool holdable_balance =
          bank::split_decimal(t[4]).length == t[4].size() && std::fabs(c_micros(t[4])) < 9.2e18L;
      bool fields_fit = bank::fits_text_field(t[0]) && bank::fits_text_field(t[1]) &&
                        bank::fits_text_field(t[2]) && bank::password::from_token(t[3]);
      CHECK(!(holdable_balance && fields_fit));
    }
  }
  CHECK(content.ends_with(a.kept_rest()));
  CHECK(tokens_of(a.kept_rest()) == after);

  // Save what was loaded, then load it again.
  if (!seal_clear_passwords(a)) return 0;
  CHECK(save_file(bank::whole_text(a)));
  std::string saved = read_account_file();
  bank::account_table& b = table_b();
  bank::load_result reloaded = load_file(b);
  CHECK(b.size() == count);
  CHECK(reloaded.status.ok() && reloaded.malformed_record == loaded.malformed_record);
  CHECK(b.kept_rest() == a.kept_rest());
  for (int i = 0; i < count; ++i) {
    const bank::account& x = a[i];
    const bank::account& y = b[i];
    CHECK(x.number.view() == y.number.view() && x.name.view() == y.name.view() &&
          x.idcard.view() == y.idcard.view());
    CHECK(y.pass.verifier() && *x.pass.verifier() == *y.pass.verifier());
    // The six decimals of the file hold every balance exactly, the smallest too.
    CHECK(y.balance == x.balance);
  }
  // What a save wrote comes out of the next save byte for byte.
  bank::saved_text text = bank::whole_text(b);
  CHECK(save_file(text));
  CHECK(read_account_file() == saved && text.bytes == saved);
  if (count == 0) return 0;

  // A save of one record changed, then of one taken out, writes what a whole save of the same
  // table writes.
  const int position = static_cast<int>(size % static_cast<size_t>(count));
  std::optional<bank::money> more = b[position].balance.plus(bank::money::from_micros(1));
  b[position].balance = more ? *more : bank::money();
  // A name of another length moves the text of every record after it.
  CHECK(b[position].name.assign(std::string(1 + size % bank::kTextMax, 'n')));
  text = bank::text_with_one_change(b, position, false, text);
  CHECK(save_file(text));
  const std::string changed = read_account_file();
  CHECK(text.bytes == changed);
  CHECK(save_file(bank::whole_text(b)));
  CHECK(read_account_file() == changed);
  b.remove(position);
  text = bank::text_with_one_change(b, position, true, text);
  CHECK(save_file(text));
  const std::string removed = read_account_file();
  CHECK(text.bytes == removed);
  CHECK(save_file(bank::whole_text(b)));
  CHECK(read_account_file() == removed);
  return 0;
}

}  // namespace
