// A system's calls with a test's watch around them: before each call the watch is asked, and
// the call is made only when it lets it go on; otherwise it fails with the error number the watch
// chose, as the system would have, without being made. Every call of platform/folder_calls.h can
// so be failed or held up, on every system, and every rule of the disk meets it there.
#pragma once

#include <memory>
#include <string_view>

#include "platform/disk.h"
#include "platform/folder_calls.h"

namespace bank {

class watched_calls final : public folder_calls {
 public:
  watched_calls(std::unique_ptr<folder_calls> calls, disk_watch& watch)
      : calls_(std::move(calls)), watch_(watch) {}

  opened_file open(std::string_view name, open_purpose purpose) override;
  opened_file create_new(std::string_view name) override;
  found_file look(std::string_view name) override;
  io_status protect(const file& made, std::string_view name, const found_file* old) override;
  io_status same_file(const file& f, std::string_view name) override;
  file_size size_of(const file& f, std::string_view name) override;
  read_count read_at(const file& f, std::string_view name, long long offset, char* into,
                     std::size_t size) override;
  io_status write(const file& f, std::string_view name, std::string_view bytes) override;
  io_status flush(const file& f, std::string_view name, flush_of what) override;
  io_status cut(const file& f, std::string_view name, long long size) override;
  io_status rename(std::string_view from, std::string_view to) override;
  io_status flush_folder() override;
  io_status remove(std::string_view name) override;
  folder_names names() override;
  lock_attempt lock(file f, std::string_view name, const std::function<void()>& on_long_wait,
                    signals_held_from_begin* hold) override;

 private:
  // Done when the watch lets the call go on; otherwise the failure it chose, of the kind `k`.
  io_status ask(disk_call call, std::string_view name, io_status::kind k) const;

  std::unique_ptr<folder_calls> calls_;
  disk_watch& watch_;
};

}  // namespace bank
