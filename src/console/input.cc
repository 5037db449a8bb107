// The token reader behind every prompt.
#include "console/input.h"

#include <unistd.h>
#include <climits>

#include "console/output.h"
#include "console/platform_io.h"
#include "console/terminal.h"
#include "store/decimal.h"
#include "store/token.h"

namespace bank {

namespace {

constexpr std::string_view kNotANumber = "\t输入无效，请输入一个数字：";

// A number at the start of `token` and the bytes it takes; nothing when the token does not
// begin with a number that fits.
struct parsed_int {
  int value;
  size_t used;
};
std::optional<parsed_int> parse_int(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  long long magnitude = 0;
  size_t digits_start = i;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (i == digits_start) return std::nullopt;
  long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX || value < INT_MIN) return std::nullopt;
  return parsed_int{static_cast<int>(value), i};
}

struct parsed_float {
  float value;
  size_t used;
};
std::optional<parsed_float> parse_float(std::string_view token) {
  size_t length = decimal_length(token);
  if (length == 0) return std::nullopt;
  std::optional<float> value = decimal_value(token.substr(0, length));
  if (!value) return std::nullopt;
  return parsed_float{*value, length};
}

}  // namespace

input_stream::input_stream(int fd) : fd_(fd) {}

input_stream::input_stream(std::string bytes) : fd_(-1), buf_(std::move(bytes)) {}

bool input_stream::fill() {
  if (fd_ < 0) return false;
  // Drop what has been read, so the buffer holds at most the unread part and one chunk.
  buf_.erase(0, pos_);
  pos_ = 0;
  char chunk[4096];
  ssize_t n = read_some(fd_, chunk, sizeof chunk);
  if (n <= 0) return false;
  buf_.append(chunk, static_cast<size_t>(n));
  return true;
}

bool input_stream::skip_blanks() {
  output().flush();
  for (;;) {
    while (pos_ < buf_.size() && is_blank(buf_[pos_])) ++pos_;
    if (pos_ < buf_.size()) return true;
    if (!fill()) {
      ended_ = true;
      return false;
    }
  }
}

std::optional<std::string> input_stream::read_token() {
  if (ended_ || !skip_blanks()) return std::nullopt;
  // The token ends at the next blank or at the end of the input; fill() keeps the unread part,
  // so its length counted from pos_ stays valid.
  size_t length = 0;
  for (;;) {
    while (pos_ + length < buf_.size() && !is_blank(buf_[pos_ + length])) ++length;
    if (pos_ + length < buf_.size() || !fill()) break;
  }
  std::string token = buf_.substr(pos_, length);
  pos_ += length;
  return token;
}

template <typename T, typename Parse>
std::optional<T> input_stream::read_number(Parse parse) {
  for (;;) {
    if (ended_ || !skip_blanks()) return std::nullopt;
    // Look at the whole token so that a refused one can be dropped whole.
    std::optional<std::string> token = read_token();
    if (!token) return std::nullopt;
    if (auto parsed = parse(std::string_view(*token))) {
      // The characters after the number stay in the stream for the next read.
      pos_ = pos_ - token->size() + parsed->used;
      return parsed->value;
    }
    line(kNotANumber);
  }
}

std::optional<int> input_stream::read_int() {
  return read_number<int>(parse_int);
}

std::optional<float> input_stream::read_float() {
  return read_number<float>(parse_float);
}

bool input_stream::at_terminal_without_pending() {
  if (fd_ < 0 || !input_is_terminal()) return false;
  for (size_t i = pos_; i < buf_.size(); ++i) {
    if (!is_blank(buf_[i])) return false;
  }
  return true;
}

std::optional<std::string> input_stream::read_secret_token() {
  if (!at_terminal_without_pending()) return read_token();
  std::optional<std::string> token;
  {
    terminal_mode hidden(terminal_mode::hidden_line);
    token = read_token();
  }
  write("\n");
  return token;
}

namespace {
input_stream* current = nullptr;
}  // namespace

input_stream& input() {
  if (current == nullptr) {
    static input_stream standard(STDIN_FILENO);
    return standard;
  }
  return *current;
}

void set_input(input_stream* stream) {
  current = stream;
}

}  // namespace bank

namespace bank {

std::optional<login> read_login() {
  std::optional<std::string> number = input().read_token();
  if (!number) return std::nullopt;
  std::optional<float> pass = input().read_float();
  if (!pass) return std::nullopt;
  return login{std::move(*number), *pass};
}

}  // namespace bank
