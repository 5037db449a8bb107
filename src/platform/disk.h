// The files of one folder as the store reaches them: each opened, read, appended to, replaced,
// removed or locked by its name inside the folder, through the folder's own handle and never
// through the process's working folder, so that two disks on two folders never meet. The rules
// of a durable save and of an append are the same on every system and written here once; each
// system gives only its calls (platform/folder_calls.h). A test may give a disk a watch that fails
// or holds up a chosen call of the file system.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/folder_calls.h"

namespace bank {

// The calls of the file system that a disk makes on the folder's files, one for each primitive
// of platform/folder_calls.h or a few alike: open (the checked open and the making of a new
// file), read, write, sync (a file's flush, and the folder's, named "."), rename, look (what a
// name holds, whether it still holds a file, a file's length), protect (a new file's owner and
// mode), cut, remove, list (the folder's names) and lock (the wait for a lock file's lock).
enum class disk_call { open, read, write, sync, rename, look, protect, cut, remove, list, lock };

// Asked before each such call, with the name of the file it is made on: a test's hand in the
// disk, which wraps the system's calls (watched_calls.h) so that every rule of the disk meets it.
class disk_watch {
 public:
  virtual ~disk_watch() = default;
  // 0 lets the call go on; an error number fails it as the system would have, without making
  // it. It may wait before it answers, to hold the call up.
  virtual int before(disk_call call, std::string_view name) = 0;
};

// The rules by which the store keeps its files, written once for every system on top of the
// system's calls (platform/folder_calls.h).
class disk {
 public:
  explicit disk(std::unique_ptr<folder_calls> calls) : calls_(std::move(calls)) {}

  // Opens the file `name` provided it is a regular file of at most kLargestFile bytes. A
  // symbolic link is never followed, the open never waits (a FIFO without a writer), and a FIFO,
  // a device, a folder or a larger file in the file's place is closed again unread and
  // unwritten. The type is checked on the open descriptor, so nothing can be put in the file's
  // place between the check and the use. Every file the program keeps is opened by this rule,
  // and replace checks the file it replaces by it too. A file made by a program run as root in a
  // folder that belongs to another user gets the folder's owner and group, here and in replace.
  opened_file open(std::string_view name, open_purpose purpose) {
    return calls_->open(name, purpose);
  }

  // The whole content of the regular file `name` (opened for reading as open does).
  file_content read(std::string_view name);
  // The whole content of the open file `name`, read from its start; one larger than kLargestFile
  // is refused (cannot_open).
  file_content read(const file& f, std::string_view name);

  // Writes `bytes` at the end of the open append file `name` in one write and flushes it to the
  // disk. On any failure the file is cut back to its old length; a file that would pass
  // kLargestFile is not written at all (write_failed).
  io_status append(const file& f, std::string_view name, std::string_view bytes);

  // Replaces the file `name` with `bytes` so that a crash at any moment leaves the old file or
  // the new one, whole: a new file in the folder is written, flushed, renamed over the old one,
  // and the folder is flushed. More bytes than kLargestFile are not written (write_failed). The
  // new file keeps the old one's mode, owner and group (a new one gets mode 0600 whatever the
  // umask, and the folder's owner as open says). Left alone (cannot_open): an existing file that
  // open refuses (a link is never replaced) or that this process may not write, and one that
  // belongs to another user when this process may not give the new file to that user. The new file
  // is named by `naming` (temp_naming). `before_rename`, when given, is called once the new file
  // is written and flushed and every check passed, just before it takes the old one's place: a
  // journal's entry is written ahead there. When it fails, nothing is replaced and its status is
  // the result.
  io_status replace(std::string_view name, std::string_view bytes, temp_naming naming,
                    const std::function<io_status()>& before_rename = {});

  // Replaces the file `name` as replace does, with the same crash rule, owner and mode, but with
  // no size limit and its bytes given in pieces: `write` calls `put` once for each piece, in
  // order, and gives false when one could not be made or `put` gave false (a write that failed),
  // which fails the replace (write_failed). For a file that is never held whole: a journal's
  // first entries, of any length.
  using piece_writer = std::function<bool(std::string_view)>;
  io_status replace_by_pieces(std::string_view name, temp_naming naming,
                              const std::function<bool(const piece_writer& put)>& write);

