// Digests of bytes, 16 bytes long: the chain that ties each entry of the journal to the one
// before, with libsodium's keyless generic hash (BLAKE2b), and the account file's digest in the
// entries, with SipHash-2-4 under a fixed, public key, five times as fast on a file that every
// commit writes. Neither is a proof against a forger: whoever may write the folder may write a
// new journal and a new file alike; both find every accidental change.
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

// The generic hash of the bytes.
digest digest_of(std::string_view bytes);

// The digest of an account file's bytes.
digest file_digest(std::string_view bytes);

// The digest of `previous`'s bytes followed by `bytes`: a chain's next link.
digest chained_digest(const digest& previous, std::string_view bytes);

// The generic hash of bytes given in pieces: digest_of their whole, for a line too long to hold.
class digest_stream {
 public:
  digest_stream();
  void add(std::string_view bytes);
  digest done();

 private:
  alignas(64) unsigned char state_[384];  // libsodium's crypto_generichash_state
};

// Appends the written form to `out`.
void put_digest(std::string& out, const digest& d);

// The digest a written form gives; nothing when it is not one.
std::optional<digest> parse_digest(std::string_view text);

}  // namespace bank
