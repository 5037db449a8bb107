// Digests of bytes with libsodium's keyless generic hash (BLAKE2b), cut to 16 bytes: the account
// file's digest in a journal's entries, and the chain that ties each entry to the one before.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace bank {

struct digest {
  std::array<unsigned char, 16> bytes{};
  friend bool operator==(const digest&, const digest&) = default;
};

// The written form: 32 lower-case hexadecimal digits.
inline constexpr std::size_t kDigestText = 32;

digest digest_of(std::string_view bytes);

// The digest of `first` followed by `second`, as of one string.
digest digest_of(std::string_view first, std::string_view second);

// The digest of `previous`'s bytes followed by `bytes`: a chain's next link.
digest chained_digest(const digest& previous, std::string_view bytes);

// Appends the written form to `out`.
void put_digest(std::string& out, const digest& d);

// The digest a written form gives; nothing when it is not one.
std::optional<digest> parse_digest(std::string_view text);

}  // namespace bank
