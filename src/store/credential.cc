// Reading and writing the administrator's credential file.
#include "store/credential_file.h"

#include <cerrno>
#include <optional>

#include "store/file_names.h"
#include "store/password.h"
#include "store/text_verifier.h"
#include "text/token.h"

namespace bank {

credential credential_file::load() const {
  opened_file opened = disk_.open(kAdminFile, open_purpose::read);
  if (!opened.f) {
    // Only a name that holds nothing at all is a missing file; a link that leads nowhere is not.
    bool missing = opened.status.not_there();
    return {missing ? credential::missing : credential::unreadable, {}};
  }
  if (!only_this_user_may_write(*opened.f)) return {credential::untrusted, {}};
  file_content content = disk_.read(*opened.f, kAdminFile);
  if (!content.status.ok()) return {credential::unreadable, {}};
  // One token, the verifier, and nothing else.
  token_reader in(content.bytes);
  std::optional<std::string_view> token = in.next();
  // A verifier that asks for more than the bounds could never be tested.
  if (!token || in.next() || !is_verifier(*token) || !verifier_within_bounds(*token)) {
    return {credential::unreadable, {}};
  }
  return {credential::present, std::string(*token)};
}

bool credential_matches(const credential& cred, std::string_view typed) {
  return cred.state == credential::present && text_matches(cred.verifier, typed);
}

credential_saved credential_file::write_first(const std::string& verifier,
                                              temp_naming naming) const {
  // Another copy may have set one since this copy found none; anything else in its place is
  // never replaced.
  switch (load().state) {
    case credential::missing:
      break;
    case credential::present:
      return {credential_saved::already_set, {}};
    case credential::unreadable:
    case credential::untrusted:
      return {credential_saved::not_written, io_status::failed(io_status::cannot_open, EEXIST)};
  }
  io_status io = disk_.replace(kAdminFile, verifier + std::string(text_line_end()), naming);
  if (!io.ok()) return {credential_saved::not_written, io};
  return {credential_saved::done, io};
}

}  // namespace bank
