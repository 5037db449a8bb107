// The console's readers, writers and operations.
#include "console/console.h"

#include "console/colours.h"
#include "platform/terminal.h"
#include "text/decimal.h"
#include "text/shown_text.h"

namespace bank {
namespace {
constexpr std::string_view kNotANumber = "\t输入无效，请输入一个数字：";
}  // namespace

void console::line(std::string_view utf8) {
  out_.text(utf8);
  out_.text("\n");
}

void console::write(std::string_view utf8) {
  out_.text(utf8);
}

void console::write_stored(std::string_view bytes) {
  // A console window decodes the bytes itself, as code page 936, and shows what it cannot decode
  // or what would reorder the line safely itself.
  out_.raw(out_.decodes_stored() ? controls_shown(bytes) : shown_safely(bytes, !out_.gbk()));
}

template <typename T, typename Parse>
std::optional<T> console::read_leading(Parse parse) {
  for (;;) {
    // Look at the whole token so that a refused one can be dropped whole.
    std::optional<std::string> token = read_token();
    if (!token) return std::nullopt;
    // A token too long to be held whole is no number, whatever its first digits.
    if (in_.last_token_too_long()) {
      line(kNotANumber);
      continue;
    }
    if (auto parsed = parse(std::string_view(*token))) {
      // The characters after the number stay in the stream for the next read.
      in_.put_back(token->size() - parsed->used);
      return parsed->value;
    }
    line(kNotANumber);
  }
}

std::optional<int> console::read_int() {
  return read_leading<int>(leading_int);
}

std::optional<float> console::read_number() {
  return read_leading<float>(leading_decimal);
}

std::optional<money> console::read_amount() {
  return read_leading<money>(parse_money_prefix);
}

std::optional<std::string> console::read_token() {
  out_.flush();
  return in_.read_token();
}

std::optional<std::string> console::read_secret() {
  if (!in_.from_terminal() || in_.has_pending()) return read_token();
  std::optional<std::string> token;
  {
    out_.flush();
    terminal_mode hidden(terminal_mode::hidden_line);
    token = in_.read_token();
  }
  write("\n");
  return token;
}

void console::clear_screen() {
  out_.clear();
}

void console::erase_line() {
  out_.erase_line();
}

void console::set_colours(std::string_view code) {
  std::optional<colour_pair> pair = colours_of(code);
  // A stop gives the terminal its own colours back; a continue writes these again.
  note_colours(pair ? ansi_colours(*pair) : std::string());
  if (pair) out_.colours(*pair);
}

void console::pause_screen() {
  write("请按任意键继续. . .");
  wait_key();
  write("\n");
}

void console::wait_key() {
  out_.flush();
  if (in_.from_terminal()) take_key_press();
}

void console::reset_colours() {
  note_colours(kAnsiReset);
  out_.reset();
  out_.flush();
}

}  // namespace bank