  // Writes `bytes` at the end of the open log `name` in one write and flushes its data to the
  // disk (fdatasync: the bytes and the length that reading them back needs, not the file's
  // times). On any failure the log is cut back to its old length. A log has no size limit: it is
  // read as a stream, never whole.
  io_status append_log(const file& f, std::string_view name, std::string_view bytes);

  // As append_log, but without the flush: the bytes are written in one write, and reach the disk
  // when the system writes them back (a crash of the program loses nothing written; a power cut
  // may). For a line that confirms what is already on the disk, at the cost of a write alone.
  io_status append_log_unflushed(const file& f, std::string_view name, std::string_view bytes);

  // Reads up to `size` bytes at `offset` of the open file `name`, whatever its position: the
  // count read, 0 at the end.
  read_count read_at(const file& f, std::string_view name, long long offset, char* into,
                     std::size_t size) {
    return calls_->read_at(f, name, offset, into, size);
  }

  // The length of the open file `name`.
  file_size size_of(const file& f, std::string_view name) { return calls_->size_of(f, name); }

  // Cuts the open file `name` to `size` bytes and flushes that to the disk.
  io_status cut(const file& f, std::string_view name, long long size) {
    return calls_->cut(f, name, size);
  }

  // Gives the file `name` the name `new_name` (replacing a file of that name), then flushes the
  // folder, so that the new name outlives a crash: a file set aside.
  io_status rename(std::string_view name, std::string_view new_name);

  // Removes the file `name` where there is one; a link is removed itself, never what it names.
  io_status remove(std::string_view name) { return calls_->remove(name); }

  // Opens the lock file `name` as open does for open_purpose::lock (creating it with mode 0600,
  // never following a link) and waits for its exclusive lock, however long another copy holds
  // it, as wait_for_lock does with `on_long_wait` and `hold`.
  lock_attempt lock(std::string_view name, const std::function<void()>& on_long_wait,
                    signals_held_from_begin* hold = nullptr);

  // Removes the files whose names begin with one of `prefixes`: what copies killed while saving
  // left. Call it only under the lock, where no copy can be writing one.
  io_status remove_leftovers(std::initializer_list<std::string_view> prefixes);

 private:
  // The account file's appends keep to its size limit; a log's have none, and flush its data
  // (or, unflushed, leave it to the system).
  enum class append_rules { account_file, log, unflushed_log };
  io_status append_at_end(const file& f, std::string_view name, std::string_view bytes,
                          append_rules rules);
  // What fills a replace's new file: its status once the bytes are written.
  using content_writer = std::function<io_status(const file& f, const std::string& temp)>;
  // The durable replace of `name`, its new file filled by `write`; `size`, when known, is held
  // to the size limit before anything is made.
  io_status replace_writing(std::string_view name, std::optional<std::size_t> size,
                            temp_naming naming, const content_writer& write,
                            const std::function<io_status()>& before_rename);
  io_status write_new_file(std::string_view name, const content_writer& write, temp_naming naming,
                           const found_file* old, std::string& temp);

  std::unique_ptr<folder_calls> calls_;
};

// A disk on a folder, and whether the folder could be opened.
struct opened_disk {
  io_status status;  // cannot_open, with the system's error number, when it could not
  // Always there: on a folder that could not be opened, every call fails (cannot_open), as calls
  // on the files of a folder that is gone do.
  std::unique_ptr<disk> d;
};

// The disk of the file system on the folder at `path` ("." for the working folder as it is
// now: the disk keeps that folder even if the process's working folder changes later). `watch`,
// when given, is asked before every call of the system's and must outlive the disk.
opened_disk open_disk(const std::string& path, disk_watch* watch = nullptr);

// The name of the new file that replace writes beside `name` under the folder's lock.
std::string locked_temp_name(std::string_view name);

}  // namespace bank
