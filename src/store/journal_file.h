// The journal file: opened by the rules of the account file but of any size, read as a stream of
// lines, its end found under the folder's lock, and entries appended durably.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "platform/file.h"
#include "store/journal_entry.h"

namespace bank {

// The longest line the program writes: the kept rest of a file of the largest size, each byte
// escaped as three. A longer one is no entry, and a reader passes over it without holding it.
inline constexpr long long kLongestEntry = 3 * kLargestFile + 4096;

// The longest end of a journal after its last complete commit that is taken for a commit cut
// short (its entries, then a torn line); a journal whose end is longer is refused, not read.
inline constexpr long long kLongestTail = kLongestEntry + kLargestFile;

// Opens the journal for reading and appending when there is one (a status that is not_there()
// when there is none).
opened_file open_existing_journal(disk& files);

// Opens an existing journal for reading only.
opened_file open_journal_for_reading(disk& files);

// The longest line a reader that needs no kept rest holds: every other entry is a few hundred
// bytes.
inline constexpr long long kHeldLine = 4LL << 20;

// The longest line a reader holds that replays the journal against an account file of
// `file_size` bytes: one that holds the kept rest of such a file, and never less than kHeldLine.
// (A rebuild of a file lost holds up to kLongestEntry: it must give back any rest.)
long long held_line_for(long long file_size);

// The lines of the open journal from its start up to `end`, one at a time, never all at once.
// A line ends with LF or CR LF; the bytes after the last line end (a line torn by a crash in
// mid-append) are never given. A line longer than `held` is passed over without being held: it
// is given as a line that is no entry, and chain_after tells what the next entry chains to after
// it. So memory does not follow the journal's content.
class journal_lines {
 public:
  journal_lines(disk& files, const file& f, long long end, long long held = kLongestEntry);
  // The next line without its line end; nothing at the end, or when the file cannot be read
  // (failed() tells).
  std::optional<std::string_view> next();
  bool failed() const { return !failure_.ok(); }
  // Why the lines ended early, when they did.
  const io_status& failure() const { return failure_; }
  // The digest the entry after `line`, the last one given, chains to (the free chain_after,
  // or that of the line passed over).
  digest chain_after(std::string_view line) const;

 private:
  bool fill();
  std::optional<std::string_view> pass_over();
  disk& files_;
  const file& f_;
  long long end_;
  long long held_;
  long long read_ = 0;  // bytes of the file read into the buffer so far
  std::string buffer_;
  std::size_t begin_ = 0;  // where the next line begins in the buffer
  std::size_t used_ = 0;   // the buffer's bytes that hold the file's
  io_status failure_;
  bool passed_over_ = false;  // the last line given was too long to hold
  digest passed_chain_;       // what the entry after it chains to
};

// Verifies the chain link of every line (numbered from 1) of the open journal up to `end`, those
// longer than `held` passed over and hashed as no entry: `broken` is called with each line whose
// link does not hold, `verified` with the lines verified so far every few thousand lines and at
// the end. False when the journal cannot be read.
bool verify_links(disk& files, const file& f, long long end, long long held,
                  const std::function<void(long long)>& broken,
                  const std::function<void(long long)>& verified);

// The lines (numbered from 1) of the open journal up to `end` whose chain link does not hold
// (those longer than kHeldLine passed over, as no entry), the first `most` of them, verified on a
// thread of its own while `work` runs on the calling thread (after it, where no thread can be had).
// Nothing when the journal cannot be read.
std::optional<std::vector<long long>> broken_links_beside(disk& files, const file& f, long long end,
                                                          std::size_t most,
                                                          const std::function<void()>& work);

// The digest the next entry chains to after `line`: the chain the line ends with, else the
// digest of the line itself, so that a damaged line is passed over alike by writer and reader.
digest chain_after(std::string_view line);

// The chain a line ends with, and the part of it that the chain covers; nothing when it ends
// with none.
struct chain_link {
  std::string_view chained;
  digest chain;
};
std::optional<chain_link> link_of(std::string_view line);

// What the end of the journal holds, read under the folder's lock.
struct journal_end {
  long long size = 0;
  // Where the entries of the last commit that wrote all of them end. After it come at most a
  // torn line and the entries of a commit cut short while writing them (the last entry of every
  // commit has a WRITTEN digest): no reader takes those, and the next commit cuts them off.
  long long complete = 0;
  std::string last_line;  // the last line before `complete`, when there is one held
  digest chain;           // what the entry after that line chains to
  // The entry it holds (viewing last_line); nothing when the journal is empty or the line is
  // damaged.
  std::optional<journal_entry> last;
  bool empty() const { return complete == 0; }
};

// Reads the end of the open journal; nothing when it cannot be read, or when more than
// kLongestTail bytes come after its last complete commit.
struct journal_end_found {
  io_status status;
  std::optional<journal_end> end;  // when status is ok
};
journal_end_found find_journal_end(disk& files, const file& f);

// The bytes of [from, to) of the open journal, or why they cannot be read.
file_content journal_bytes(disk& files, const file& f, long long from, long long to);

// A line without the CR of a CR LF line end.
std::string_view without_cr(std::string_view line);

}  // namespace bank
