// Verifiers of free text, made and tested as the account passwords' are.
#include "store/text_verifier.h"

#include "store/argon2id.h"

namespace bank {

std::optional<std::string> make_text_verifier(std::string_view text) {
  char made[kVerifierMax + 1] = {};
  if (!argon2id_hash(text.data(), text.size(), made)) return std::nullopt;
  return std::string(made);
}

bool text_matches(const std::string& verifier, std::string_view text) {
  return argon2id_verify(verifier.c_str(), text.data(), text.size());
}

}  // namespace bank
