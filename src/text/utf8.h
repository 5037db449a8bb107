// UTF-8 characters as RFC 3629 has them: no overlong forms, no surrogates, nothing past
// U+10FFFF. What shows a stored text, measures its columns or counts its bytes in another
// character set decodes it here, so that all of them take the same bytes for a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace bank {

// The length (1 to 4) of the well-formed UTF-8 character at `at` of `bytes`, with its value in
// `value`; 0 when the bytes there begin none (a stray or cut sequence, an overlong form).
std::size_t utf8_character(std::string_view bytes, std::size_t at, char32_t& value);

}  // namespace bank
