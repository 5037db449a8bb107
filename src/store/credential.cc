// Reading and writing the administrator's credential file.
#include "store/credential.h"

#include <cerrno>
#include <optional>

#include "store/password.h"
#include "store/text_verifier.h"
#include "text/token.h"

namespace bank {

credential load_credential() {
  opened_file opened = open_regular(kAdminFile, open_purpose::read);
  if (!opened.f) {
    // Only a name that holds nothing at all is a missing file; a link that leads nowhere is not.
    bool missing = opened.status.sys_error == ENOENT;
    return {missing ? credential::missing : credential::unreadable, {}};
  }
  if (!only_this_user_may_write(*opened.f)) return {credential::untrusted, {}};
  file_content content = read_whole(*opened.f);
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

credential_saved save_credential(std::string_view new_password, const commit_scope& scope) {
  std::optional<std::string> verifier = make_text_verifier(new_password);
  if (!verifier) return {credential_saved::no_verifier, {}};
  lock_attempt lock = lock_folder(scope);
  if (!lock.lock) return {credential_saved::not_written, lock.status};
  // Another copy may have set one since this copy found none; anything else in its place is
  // never replaced.
  switch (load_credential().state) {
    case credential::missing:
      break;
    case credential::present:
      return {credential_saved::already_set, {}};
    case credential::unreadable:
    case credential::untrusted:
      return {credential_saved::not_written, io_status::failed(io_status::cannot_open, EEXIST)};
  }
  io_status io =
      replace_file(kAdminFile, *verifier + std::string(text_line_end()), naming_under(*lock.lock));
  if (!io.ok()) return {credential_saved::not_written, io};
  return {credential_saved::done, io};
}

}  // namespace bank
