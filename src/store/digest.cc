// Digests with libsodium's generic hash.
#include "store/digest.h"

#include <sodium.h>

namespace bank {

digest digest_of(std::string_view bytes) {
  digest d;
  // The null key of length 0 makes the hash keyless. The output length enters into BLAKE2b's
  // result, so another length would give different bytes, not a longer or shorter form of these.
  crypto_generichash(d.bytes.data(), d.bytes.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  return d;
}

digest file_digest(std::string_view bytes) {
  // A fixed key: the digest is of the bytes alone, the same for every copy and every reader.
  static constexpr unsigned char kKey[crypto_shorthash_siphashx24_KEYBYTES] = {};
  // SipHash is told no output length and writes its fixed number of bytes, so a digest of another
  // size must not compile.
  static_assert(sizeof(digest::bytes) == crypto_shorthash_siphashx24_BYTES);
  digest d;
  crypto_shorthash_siphashx24(d.bytes.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size(), kKey);
  return d;
}

digest chained_digest(const digest& previous, std::string_view bytes) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof(digest::bytes));
  // The previous digest goes in as its 16 raw bytes, not its written form. Its fixed length keeps
  // the border between it and the new bytes unambiguous.
  crypto_generichash_update(&state, previous.bytes.data(), previous.bytes.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
  digest d;
  crypto_generichash_final(&state, d.bytes.data(), d.bytes.size());
  return d;
}

// The header holds the state as plain bytes, which spares its users sodium.h; the build stops if
// libsodium's state outgrows them.
static_assert(sizeof(crypto_generichash_state) <= 384);

digest_stream::digest_stream() {
  // The same key and output length as in digest_of, or the two would differ for equal bytes.
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_), nullptr, 0,
                          sizeof(digest::bytes));
}

void digest_stream::add(std::string_view bytes) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Finalizing ends the state: call this once, after the last add.
digest digest_stream::done() {
  digest d;
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_), d.bytes.data(),
                           d.bytes.size());
  return d;
}

void put_digest(std::string& out, const digest& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char b : d.bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

namespace {

// The value of each byte as a lower-case hexadecimal digit, -1 for any other: a check reads
// three digests on every line of the journal.
struct hex_table {
  signed char value[256];
  constexpr hex_table() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<signed char>(c - 'a' + 10);
  }
};
constexpr hex_table kHex;

}  // namespace

std::optional<digest> parse_digest(std::string_view text) {
  // Checked first, as the loop reads up to index 31.
  if (text.size() != kDigestText) return std::nullopt;
  digest d;
  int bad = 0;
  for (std::size_t i = 0; i < d.bytes.size(); ++i) {
    const int high = kHex.value[static_cast<unsigned char>(text[2 * i])];
    const int low = kHex.value[static_cast<unsigned char>(text[2 * i + 1])];
    // A -1 has every bit set, so one bad digit keeps `bad` negative to the end: "7g" gives 7 | -1
    // = -1.
    bad |= high | low;
    // "a7" gives 10 << 4 | 7 = 167.
    d.bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  if (bad < 0) return std::nullopt;
  return d;
}

}  // namespace bank
