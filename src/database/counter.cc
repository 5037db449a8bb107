// The counter's machine and user, and random change ids.
#include "database/counter.h"

#include <array>
#include <cstdio>
#include <random>

#include "platform/identity.h"

namespace bank {

namespace {

// "?" for a name the system does not give. Appended, never assigned from a literal: GCC 12 warns
// wrongly of an overlap when an empty string is assigned a short one.
std::string or_unknown(std::string name) {
  if (name.empty()) name.push_back('?');
  return name;
}

}  // namespace

counter_identity this_counter() {
  counter_identity who;
  who.host = or_unknown(machine_name());
  who.user = or_unknown(user_name());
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
