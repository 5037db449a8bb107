// The host name and the login name on POSIX: gethostname and the password database.
#include "platform/identity.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

namespace bank {

std::string machine_name() {
  std::array<char, 256> host{};
  if (::gethostname(host.data(), host.size() - 1) != 0) return {};
  // Copied whole, never assigned over a literal (GCC 12 warns wrongly of an overlap then).
  return std::string(host.data());
}

std::string user_name() {
  const uid_t uid = ::geteuid();
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

}  // namespace bank
