// One-way verifiers of free text (the administrator's password), with the parameters of the
// account passwords' verifiers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bank {

// The verifier of `text`; nothing when none could be made.
std::optional<std::string> make_text_verifier(std::string_view text);

// True when `text` tests true against `verifier`.
bool text_matches(const std::string& verifier, std::string_view text);

}  // namespace bank
