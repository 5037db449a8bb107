// A depositor's password: the typed 32-bit value in the clear, or a one-way verifier of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "store/argon2id.h"

namespace bank {

class password {
 public:
  // Zero in the clear, as a record that was never filled holds.
  password() = default;
  // A password typed now, held in the clear until its record is next written.
  static password in_clear(float value);
  // The password stored in a record's fourth token (a token holds no whitespace): a clear
  // decimal number (an older file) or a verifier; nothing when the token is neither.
  static std::optional<password> from_token(std::string_view token);

  // The clear value, when the password is held in the clear.
  std::optional<float> clear_value() const {
    if (!clear_) return std::nullopt;
    return value_;
  }
  // The verifier's text, when the password is held as a verifier.
  std::optional<std::string_view> verifier() const {
    if (clear_) return std::nullopt;
    return std::string_view(verifier_);
  }

  // True when the typed value is this password: equal to the clear value, or testing true
  // against the verifier. A value that is not a number matches nothing.
  bool matches(float typed) const;

  // Gives a clear password its verifier; a verifier stays as it is. False when none could be
  // made (out of memory); the password is then unchanged.
  bool seal();

  // True when both hold the same stored form: the same clear value bit for bit, or the same
  // verifier text.
  bool same_stored(const password& other) const;

 private:
  bool clear_ = true;
  float value_ = 0;
  char verifier_[kVerifierMax + 1] = {};  // ended by a zero byte
};

// Spends the time of one verifier test on the typed value and matches nothing, so that a login
// for a number that no record holds takes as long as one with a wrong password.
void burn_verify(float typed);

// True when `token` has the form of a verifier this program writes.
bool is_verifier(std::string_view token);

}  // namespace bank
