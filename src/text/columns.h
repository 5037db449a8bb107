// The columns a text takes on a terminal, so that the commands' tables line up: a wide
// character (Chinese, Japanese, Korean, the full-width forms) takes two, any other one.
#pragma once

#include <cstddef>
#include <string_view>

namespace bank {

// The columns of UTF-8 text. A byte that begins no character takes one column, as a terminal
// shows it as one replacement mark.
std::size_t columns_of_utf8(std::string_view utf8);

// The columns of GBK text: a double-byte character takes two, as each of its bytes one.
inline std::size_t columns_of_gbk(std::string_view gbk) {
  return gbk.size();
}

}  // namespace bank
