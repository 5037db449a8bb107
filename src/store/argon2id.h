// libsodium's Argon2id with the program's parameters: the one hash under the depositors'
// password verifiers and the administrator's.
#pragma once

#include <cstddef>
#include <string_view>

namespace bank {

// The longest verifier token: libsodium's Argon2id text form less its ending zero byte.
inline constexpr std::size_t kVerifierMax = 127;

// How every verifier of this hash begins.
inline constexpr std::string_view kVerifierPrefix = "$argon2id$";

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

// True when a verifier asks for no more than 256 MiB of memory and 16 passes. One that asks for
// more (a file made elsewhere) is never tested: it matches nothing, at the usual cost.
bool verifier_within_bounds(std::string_view verifier);

// True when the bytes test true against the verifier.
bool argon2id_verify(const char* verifier, const char* bytes, std::size_t size);

}  // namespace bank
