// The counter's machine and user, and random change ids.
#include "database/counter.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <random>

namespace bank {

counter_identity this_counter() {
  counter_identity who;
  std::array<char, 256> host{};
  if (::gethostname(host.data(), host.size() - 1) == 0) who.host = host.data();
  // One character assigned as such: GCC 12 takes the assignment of a one-byte literal here for an
  // overlapping copy (-Wrestrict) at -O3.
  if (who.host.empty()) who.host.assign(1, '?');
  const uid_t uid = ::geteuid();
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    who.user = found->pw_name;
  } else {
    who.user = std::to_string(uid);
  }
  return who;
}

std::string new_change_id() {
  // The system's random source: an id no other counter makes, not a secret.
  std::random_device source;
  std::array<unsigned char, 16> b{};
  for (std::size_t i = 0; i < b.size(); i += 4) {
    const unsigned int r = source();
    for (std::size_t k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122's variant
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

}  // namespace bank
