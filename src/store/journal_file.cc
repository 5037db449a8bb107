// Reading and finding the end of the journal.
#include "store/journal_file.h"

#include "store/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

namespace bank {
namespace {

// Reads are of this size; a longer line grows the buffer.
constexpr std::size_t kChunk = 1 << 20;

}  // namespace

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

opened_file open_existing_journal(disk& files) {
  return files.open(kJournalFile, open_purpose::existing_log);
}

opened_file open_journal_for_reading(disk& files) {
  return files.open(kJournalFile, open_purpose::read_log);
}

long long held_line_for(long long file_size) {
  return std::max(kHeldLine, std::min(kLongestEntry, 3 * file_size + 4096));
}

journal_lines::journal_lines(disk& files, const file& f, long long end, long long held)
    : files_(files), f_(f), end_(end), held_(held) {}

digest journal_lines::chain_after(std::string_view line) const {
  return passed_over_ ? passed_chain_ : bank::chain_after(line);
}

std::optional<std::string_view> journal_lines::pass_over() {
  // The line is hashed as it goes by, less its last bytes, which may be a CR and the chain.
  constexpr std::size_t kKept = kDigestText + 2;
  digest_stream whole;
  std::string tail;
  auto take = [&](std::string_view bytes) {
    if (bytes.size() >= kKept) {
      whole.add(tail);
      whole.add(bytes.substr(0, bytes.size() - kKept));
      tail.assign(bytes.substr(bytes.size() - kKept));
      return;
    }
    tail += bytes;
    if (tail.size() > kKept) {
      whole.add(std::string_view(tail).substr(0, tail.size() - kKept));
      tail.erase(0, tail.size() - kKept);
    }
  };
  take(std::string_view(buffer_).substr(begin_, used_ - begin_));
  begin_ = used_ = 0;
  for (;;) {
    if (read_ >= end_) return std::nullopt;  // a torn last line: never given
    const std::size_t want =
        static_cast<std::size_t>(std::min<long long>(end_ - read_, buffer_.size()));
    read_count got = files_.read_at(f_, kJournalFile, read_, buffer_.data(), want);
    if (!got.status.ok() || got.count == 0) {
      failure_ = got.status;
      return std::nullopt;
    }
    read_ += static_cast<long long>(got.count);
    std::string_view piece(buffer_.data(), got.count);
    const std::size_t lf = piece.find('\n');
    if (lf != std::string_view::npos) {
      take(piece.substr(0, lf));
      begin_ = lf + 1;
      used_ = got.count;
      break;
    }
    take(piece);
  }
  std::string_view last = without_cr(tail);
  if (std::optional<chain_link> link = link_of(last)) {
    passed_chain_ = link->chain;
  } else {
    whole.add(last);
    passed_chain_ = whole.done();
  }
  passed_over_ = true;
  // One byte that no entry begins with.
  static constexpr char kPassedOver[] = "\x01";
  return std::string_view(kPassedOver, 1);
}

bool journal_lines::fill() {
  if (read_ >= end_) return false;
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
  passed_over_ = false;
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
    if (static_cast<long long>(kept) > held_) return pass_over();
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

bool verify_links(disk& files, const file& f, long long end, long long held,
                  const std::function<void(long long)>& broken,
                  const std::function<void(long long)>& verified) {
  journal_lines lines(files, f, end, held);
  digest chain;  // the first entry chains to sixteen zero bytes
  long long number = 0;
  while (std::optional<std::string_view> line = lines.next()) {
    ++number;
    std::optional<chain_link> link = link_of(*line);
    if (link && chained_digest(chain, link->chained) != link->chain) broken(number);
    chain = link ? link->chain : lines.chain_after(*line);
    if (number % 4096 == 0) verified(number);
  }
  verified(number);
  return !lines.failed();
}

std::optional<std::vector<long long>> broken_links_beside(disk& files, const file& f, long long end,
                                                          std::size_t most,
                                                          const std::function<void()>& work) {
  std::vector<long long> broken;
  bool failed = false;
  auto verify = [&] {
    failed = !verify_links(
        files, f, end, kHeldLine,
        [&](long long line) {
          if (broken.size() < most) broken.push_back(line);
        },
        [](long long) {});
  };
  try {
    std::thread links(verify);
    work();
    links.join();
  } catch (const std::system_error&) {
    work();
    verify();
  }
  if (failed) return std::nullopt;
  return broken;
}

namespace {

// A journal that ends before what was found of it: another program cut it meanwhile.
io_status cut_meanwhile() {
  return io_status::failed(io_status::cannot_open, EIO);
}

// Where the last LF before a place is: its offset, -1 when there is none.
struct lf_found {
  io_status status;
  long long at = -1;
};

// The last LF before `before`, searched back no further than `floor`.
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

}  // namespace

file_content journal_bytes(disk& files, const file& f, long long from, long long to) {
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

namespace {

// True when a line ends as an entry with no WRITTEN digest does: "FOUND - CHAIN".
bool ends_unwritten(std::string_view tail) {
  auto last_field = [&tail]() {
    const std::size_t space = tail.rfind(' ');
    std::string_view field = space == std::string_view::npos ? tail : tail.substr(space + 1);
    tail = space == std::string_view::npos ? std::string_view() : tail.substr(0, space);
    return field;
  };
  const std::string_view chain = last_field();
  const std::string_view written = last_field();
  const std::string_view found = last_field();
  return parse_digest(chain) && written == "-" && (found == "-" || parse_digest(found));
}

// What the entry after the line [start, end) chains to, the line read in pieces: the chain it
// ends with, else its digest.
// The digest the entry after the line [start, end) chains to, read in pieces, or why it cannot
// be read.
struct chain_found {
  io_status status;
  digest chain;
};

chain_found chain_after_range(disk& files, const file& f, long long start, long long end) {
  file_content tail =
      journal_bytes(files, f, std::max(start, end - static_cast<long long>(kDigestText) - 2), end);
  if (!tail.status.ok()) return {tail.status, {}};
  if (std::optional<chain_link> link = link_of(without_cr(tail.bytes))) {
    return {io_status{}, link->chain};
  }
  if (!tail.bytes.empty() && tail.bytes.back() == '\r') --end;
  digest_stream whole;
  for (long long at = start; at < end; at += static_cast<long long>(kChunk)) {
    file_content bytes =
        journal_bytes(files, f, at, std::min(end, at + static_cast<long long>(kChunk)));
    if (!bytes.status.ok()) return {bytes.status, {}};
    whole.add(bytes.bytes);
  }
  return {io_status{}, whole.done()};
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
    if (line_end.at - start > kHeldLine) {
      // Too long to hold: the kept rest of a commit cut short (no WRITTEN digest), or a damaged
      // line, which no commit's step cut short can be. Only its last fields are read.
      file_content tail = journal_bytes(files, f, std::max(start, line_end.at - 128), line_end.at);
      if (!tail.status.ok()) return {tail.status, std::nullopt};
      if (!ends_unwritten(without_cr(tail.bytes))) {
        chain_found chain = chain_after_range(files, f, start, line_end.at);
        if (!chain.status.ok()) return {chain.status, std::nullopt};
        end.complete = line_end.at + 1;
        end.chain = chain.chain;
        return {io_status{}, std::move(end)};
      }
      if (start == 0) return {io_status{}, std::move(end)};
      line_end = before;
      continue;
    }
    file_content line = journal_bytes(files, f, start, line_end.at);
    if (!line.status.ok()) return {line.status, std::nullopt};
    std::string_view text = without_cr(line.bytes);
    std::optional<journal_entry> entry = parse_entry(text);
    // A commit's last entry, or a damaged line, which no commit's step cut short can be.
    if (!entry || entry->written_file) {
      end.complete = line_end.at + 1;
      end.last_line = text;
      end.chain = bank::chain_after(end.last_line);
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
