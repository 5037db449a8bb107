// Reading and finding the end of the journal.
#include "store/journal_file.h"

#include "store/file_names.h"

#include <algorithm>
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

opened_file open_existing_journal(disk& files) {
  return files.open(kJournalFile, open_purpose::existing_log);
}

opened_file open_journal_for_reading(disk& files) {
  return files.open(kJournalFile, open_purpose::read_log);
}

journal_lines::journal_lines(disk& files, const file& f, long long end)
    : files_(files), f_(f), end_(end) {}

bool journal_lines::fill() {
  if (read_ >= end_) return false;
  if (static_cast<long long>(used_ - begin_) > kLongestEntry) {
    failure_ = io_status::failed(io_status::cannot_open, EFBIG);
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
  read_count got = files_.read_at(f_, kJournalFile, read_, buffer_.data() + used_, want);
  if (!got.status.ok() || got.count == 0) {
    failure_ = got.status;
    return false;
  }
  read_ += static_cast<long long>(got.count);
  used_ += got.count;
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

std::optional<chain_link> link_of(std::string_view line) {
  if (line.size() <= kDigestText || line[line.size() - kDigestText - 1] != ' ') return std::nullopt;
  std::optional<digest> chain = parse_digest(line.substr(line.size() - kDigestText));
  if (!chain) return std::nullopt;
  return chain_link{line.substr(0, line.size() - kDigestText - 1), *chain};
}

digest chain_after(std::string_view line) {
  std::optional<chain_link> link = link_of(line);
  return link ? link->chain : digest_of(line);
}

namespace {

// The journal cut while it is read: a read at an offset below its length found its end.
io_status cut_meanwhile() {
  return io_status::failed(io_status::cannot_open, EIO);
}

// Where the last LF before `before` is, searched back no further than `floor`: its offset, -1
// when there is none, or why the file cannot be read.
struct lf_found {
  io_status status;
  long long at = -1;
};
lf_found last_lf(disk& files, const file& f, long long before, long long floor) {
  std::string chunk;
  // A line is mostly a few hundred bytes: the first read is small, and the next ones grow.
  long long step = 4096;
  while (before > floor) {
    const long long from = std::max(floor, before - step);
    step = std::min<long long>(step * 4, kChunk);
    chunk.resize(static_cast<std::size_t>(before - from));
    std::size_t got = 0;
    while (got < chunk.size()) {
      read_count n = files.read_at(f, kJournalFile, from + static_cast<long long>(got),
                                   chunk.data() + got, chunk.size() - got);
      if (!n.status.ok()) return {n.status};
      if (n.count == 0) return {cut_meanwhile()};
      got += n.count;
    }
    for (std::size_t i = chunk.size(); i > 0; --i) {
      if (chunk[i - 1] == '\n') return {io_status{}, from + static_cast<long long>(i - 1)};
    }
    before = from;
  }
  return {};
}

// The bytes of [from, to) of the file, or why they cannot be read.
file_content bytes_at(disk& files, const file& f, long long from, long long to) {
  std::string bytes(static_cast<std::size_t>(to - from), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    read_count n = files.read_at(f, kJournalFile, from + static_cast<long long>(got),
                                 bytes.data() + got, bytes.size() - got);
    if (!n.status.ok()) return {n.status, {}};
    if (n.count == 0) return {cut_meanwhile(), {}};
    got += n.count;
  }
  return {io_status{}, std::move(bytes)};
}

}  // namespace

journal_end_found find_journal_end(disk& files, const file& f) {
  file_size size = files.size_of(f, kJournalFile);
  if (!size.status.ok()) return {size.status, std::nullopt};
  journal_end end;
  end.size = size.size;
  // Lines are read from the last back, until one is a commit's last entry; what follows it
  // is a commit cut short, which no reader takes, and no longer than any commit writes.
  const long long floor = std::max(0LL, size.size - kLongestTail);
  lf_found line_end = last_lf(files, f, size.size, floor);
  while (line_end.status.ok() && line_end.at >= 0) {
    const lf_found before = last_lf(files, f, line_end.at, floor);
    if (!before.status.ok()) return {before.status, std::nullopt};
    if (before.at == -1 && floor > 0) break;  // the line begins further back than that
    const long long start = before.at + 1;
    if (line_end.at - start > kLongestEntry) {
      // Longer than any entry: a damaged line, which no commit's step cut short can be.
      end.complete = line_end.at + 1;
      return {io_status{}, std::move(end)};
    }
    file_content line = bytes_at(files, f, start, line_end.at);
    if (!line.status.ok()) return {line.status, std::nullopt};
    std::string_view text = without_cr(line.bytes);
    std::optional<journal_entry> entry = parse_entry(text);
    // A commit's last entry, or a damaged line, which no commit's step cut short can be.
    if (!entry || entry->written_file) {
      end.complete = line_end.at + 1;
      end.last_line = text;
      if (entry) end.last = parse_entry(end.last_line);
      return {io_status{}, std::move(end)};
    }
    if (start == 0) return {io_status{}, std::move(end)};  // no commit's last entry: none complete
    line_end = before;
  }
  if (!line_end.status.ok()) return {line_end.status, std::nullopt};
  // No line end at all, or no complete commit: nothing is complete.
  if (floor == 0) return {io_status{}, std::move(end)};
  return {io_status::failed(io_status::cannot_open, EFBIG), std::nullopt};
}

}  // namespace bank
