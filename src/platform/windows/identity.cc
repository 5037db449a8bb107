// The host name and the login name on Windows: the computer's DNS host name and the name of the
// account the program runs as, both given by the system in UTF-16 and kept in UTF-8.
#include "platform/identity.h"

#include <windows.h>

#include <string>

namespace bank {
namespace {

std::string utf8_of(const wchar_t* wide, DWORD length) {
  if (length == 0) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), out.data(), size, nullptr,
                        nullptr);
  return out;
}

}  // namespace

std::string machine_name() {
  wchar_t name[256];
  DWORD length = sizeof name / sizeof name[0];
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &length)) return {};
  return utf8_of(name, length);
}

std::string user_name() {
  wchar_t name[257];
  DWORD length = sizeof name / sizeof name[0];
  // The length given back counts the terminating null.
  if (!::GetUserNameW(name, &length) || length == 0) return {};
  return utf8_of(name, length - 1);
}

}  // namespace bank
