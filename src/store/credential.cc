// Reading and writing the administrator's credential file.
#include "store/credential.h"

#include <optional>

#include "store/password.h"
#include "store/text_verifier.h"

namespace bank {

credential load_credential() {
  if (!path_exists(kAdminFile)) return {credential::missing, {}};
  file_content content = read_whole(kAdminFile);
  if (!content.status.ok()) return {credential::unreadable, {}};
  const std::string& bytes = content.bytes;
  std::size_t begin = bytes.find_first_not_of(" \t\r\n\v\f");
  std::size_t end = bytes.find_last_not_of(" \t\r\n\v\f");
  if (begin == std::string::npos) return {credential::unreadable, {}};
  std::string token = bytes.substr(begin, end - begin + 1);
  if (!is_verifier(token)) return {credential::unreadable, {}};
  return {credential::present, token};
}

bool credential_matches(const credential& cred, std::string_view typed) {
  return cred.state == credential::present && text_matches(cred.verifier, typed);
}

credential_saved save_credential(std::string_view new_password, const commit_scope& scope) {
  std::optional<std::string> verifier = make_text_verifier(new_password);
  if (!verifier) return {credential_saved::no_verifier, {}};
  lock_attempt lock = lock_folder(scope);
  if (!lock.lock) return {credential_saved::not_written, lock.status};
  if (path_exists(kAdminFile)) return {credential_saved::already_set, {}};
  io_status io = replace_file(kAdminFile, *verifier + std::string(text_line_end()));
  if (!io.ok()) return {credential_saved::not_written, io};
  return {credential_saved::done, io};
}

}  // namespace bank
