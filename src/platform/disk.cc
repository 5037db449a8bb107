// The disk's rules, the same on every system: the whole read held to the size limit, the durable
// replace, the two appends, the lock and the sweep of leftovers, each made of the calls of
// platform/folder_calls.h and nothing else, so that the system's own code is only those calls
// and a test's watch on them reaches every rule.
#include "platform/disk.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <utility>

#include "platform/signals.h"
#include "platform/watched_calls.h"

namespace bank {
namespace {

bool too_large(long long size) {
  return size > kLargestFile;
}

// The status `s` as a failure of the kind `k`, which is what the rule says of it: a failed open
// of the new file is a file that cannot be opened, a failed rename a write that failed.
io_status as(io_status::kind k, const io_status& s) {
  return s.ok() ? s : io_status::failed(k, s.sys_error);
}

// Six characters for a new file's name that no other copy is likely to have; the making of the
// file refuses a name in use, and another is drawn.
std::string random_suffix() {
  static constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::random_device source;
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kChars[source() % (sizeof kChars - 1)];
  return suffix;
}

// A name in use, which the making of a new file never opens.
bool name_taken(const io_status& s) {
  return s.what == io_status::cannot_open && s.sys_error == EEXIST;
}

}  // namespace

file_content disk::read(std::string_view name) {
  opened_file opened = open(name, open_purpose::read);
  if (!opened.f) return {opened.status, {}};
  return read(*opened.f, name);
}

file_content disk::read(const file& f, std::string_view name) {
  const io_status refused = io_status::failed(io_status::cannot_open, EFBIG);
  file_size size = calls_->size_of(f, name);
  if (!size.status.ok()) return {as(io_status::cannot_open, size.status), {}};
  if (too_large(size.size)) return {refused, {}};
  // One spare byte beyond the size, so that the read which finds the end needs no growth.
  std::string content(std::max<std::size_t>(static_cast<std::size_t>(size.size) + 1, 512), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      // A file that grows while it is read is held to the same limit.
      if (too_large(static_cast<long long>(used))) return {refused, {}};
      content.resize(std::min<std::size_t>(content.size() * 2, kLargestFile + 1));
    }
    const std::size_t asked = content.size() - used;
    read_count got =
        calls_->read_at(f, name, static_cast<long long>(used), content.data() + used, asked);
    if (!got.status.ok()) return {as(io_status::cannot_open, got.status), {}};
    used += got.count;
    // A regular file reads short only at its end.
    if (got.count < asked) break;
  }
  content.resize(used);
  return {io_status{}, std::move(content)};
}

io_status disk::append(const file& f, std::string_view name, std::string_view bytes) {
  return append_at_end(f, name, bytes, append_rules::account_file);
}

io_status disk::append_log(const file& f, std::string_view name, std::string_view bytes) {
  return append_at_end(f, name, bytes, append_rules::log);
}

io_status disk::append_log_unflushed(const file& f, std::string_view name, std::string_view bytes) {
  return append_at_end(f, name, bytes, append_rules::unflushed_log);
}

io_status disk::append_at_end(const file& f, std::string_view name, std::string_view bytes,
                              append_rules rules) {
  signals_held held;
  file_size old = calls_->size_of(f, name);
  if (!old.status.ok()) return as(io_status::write_failed, old.status);
  if (rules == append_rules::account_file && would_pass_largest_file(old.size, bytes.size())) {
    return io_status::failed(io_status::write_failed, EFBIG);
  }
  // A log's lines say where it ends, so its data alone needs to reach the disk.
  const flush_of flush =
      rules == append_rules::account_file ? flush_of::everything : flush_of::data;
  io_status io = calls_->write(f, name, bytes);
  if (io.ok() && rules != append_rules::unflushed_log) io = calls_->flush(f, name, flush);
  if (io.ok()) return io;
  // A part of a record or line would be read as the start of the next one: cut the file back.
  calls_->cut(f, name, old.size);
  return as(io_status::write_failed, io);
}

