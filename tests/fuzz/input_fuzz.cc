// Arbitrary bytes as what the reader types, read by the prompts' token readers (numbers, amounts
// of money, tokens, logins) in an order that the input itself chooses: every read ends, takes at
// least one byte when it gives an answer, gives tokens without whitespace and only finite
// numbers, and, once the input has ended, gives nothing more. The same bytes read from a
// descriptor in chunks (placed so that tokens straddle a chunk's end) give the same answers and
// the same lines as when they are read from memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz_support.h"
#include "login/login.h"
#include "text/token.h"

namespace {

#define CHECK(cond)                                       \
  do {                                                    \
    if (!(cond)) fuzz_support::fail("input_fuzz", #cond); \
  } while (0)

int descriptor() {
  static int fd = ::memfd_create("input-fuzz", MFD_CLOEXEC);
  if (fd < 0) fuzz_support::fail("input_fuzz", "memfd_create");
  return fd;
}

// The descriptor reader takes 4096 bytes at a time.
constexpr size_t kChunk = 4096;

enum op { read_int, read_float, read_token, read_login, read_secret_token, read_amount };
constexpr int kOps = 6;

bool has_blank(std::string_view s) {
  for (char c : s) {
    if (bank::is_blank(c)) return true;
  }
  return false;
}

std::string bits_of(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return std::to_string(b);
}

// One read on `in`; appends what it gave to `log`; false when it gave nothing. Passwords are
// read the hidden way only from memory: on a descriptor that way looks at the real terminal.
bool step(bank::console& in, op o, bool from_memory, std::string& log) {
  if (!from_memory && o == read_secret_token) o = read_token;
  switch (o) {
    case read_int:
      if (auto v = in.read_int()) {
        log += "i" + std::to_string(*v) + ";";
        return true;
      }
      break;
    case read_float:
      if (auto v = in.read_number()) {
        CHECK(std::isfinite(*v));
        log += "f" + bits_of(*v) + ";";
        return true;
      }
      break;
    case read_amount:
      if (auto v = in.read_amount()) {
        log += "m" + std::to_string(v->micros()) + ";";
        return true;
      }
      break;
    case read_token:
    case read_secret_token:
      if (auto t = o == read_token ? in.read_token() : in.read_secret()) {
        CHECK(!t->empty() && !has_blank(*t));
        log += "t" + std::to_string(t->size()) + ":" + *t + ";";
        return true;
      }
      break;
    case read_login:
      if (auto l = bank::read_login(in)) {
        CHECK(!l->number.empty() && !has_blank(l->number) && std::isfinite(l->pass));
        log += "l" + l->number + "," + bits_of(l->pass) + ";";
        return true;
      }
      break;
  }
  CHECK(in.input_ended());
  log += "end;";
  return false;
}

size_t count_of(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t op_count = 1 + data[0] % 16;
  size_t shift = data[1];
  if (size < 2 + op_count) return 0;
  const uint8_t* ops = data + 2;
  std::string typed(reinterpret_cast<const char*>(data + 2 + op_count), size - 2 - op_count);

  // The same bytes after blanks that end one chunk short of `shift` bytes.
  std::string padded(kChunk - shift, ' ');
  padded += typed;
  int fd = descriptor();
  CHECK(::ftruncate(fd, 0) == 0);
  CHECK(::pwrite(fd, padded.data(), padded.size(), 0) == static_cast<ssize_t>(padded.size()));
  CHECK(::lseek(fd, 0, SEEK_SET) == 0);

  bank::input_stream memory_input(typed);
  bank::input_stream chunked_input(fd);
  bank::console memory(memory_input, fuzz_support::captured());
  bank::console chunked(chunked_input, fuzz_support::captured());
  std::string memory_log;
  std::string chunked_log;
  std::string memory_lines;
  std::string chunked_lines;

  size_t non_blank = 0;
  size_t token_count = 0;
  bank::token_reader tokens(typed);
  while (auto t = tokens.next()) {
    ++token_count;
    non_blank += t->size();
  }

  // Every answer takes at least one byte that is not a blank, so the answers are bounded.
  size_t answers = 0;
  for (size_t i = 0;; ++i) {
    op o = static_cast<op>(ops[i % op_count] % kOps);
    bool got = step(memory, o, true, memory_log);
    memory_lines += fuzz_support::captured().take();
    CHECK(step(chunked, o, false, chunked_log) == got);
    chunked_lines += fuzz_support::captured().take();
    if (!got) break;
    CHECK(++answers <= non_blank);
  }
  // Nothing comes after the end.
  for (int o = 0; o < kOps; ++o) {
    CHECK(!step(memory, static_cast<op>(o), true, memory_log));
    CHECK(!step(chunked, static_cast<op>(o), false, chunked_log));
  }

  CHECK(memory_log == chunked_log);
  CHECK(memory_lines == chunked_lines);
  // A refused token is dropped whole, with one line; no token is refused twice.
  CHECK(count_of(memory_lines, "输入无效") <= token_count);
  return 0;
}
