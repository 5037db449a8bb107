// The Argon2id hash and test, through libsodium.
#include "store/argon2id.h"

#include <sodium.h>

namespace bank {
namespace {

static_assert(kVerifierMax + 1 == crypto_pwhash_STRBYTES);

// Two passes over 19 MiB: OWASP's minimum for Argon2id. libsodium writes the parameters into
// each verifier, so verifiers made with other parameters still test correctly.
constexpr unsigned long long kPasses = 2;
constexpr std::size_t kMemory = 19 * 1024 * 1024;

}  // namespace

bool init_crypto() {
  // libsodium keeps whether it is initialised itself; a call after the first only asks.
  return sodium_init() >= 0;
}

bool argon2id_hash(const char* bytes, std::size_t size, char (&out)[kVerifierMax + 1]) {
  if (!init_crypto()) return false;
  return crypto_pwhash_str_alg(out, bytes, size, kPasses, kMemory, crypto_pwhash_ALG_ARGON2ID13) ==
         0;
}

bool argon2id_verify(const char* verifier, const char* bytes, std::size_t size) {
  if (!init_crypto()) return false;
  if (!verifier_within_bounds(verifier)) {
    // Matches nothing, at the cost of a test within the bounds, like any failed login.
    (void)!crypto_pwhash_str_verify(kDummyVerifier, bytes, size);
    return false;
  }
  return crypto_pwhash_str_verify(verifier, bytes, size) == 0;
}

}  // namespace bank
