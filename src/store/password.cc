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

#include "store/argon2id.h"
#include "text/decimal.h"
#include "text/token.h"

namespace bank {
namespace {

constexpr std::string_view kPrefix = kVerifierPrefix;

// kDummyVerifier (store/argon2id.h) was made over 32 random bytes: no canonical form below can
// match it. burn_verify spends one test on it, and a password that is not a number is sealed with
// it, so that it matches nothing and still reads back.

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

bool value_verifies(const char* verifier, float typed) {
  std::optional<canonical_text> form = canonical_form(typed);
  if (!form) return false;
  return argon2id_verify(verifier, form->bytes, form->size());
}

// The form of a verifier, for a token of the file (which holds no whitespace, so that is not
// looked for again): the prefix, the length, and no zero byte, which would cut the text.
bool has_verifier_form(std::string_view token) {
  return token.starts_with(kPrefix) && token.size() <= kVerifierMax &&
         std::memchr(token.data(), '\0', token.size()) == nullptr;
}

}  // namespace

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
  char made[kVerifierMax + 1] = {};
  if (std::isnan(value_)) {
    static_assert(sizeof kDummyVerifier <= sizeof made);
    std::memcpy(made, kDummyVerifier, sizeof kDummyVerifier);
  } else {
    canonical_text form = *canonical_form(value_);
    if (!argon2id_hash(form.bytes, form.size(), made)) return false;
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

}  // namespace bank
