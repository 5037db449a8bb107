// libsodium's Argon2id with the program's parameters: the one hash under the depositors'
// password verifiers and the administrator's.
#pragma once

#include <cstddef>

#include "store/password.h"

namespace bank {

// A verifier made once with the program's parameters over 32 random bytes that were then thrown
// away, which nothing matches: a test against it costs what a failed one does.
inline constexpr char kDummyVerifier[] =
    "$argon2id$v=19$m=19456,t=2,p=1$HDmW+h8pEAQpK9bBSN+4Kw$"
    "NnXK4gWIAn5Fzy8v6F1nRkLcEdcTBNHaegD3vK0z/Wk";

// Initialises libsodium (again, which does nothing); false when it cannot be used.
bool init_crypto();

// Makes the verifier of `size` bytes into `out`, ended by a zero byte; false when none could be
// made (out of memory).
bool argon2id_hash(const char* bytes, std::size_t size, char (&out)[kVerifierMax + 1]);

// True when the bytes test true against the verifier.
bool argon2id_verify(const char* verifier, const char* bytes, std::size_t size);

}  // namespace bank
