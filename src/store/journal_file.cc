// Reading and finding the end of the journal.
#include "store/journal_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bank {
namespace {

// Reads are of this size; a longer line grows the buffer.
constexpr std::size_t kChunk = 1 << 20;

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

opened_file open_journal() {
  return open_regular(kJournalFile, open_purpose::log);
}

opened_file open_existing_journal() {
  return open_regular(kJournalFile, open_purpose::existing_log);
}

opened_file open_journal_for_reading() {
  return open_regular(kJournalFile, open_purpose::read_log);
}

journal_lines::journal_lines(const file& f, long long end) : f_(f), end_(end) {}

bool journal_lines::fill() {
  if (read_ >= end_) return false;
  if (static_cast<long long>(used_ - begin_) > kLongestEntry) {
    failed_ = true;
    return false;
  }
  // Keep the start of an unfinished line, and make room after it.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, used_ - begin_);
    used_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() < used_ + kChunk) buffer_.resize(std::max(used_ + kChunk, buffer_.size() * 2));
  const std::size_t want =
      static_cast<std::size_t>(std::min<long long>(end_ - read_, buffer_.size() - used_));
  long long got = read_at(f_, read_, buffer_.data() + used_, want);
  if (got <= 0) {
    failed_ = got < 0;
    return false;
  }
  read_ += got;
  used_ += static_cast<std::size_t>(got);
  return true;
}

std::optional<std::string_view> journal_lines::next() {
  std::size_t searched = begin_;
  for (;;) {
    const void* lf = std::memchr(buffer_.data() + searched, '\n', used_ - searched);
    if (lf != nullptr) {
      std::size_t at = static_cast<const char*>(lf) - buffer_.data();
      std::string_view line(buffer_.data() + begin_, at - begin_);
      begin_ = at + 1;
      return without_cr(line);
    }
    std::size_t kept = used_ - begin_;
    if (!fill()) return std::nullopt;
    searched = kept;  // fill moved the line's start to 0
  }
}

digest chain_after(const std::optional<journal_entry>& entry, std::string_view line) {
  return entry ? entry->chain : digest_of(line);
}

std::optional<journal_end> find_journal_end(const file& f) {
  std::optional<long long> size = size_of(f);
  if (!size) return std::nullopt;
  journal_end end;
  end.size = *size;
  // The tail, read backwards in growing windows until a commit's last entry is in it.
  long long window = 1 << 16;
  for (;;) {
    const long long from = std::max(0LL, *size - window);
    std::string tail(static_cast<std::size_t>(*size - from), '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
      long long n =
          read_at(f, from + static_cast<long long>(got), tail.data() + got, tail.size() - got);
      if (n <= 0) {
        if (n == 0) errno = EIO;  // the journal was cut meanwhile
        return std::nullopt;
      }
      got += static_cast<std::size_t>(n);
    }
    // Lines end at each LF; what follows the last one is a torn line.
    std::size_t line_end = tail.rfind('\n');
    while (line_end != std::string::npos) {
      std::size_t start = line_end == 0 ? std::string::npos : tail.rfind('\n', line_end - 1);
      if (start == std::string::npos && from > 0) break;  // the line's start is further back
      start = start == std::string::npos ? 0 : start + 1;
      std::string_view line = without_cr(std::string_view(tail).substr(start, line_end - start));
      std::optional<journal_entry> entry = parse_entry(line);
      // A commit's last entry, or a damaged line, which no commit's step cut short can be.
      if (!entry || entry->written_file) {
        end.complete = from + static_cast<long long>(line_end) + 1;
        end.last_line = line;
        if (entry) end.last = parse_entry(end.last_line);
        return end;
      }
      if (start == 0) break;
      line_end = start - 1;
    }
    if (from == 0) return end;  // no commit's last entry at all: nothing is complete
    if (window >= kLongestTail) {
      errno = EFBIG;
      return std::nullopt;
    }
    window = std::min(window * 2, kLongestTail);
  }
}

}  // namespace bank