io_status disk::write_new_file(std::string_view name, const content_writer& write,
                               temp_naming naming, const found_file* old, std::string& temp) {
  opened_file made;
  if (naming == temp_naming::locked) {
    // A file a killed copy left under the fixed name is removed first, a link itself and not what
    // it names, and never opened.
    temp = locked_temp_name(name);
    made = calls_->create_new(temp);
    if (name_taken(made.status) && calls_->remove(temp).ok()) made = calls_->create_new(temp);
  } else {
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = std::string(name) + ".tmp." + random_suffix();
      made = calls_->create_new(temp);
      if (!name_taken(made.status)) break;
    }
  }
  if (!made.f) {
    temp.clear();
    return as(io_status::cannot_open, made.status);
  }
  // After the owner: a change of owner takes the set-user-ID and set-group-ID bits away.
  if (io_status kept = calls_->protect(*made.f, temp, old); !kept.ok()) return kept;
  io_status io = write(*made.f, temp);
  if (io.ok()) io = calls_->flush(*made.f, temp, flush_of::everything);
  // Some network file systems give a lock that holds on one machine only; a copy on another
  // may then have put its own new file under the fixed name meanwhile. Only the file this process
  // wrote takes the old one's place.
  // That file, under the name, is left alone.
  if (io.ok() && naming == temp_naming::locked) {
    io = calls_->same_file(*made.f, temp);
    if (!io.ok()) temp.clear();
  }
  return as(io_status::write_failed, io);
}

io_status disk::replace(std::string_view name, std::string_view bytes, temp_naming naming,
                        const std::function<io_status()>& before_rename) {
  return replace_writing(
      name, bytes.size(), naming,
      [&](const file& f, const std::string& temp) { return calls_->write(f, temp, bytes); },
      before_rename);
}

io_status disk::replace_by_pieces(std::string_view name, temp_naming naming,
                                  const std::function<bool(const piece_writer& put)>& write) {
  return replace_writing(name, std::nullopt, naming,
                         [&](const file& f, const std::string& temp) {
                           io_status io;
                           const bool made = write([&](std::string_view piece) {
                             io = calls_->write(f, temp, piece);
                             return io.ok();
                           });
                           // A piece that could not be made says no cause of its own.
                           if (!made && io.ok())
                             return io_status::failed(io_status::write_failed, EIO);
                           return io;
                         },
                         {});
}

io_status disk::replace_writing(std::string_view name, std::optional<std::size_t> size,
                                temp_naming naming, const content_writer& write,
                                const std::function<io_status()>& before_rename) {
  signals_held held;
  // What the name holds now, not followed: whatever is no regular file this process may write
  // is never replaced, nor is one that open would refuse for its size.
  found_file old = calls_->look(name);
  const bool existed = old.status.ok();
  if (!existed && !old.status.not_there()) return as(io_status::cannot_open, old.status);
  if (existed && too_large(old.size)) return io_status::failed(io_status::cannot_open, EFBIG);
  if (size && would_pass_largest_file(0, *size)) {
    return io_status::failed(io_status::write_failed, EFBIG);
  }

  std::string temp;
  io_status io = write_new_file(name, write, naming, existed ? &old : nullptr, temp);
  if (io.ok() && before_rename) io = before_rename();
  // The new file is closed by now: Windows renames no file that this process holds open.
  if (io.ok()) io = as(io_status::write_failed, calls_->rename(temp, name));
  if (!io.ok()) {
    // Nothing of the change is left: the new file goes, whatever failed.
    if (!temp.empty()) calls_->remove(temp);
    return io;
  }
  // The new file is in place; if flushing the folder fails there is nothing left to undo.
  calls_->flush_folder();
  return {};
}

io_status disk::rename(std::string_view name, std::string_view new_name) {
  if (io_status io = calls_->rename(name, new_name); !io.ok()) return io;
  calls_->flush_folder();
  return {};
}

lock_attempt disk::lock(std::string_view name, const std::function<void()>& on_long_wait,
                        signals_held_from_begin* hold) {
  // By the rule of every file the program keeps: never through a link, and never a folder, a
  // FIFO or a device in its place.
  opened_file opened = open(name, open_purpose::lock);
  if (!opened.f) return {opened.status, std::nullopt};
  return calls_->lock(std::move(*opened.f), name, on_long_wait, hold);
}

io_status disk::remove_leftovers(std::initializer_list<std::string_view> prefixes) {
  folder_names found = calls_->names();
  if (!found.status.ok()) return found.status;
  io_status io;
  for (const std::string& name : found.names) {
    for (std::string_view prefix : prefixes) {
      if (std::string_view(name).starts_with(prefix)) {
        if (io_status removed = calls_->remove(name); io.ok()) io = removed;
        break;
      }
    }
  }
  return io;
}

opened_disk open_disk(const std::string& path, disk_watch* watch) {
  opened_folder folder = open_folder(path);
  std::unique_ptr<folder_calls> calls = std::move(folder.calls);
  if (watch != nullptr) calls = std::make_unique<watched_calls>(std::move(calls), *watch);
  return {folder.status, std::make_unique<disk>(std::move(calls))};
}

std::string locked_temp_name(std::string_view name) {
  return std::string(name) + ".tmp.locked";
}

}  // namespace bank
