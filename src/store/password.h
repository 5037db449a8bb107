// A depositor's password: the typed 32-bit value in the clear, or a one-way verifier of it.
#pragma once

#include <sodium.h>

#include <string_view>

namespace bank {

// An Argon2id verifier in libsodium's text form; it begins with "$argon2id$" and holds no
// whitespace, so it is one token of the account file and never a decimal number.
inline constexpr int kVerifierField = crypto_pwhash_STRBYTES;

struct password {
  bool clear = true;
  float value = 0;                     // when clear
  char verifier[kVerifierField] = {};  // when not clear, ended by a zero byte
};

// Calls sodium_init once; false when libsodium cannot be used.
bool init_crypto();

// True when the typed value is this password: equal to a clear value, or testing true against
// the verifier. A value that is not a number matches nothing.
bool matches(const password& pass, float typed);

// Spends the time of one verifier test on the typed value and matches nothing, so that a login
// for a number that no record holds takes as long as one with a wrong password.
void burn_verify(float typed);

// Gives a clear password its verifier; a verifier stays as it is. False when hashing failed.
bool seal(password& pass);

// True when `token` has the form of a verifier this program writes.
bool is_verifier(std::string_view token);

// Verifiers of free text (the administrator's password), with the same parameters.
bool make_text_verifier(std::string_view text, char (&out)[kVerifierField]);
bool text_matches(const char* verifier, std::string_view text);

}  // namespace bank
