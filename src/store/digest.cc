// Digests with libsodium's generic hash.
#include "store/digest.h"

#include <sodium.h>

namespace bank {

digest digest_of(std::string_view bytes) {
  digest d;
  crypto_generichash(d.bytes.data(), d.bytes.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  return d;
}

digest digest_of(std::string_view first, std::string_view second) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof(digest::bytes));
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(first.data()),
                            first.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(second.data()),
                            second.size());
  digest d;
  crypto_generichash_final(&state, d.bytes.data(), d.bytes.size());
  return d;
}

digest chained_digest(const digest& previous, std::string_view bytes) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof(digest::bytes));
  crypto_generichash_update(&state, previous.bytes.data(), previous.bytes.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
  digest d;
  crypto_generichash_final(&state, d.bytes.data(), d.bytes.size());
  return d;
}

void put_digest(std::string& out, const digest& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char b : d.bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

std::optional<digest> parse_digest(std::string_view text) {
  if (text.size() != kDigestText) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  digest d;
  for (std::size_t i = 0; i < d.bytes.size(); ++i) {
    int high = nibble(text[2 * i]);
    int low = nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    d.bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return d;
}

}  // namespace bank
