// The terminal's character set: the program's texts are UTF-8 in the source and are written in
// GBK when the locale says the terminal uses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bank {

// True when the locale's codeset is GBK, GB2312 or GB18030. Reads the locale once.
bool terminal_uses_gbk();

// The text in GBK; a character GBK lacks becomes "?".
std::string to_gbk(std::string_view utf8);

// GBK text in UTF-8; a byte that begins no GBK character becomes "?".
std::string gbk_to_utf8(std::string_view gbk);

// The name of the character set the locale's texts are in ("UTF-8", "GBK"; "CP936" on Windows):
// what a folder's bytes are taken to be unless a command is told otherwise.
std::string locale_charset();

// `text` from the character set `from` into `to` (names as iconv knows them: "UTF-8", "GBK",
// "GB18030"); nothing when a set is unknown or a byte or character has no form in the other.
// Nothing is guessed or replaced: a folder's records are moved exactly or not at all.
std::optional<std::string> converted_text(std::string_view text, const std::string& from,
                                          const std::string& to);

// True where the texts the program stores are GBK: at a Windows console, which stores what is
// typed as code page 936 whatever its own code page, or under a GBK locale.
bool stored_text_is_gbk();

// True where a spreadsheet takes a UTF-8 file for the system's code page unless it begins with
// a byte-order mark (Windows).
bool utf8_files_need_mark();

}  // namespace bank
