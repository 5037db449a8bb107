// Password verifiers: libsodium's Argon2id over one fixed text per 32-bit password value.
#include "store/password.h"

#include <sodium.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "store/text_verifier.h"
#include "text/decimal.h"
#include "text/token.h"

namespace bank {
namespace {

static_assert(kVerifierMax + 1 == crypto_pwhash_STRBYTES);

// Two passes over 19 MiB: OWASP's minimum for Argon2id. libsodium writes the parameters into
// each verifier, so verifiers made with other parameters still test correctly.
constexpr unsigned long long kPasses = 2;
constexpr std::size_t kMemory = 19 * 1024 * 1024;

constexpr std::string_view kPrefix = "$argon2id$";

// A verifier made once with the parameters above over 32 random bytes that were then thrown
// away. No canonical form below can match it. burn_verify spends one test on it, and a password
// that is not a number is sealed with it, so that it matches nothing and still reads back.
constexpr char kDummyVerifier[] =
    "$argon2id$v=19$m=19456,t=2,p=1$HDmW+h8pEAQpK9bBSN+4Kw$"
    "NnXK4gWIAn5Fzy8v6F1nRkLcEdcTBNHaegD3vK0z/Wk";

// The canonical form of a password value: the text that every verifier of this program hashes.
// It must never change, or the verifiers already in account files stop matching:
//
//   "f32:" followed by the 8 lower-case hexadecimal digits of the value's IEEE 754
//   single-precision bits, most significant first, after negative zero has been replaced by
//   zero. For example 123456 gives "f32:47f12000", and 0 and -0 both give "f32:00000000".
//
// Values that compare equal get the same text (+0 and -0 are the only two bit patterns that do),
// values that compare unequal get different texts. A value that is not a number has no form.
struct canonical_text {
  char bytes[13];
  std::size_t size() const { return 12; }
};

std::optional<canonical_text> canonical_form(float value) {
  if (std::isnan(value)) return std::nullopt;
  if (value == 0) value = 0;  // folds -0 onto +0
  canonical_text form;
  std::snprintf(form.bytes, sizeof form.bytes, "f32:%08x",
                static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
  return form;
}

bool hash_into(const char* bytes, std::size_t size, char (&out)[crypto_pwhash_STRBYTES]) {
  if (!init_crypto()) return false;
  return crypto_pwhash_str_alg(out, bytes, size, kPasses, kMemory, crypto_pwhash_ALG_ARGON2ID13) ==
         0;
}

// The most a stored verifier may ask of a test: a file made elsewhere could otherwise ask for
// gigabytes of memory or hours of passes at every login that reaches its record.
constexpr unsigned long long kMostMemoryKib = 256 * 1024;
constexpr unsigned long long kMostPasses = 16;

// The value of the parameter `name` ("m=", "t=") of the verifier's parameter field, which
// follows the version field; nothing when the field has no such number.
std::optional<unsigned long long> parameter(std::string_view verifier, std::string_view name) {
  std::size_t field = verifier.find('$', kPrefix.size());  // the end of "v=19"
  if (field == std::string_view::npos) return std::nullopt;
  std::string_view params = verifier.substr(field + 1);
  params = params.substr(0, params.find('$'));
  for (std::size_t at = 0; at <= params.size();) {
    std::size_t end = std::min(params.find(',', at), params.size());
    std::string_view item = params.substr(at, end - at);
    if (item.starts_with(name)) {
      std::string_view digits = item.substr(name.size());
      if (digits.empty() || digits.size() > 19) return std::nullopt;
      unsigned long long value = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
      }
      return value;
    }
    at = end + 1;
  }
  return std::nullopt;
}

// True when testing a value against the verifier costs no more than the bounds allow. One that
// asks for more, or does not say, is never tested.
bool within_bounds(std::string_view verifier) {
  std::optional<unsigned long long> memory = parameter(verifier, "m=");
  std::optional<unsigned long long> passes = parameter(verifier, "t=");
  return memory && passes && *memory <= kMostMemoryKib && *passes <= kMostPasses;
}

bool verifies(const char* verifier, const char* bytes, std::size_t size) {
  if (!init_crypto()) return false;
  if (!within_bounds(verifier)) {
    // Matches nothing, at the cost of a test within the bounds, like any failed login.
    (void)!crypto_pwhash_str_verify(kDummyVerifier, bytes, size);
    return false;
  }
  return crypto_pwhash_str_verify(verifier, bytes, size) == 0;
}

bool value_verifies(const char* verifier, float typed) {
  std::optional<canonical_text> form = canonical_form(typed);
  if (!form) return false;
  return verifies(verifier, form->bytes, form->size());
}

// The form of a verifier, for a token of the file (which holds no whitespace, so that is not
// looked for again): the prefix, the length, and no zero byte, which would cut the text.
bool has_verifier_form(std::string_view token) {
  return token.starts_with(kPrefix) && token.size() <= kVerifierMax &&
         std::memchr(token.data(), '\0', token.size()) == nullptr;
}

}  // namespace

bool init_crypto() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

password password::in_clear(float value) {
  password p;
  p.value_ = value;
  return p;
}

std::optional<password> password::from_token(std::string_view token) {
  // A verifier is never a decimal number; most tokens here are verifiers.
  if (!token.starts_with('$')) {
    if (std::optional<float> clear = parse_decimal(token)) return in_clear(*clear);
  }
  if (!has_verifier_form(token)) return std::nullopt;
  password p;
  p.clear_ = false;
  std::memcpy(p.verifier_, token.data(), token.size());
  return p;
}

bool password::matches(float typed) const {
  if (!clear_) return value_verifies(verifier_, typed);
  // A clear password costs one verifier test too, so that on an older file a wrong password and
  // an unknown number take the same time; the values are then compared in constant time.
  burn_verify(typed);
  std::optional<canonical_text> stored = canonical_form(value_);
  std::optional<canonical_text> given = canonical_form(typed);
  if (!stored || !given) return false;  // a value that is not a number matches nothing
  return sodium_memcmp(stored->bytes, given->bytes, stored->size()) == 0;
}

bool password::seal() {
  if (!clear_) return true;
  char made[crypto_pwhash_STRBYTES] = {};
  if (std::isnan(value_)) {
    static_assert(sizeof kDummyVerifier <= sizeof made);
    std::memcpy(made, kDummyVerifier, sizeof kDummyVerifier);
  } else {
    canonical_text form = *canonical_form(value_);
    if (!hash_into(form.bytes, form.size(), made)) return false;
  }
  std::memcpy(verifier_, made, sizeof made);
  clear_ = false;
  value_ = 0;
  return true;
}

bool password::same_stored(const password& other) const {
  if (clear_ != other.clear_) return false;
  if (clear_)
    return std::bit_cast<std::uint32_t>(value_) == std::bit_cast<std::uint32_t>(other.value_);
  return std::strcmp(verifier_, other.verifier_) == 0;
}

void burn_verify(float typed) {
  value_verifies(kDummyVerifier, typed);
}

bool is_verifier(std::string_view token) {
  return std::none_of(token.begin(), token.end(), is_blank) && has_verifier_form(token);
}

bool verifier_within_bounds(std::string_view verifier) {
  return within_bounds(verifier);
}

std::optional<std::string> make_text_verifier(std::string_view text) {
  char made[crypto_pwhash_STRBYTES] = {};
  if (!hash_into(text.data(), text.size(), made)) return std::nullopt;
  return std::string(made);
}

bool text_matches(const std::string& verifier, std::string_view text) {
  return verifies(verifier.c_str(), text.data(), text.size());
}

}  // namespace bank
