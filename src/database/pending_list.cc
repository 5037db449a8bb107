// The pending changes' file: read, and rewritten whole under its lock at each change.
#include "database/pending_list.h"

#include <cstdlib>
#include <sstream>

namespace bank {
namespace {

std::vector<pending_change> parse(const std::string& bytes) {
  std::vector<pending_change> found;
  std::istringstream lines(bytes);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    pending_change c;
    std::string amount;
    // A line cut short by a crash is left out: its change's fate stays with the journal.
    if (!(fields >> c.id >> c.kind >> c.number >> amount)) continue;
    if (c.number == "-") c.number.clear();
    c.amount = std::strtoll(amount.c_str(), nullptr, 10);
    found.push_back(std::move(c));
  }
  return found;
}

std::string text_of(const std::vector<pending_change>& changes) {
  std::string bytes;
  for (const pending_change& c : changes) {
    bytes += c.id + " " + c.kind + " " + (c.number.empty() ? "-" : c.number) + " " +
             std::to_string(c.amount) + "\n";
  }
  return bytes;
}

std::vector<pending_change> read_unlocked(disk& folder) {
  file_content content = folder.read(kPendingFile);
  return content.status.ok() ? parse(content.bytes) : std::vector<pending_change>{};
}

bool write_unlocked(disk& folder, const std::vector<pending_change>& changes) {
  if (changes.empty()) {
    folder.remove(kPendingFile);
    return true;
  }
  return folder.replace(kPendingFile, text_of(changes), temp_naming::locked).ok();
}

}  // namespace

// The file is only ever replaced or removed whole, so a reader sees it before or after a
// writer's change and needs no lock: a run with nothing pending leaves the folder as it found it.
std::vector<pending_change> read_pending(disk& folder) {
  return read_unlocked(folder);
}

bool add_pending(disk& folder, const pending_change& change) {
  lock_attempt held = folder.lock(kPendingLock, {});
  if (!held.lock) return false;
  std::vector<pending_change> changes = read_unlocked(folder);
  changes.push_back(change);
  return write_unlocked(folder, changes);
}

bool drop_pending(disk& folder, const std::string& id) {
  lock_attempt held = folder.lock(kPendingLock, {});
  if (!held.lock) return false;
  std::vector<pending_change> changes = read_unlocked(folder);
  std::erase_if(changes, [&](const pending_change& c) { return c.id == id; });
  return write_unlocked(folder, changes);
}

}  // namespace bank
