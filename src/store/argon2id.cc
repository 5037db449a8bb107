// The Argon2id hash and test, through libsodium.
#include "store/argon2id.h"

#include <sodium.h>

#include <algorithm>
#include <optional>

namespace bank {
namespace {

static_assert(kVerifierMax + 1 == crypto_pwhash_STRBYTES);

// Two passes over 19 MiB: OWASP's minimum for Argon2id. libsodium writes the parameters into
// each verifier, so verifiers made with other parameters still test correctly.
constexpr unsigned long long kPasses = 2;
constexpr std::size_t kMemory = 19 * 1024 * 1024;

// The most a stored verifier may ask of a test: a file made elsewhere could otherwise ask for
// gigabytes of memory or hours of passes at every login that reaches its record.
constexpr unsigned long long kMostMemoryKib = 256 * 1024;
constexpr unsigned long long kMostPasses = 16;

// The value of the parameter `name` ("m=", "t=") of the verifier's parameter field, which
// follows the version field; nothing when the field has no such number.
std::optional<unsigned long long> parameter(std::string_view verifier, std::string_view name) {
  std::size_t field = verifier.find('$', kVerifierPrefix.size());  // the end of "v=19"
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

}  // namespace

bool verifier_within_bounds(std::string_view verifier) {
  std::optional<unsigned long long> memory = parameter(verifier, "m=");
  std::optional<unsigned long long> passes = parameter(verifier, "t=");
  return memory && passes && *memory <= kMostMemoryKib && *passes <= kMostPasses;
}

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
