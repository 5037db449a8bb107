// The terminal's character set: the program's texts are UTF-8 in the source and are written in
// GBK when the locale says the terminal uses it.
#pragma once

#include <string>
#include <string_view>

namespace bank {

// True when the locale's codeset is GBK, GB2312 or GB18030. Reads the locale once.
bool terminal_uses_gbk();

// The text in GBK; a character GBK lacks becomes "?".
std::string to_gbk(std::string_view utf8);

}  // namespace bank
