// The watch around a system's calls.
#include "platform/watched_calls.h"

namespace bank {

// Each operation passes through here first with a call category, a name and the failure kind its
// callers expect; a status that is not ok returns at once, and otherwise the arguments go on to
// the wrapped calls, whose result comes back unchanged. The watch supplies only the number, and
// the operation supplies the kind: if `before` gives 5 for a write, the caller gets `write_failed`
// with 5 and nothing is written. Zero is the one answer that lets a call through.
io_status watched_calls::ask(disk_call call, std::string_view name, io_status::kind k) const {
  const int error = watch_.before(call, name);
  return error == 0 ? io_status{} : io_status::failed(k, error);
}

opened_file watched_calls::open(std::string_view name, open_purpose purpose) {
  if (io_status may = ask(disk_call::open, name, io_status::cannot_open); !may.ok()) {
    return {may, std::nullopt};
  }
  return calls_->open(name, purpose);
}

// Asked as `open`, so a watch cannot tell by the category whether a file is being created or
// opened.
opened_file watched_calls::create_new(std::string_view name) {
  if (io_status may = ask(disk_call::open, name, io_status::cannot_open); !may.ok()) {
    return {may, std::nullopt};
  }
  return calls_->create_new(name);
}

found_file watched_calls::look(std::string_view name) {
  if (io_status may = ask(disk_call::look, name, io_status::cannot_open); !may.ok()) {
    return {may, 0, {}};
  }
  return calls_->look(name);
}

io_status watched_calls::protect(const file& made, std::string_view name, const found_file* old) {
  if (io_status may = ask(disk_call::protect, name, io_status::cannot_open); !may.ok()) return may;
  return calls_->protect(made, name, old);
}

// Shares the `look` category with `look` and `size_of`, but a refusal here is `write_failed`,
// where theirs is `cannot_open`.
io_status watched_calls::same_file(const file& f, std::string_view name) {
  if (io_status may = ask(disk_call::look, name, io_status::write_failed); !may.ok()) return may;
  return calls_->same_file(f, name);
}

file_size watched_calls::size_of(const file& f, std::string_view name) {
  if (io_status may = ask(disk_call::look, name, io_status::cannot_open); !may.ok()) {
    return {may, 0};
  }
  return calls_->size_of(f, name);
}

read_count watched_calls::read_at(const file& f, std::string_view name, long long offset,
                                  char* into, std::size_t size) {
  // A refusal leaves `into` untouched and reports a count of 0, so the status must be checked
  // before the count is taken for an end of file.
  if (io_status may = ask(disk_call::read, name, io_status::cannot_open); !may.ok()) {
    return {may, 0};
  }
  return calls_->read_at(f, name, offset, into, size);
}

io_status watched_calls::write(const file& f, std::string_view name, std::string_view bytes) {
  if (io_status may = ask(disk_call::write, name, io_status::write_failed); !may.ok()) return may;
  return calls_->write(f, name, bytes);
}

io_status watched_calls::flush(const file& f, std::string_view name, flush_of what) {
  if (io_status may = ask(disk_call::sync, name, io_status::write_failed); !may.ok()) return may;
  return calls_->flush(f, name, what);
}

io_status watched_calls::cut(const file& f, std::string_view name, long long size) {
  if (io_status may = ask(disk_call::cut, name, io_status::write_failed); !may.ok()) return may;
  return calls_->cut(f, name, size);
}

io_status watched_calls::rename(std::string_view from, std::string_view to) {
  // The watch is told the old name only; one that picks its calls by name must match `from`, not
  // `to`.
  if (io_status may = ask(disk_call::rename, from, io_status::write_failed); !may.ok()) return may;
  return calls_->rename(from, to);
}

io_status watched_calls::flush_folder() {
  // The folder has no name of its own here, so "." stands for it; that tells this `sync` from a
  // file's.
  if (io_status may = ask(disk_call::sync, ".", io_status::write_failed); !may.ok()) return may;
  return calls_->flush_folder();
}

io_status watched_calls::remove(std::string_view name) {
  if (io_status may = ask(disk_call::remove, name, io_status::write_failed); !may.ok()) return may;
  return calls_->remove(name);
}

folder_names watched_calls::names() {
  if (io_status may = ask(disk_call::list, ".", io_status::cannot_open); !may.ok()) {
    return {may, {}};
  }
  return calls_->names();
}

lock_attempt watched_calls::lock(file f, std::string_view name,
                                 const std::function<void()>& on_long_wait,
                                 signals_held_from_begin* hold) {
  // A refusal returns before `on_long_wait` or `hold` is used, so no hold begins here; `f`, taken
  // by value, ends with this call.
  if (io_status may = ask(disk_call::lock, name, io_status::cannot_open); !may.ok()) {
    return {may, std::nullopt};
  }
  return calls_->lock(std::move(f), name, on_long_wait, hold);
}

}  // namespace bank
