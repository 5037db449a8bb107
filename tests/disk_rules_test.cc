// The disk's rules (the durable replace, the two appends, the whole read, the lock) against a fault
// in each call of the file system they make, through the one seam of the disk's watch, on both
// systems: every call failed in turn leaves the file byte for byte as it was and nothing beside it,
// and the rule says it failed; only the folder's flush after the rename may fail, with the new file
// in place. The calls a rule makes are the same on every system, in the same order.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "test_support.h"

namespace bank::testing {
namespace {

const char* name_of(disk_call call) {
  switch (call) {
    case disk_call::open:
      return "open";
    case disk_call::read:
      return "read";
    case disk_call::write:
      return "write";
    case disk_call::sync:
      return "sync";
    case disk_call::rename:
      return "rename";
    case disk_call::look:
      return "look";
    case disk_call::protect:
      return "protect";
    case disk_call::cut:
      return "cut";
    case disk_call::remove:
      return "remove";
    case disk_call::list:
      return "list";
    case disk_call::lock:
      return "lock";
  }
  return "?";
}

// Every call, as "call name" with a new file's random part as "*"; the one at `fail` is failed
// with EIO.
class every_call : public disk_watch {
 public:
  explicit every_call(std::optional<std::size_t> fail = std::nullopt) : fail_(fail) {}

  int before(disk_call call, std::string_view name) override {
    std::string file(name);
    if (std::size_t at = file.find(".tmp.");
        at != std::string::npos && !file.ends_with(".locked")) {
      file = file.substr(0, at) + ".tmp.*";
    }
    seen.push_back(std::string(name_of(call)) + " " + file);
    return fail_ && *fail_ == seen.size() - 1 ? EIO : 0;
  }

  std::vector<std::string> seen;

 private:
  std::optional<std::size_t> fail_;
};

constexpr std::string_view kOld = "the old content\n";
// What a replace writes, and an append makes of the old content.
constexpr std::string_view kNew = "the old content\nand a new line\n";

// One rule on the file "f" of a fresh folder, which holds kOld (or nothing, `from_nothing`);
// the rule writes kNew. Gives whether the rule said it succeeded.
struct rule_case {
  const char* name;
  bool from_nothing;
  bool (*run)(disk& d);
  // The calls it makes, the same on every system.
  std::vector<std::string> calls;
};

bool replace_unique(disk& d) {
  return d.replace("f", kNew, temp_naming::unique).ok();
}
bool replace_locked(disk& d) {
  return d.replace("f", kNew, temp_naming::locked).ok();
}
bool replace_with_step_ahead(disk& d) {
  // The step ahead writes a second file, as the journal's entries are written before the rename.
  return d
      .replace("f", kNew, temp_naming::locked,
               [&] {
                 std::optional<file> g = d.open("g", open_purpose::log).f;
                 return g ? d.append_log(*g, "g", "ahead\n")
                          : io_status::failed(io_status::cannot_open, EIO);
               })
      .ok();
}
bool append_record(disk& d) {
  std::optional<file> f = d.open("f", open_purpose::append).f;
  return f && d.append(*f, "f", kNew.substr(kOld.size())).ok();
}
bool append_line(disk& d) {
  std::optional<file> f = d.open("f", open_purpose::existing_log).f;
  return f && d.append_log(*f, "f", kNew.substr(kOld.size())).ok();
}

const std::vector<std::string> kLockedReplace = {"look f",
                                                 "open f.tmp.locked",
                                                 "protect f.tmp.locked",
                                                 "write f.tmp.locked",
                                                 "sync f.tmp.locked",
                                                 "look f.tmp.locked",
                                                 "rename f.tmp.locked",
                                                 "sync ."};

std::vector<std::string> with_step_ahead() {
  std::vector<std::string> calls(kLockedReplace.begin(), kLockedReplace.end() - 2);
  for (const char* step : {"open g", "look g", "write g", "sync g"}) calls.push_back(step);
  calls.push_back("rename f.tmp.locked");
  calls.push_back("sync .");
  return calls;
}

const rule_case kRules[] = {
    {"ReplaceUnique",
     false,
     replace_unique,
     {"look f", "open f.tmp.*", "protect f.tmp.*", "write f.tmp.*", "sync f.tmp.*",
      "rename f.tmp.*", "sync ."}},
    {"ReplaceLocked", false, replace_locked, kLockedReplace},
    {"ReplaceMakingTheFile", true, replace_locked, kLockedReplace},
    {"ReplaceWithAStepAhead", false, replace_with_step_ahead, with_step_ahead()},
    {"Append", false, append_record, {"open f", "look f", "write f", "sync f"}},
    {"AppendLog", false, append_line, {"open f", "look f", "write f", "sync f"}},
};

void PrintTo(const rule_case& c, std::ostream* os) {
  *os << c.name;
}

class DiskRule : public ::testing::TestWithParam<rule_case> {};

TEST_P(DiskRule, MakesItsCallsInOrderAndEachFailedLeavesTheFileAsItWas) {
  const rule_case& rule = GetParam();
  {
    sandbox box;
    if (!rule.from_nothing) box.write_file("f", kOld);
    every_call clean;
    std::unique_ptr<disk> d = open_disk(box.dir(), &clean).d;
    ASSERT_TRUE(rule.run(*d));
    EXPECT_EQ(box.read_file("f"), kNew);
    EXPECT_EQ(clean.seen, rule.calls);
  }
  for (std::size_t i = 0; i < rule.calls.size(); ++i) {
    SCOPED_TRACE(rule.calls[i] + " (call " + std::to_string(i + 1) + ") fails");
    sandbox box;
    if (!rule.from_nothing) box.write_file("f", kOld);
    every_call failing(i);
    std::unique_ptr<disk> d = open_disk(box.dir(), &failing).d;
    const bool done = rule.run(*d);
    const std::vector<std::string> left = box.entries();
    // A folder's flush that fails after the rename leaves nothing to undo.
    if (rule.calls[i] == "sync .") {
      EXPECT_TRUE(done);
      EXPECT_EQ(box.read_file("f"), kNew);
      continue;
    }
    EXPECT_FALSE(done) << "a failed call reported as done";
    if (rule.from_nothing) {
      EXPECT_FALSE(box.exists("f"));
    } else {
      EXPECT_EQ(box.read_file("f"), kOld);
    }
    // Nothing beside the file: no new file, and the step ahead's own file only once it was made.
    // The new file under the fixed name stays when it could not be told whether it is still this
    // disk's (it may be another copy's): the next commit under the lock removes it.
    const bool unsure_whose = rule.calls[i] == "look f.tmp.locked";
    for (const std::string& name : left) {
      EXPECT_TRUE(name == "f" || name == "g" || (unsure_whose && name == "f.tmp.locked"))
          << name << " is left";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, DiskRule, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole read: its length, then its bytes; either failed is a file that cannot be read.
TEST(DiskRead, EachFailedCallIsAFileThatCannotBeRead) {
  const std::vector<std::string> calls = {"open f", "look f", "read f"};
  {
    sandbox box;
    box.write_file("f", kOld);
    every_call clean;
    file_content read = open_disk(box.dir(), &clean).d->read("f");
    EXPECT_EQ(read.bytes, kOld);
    EXPECT_EQ(clean.seen, calls);
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i] + " fails");
    sandbox box;
    box.write_file("f", kOld);
    every_call failing(i);
    file_content read = open_disk(box.dir(), &failing).d->read("f");
    EXPECT_EQ(read.status.what, io_status::cannot_open);
    EXPECT_EQ(read.status.sys_error, EIO);
    EXPECT_EQ(read.bytes, "");
  }
}

// The lock: the lock file opened by the rule of every file, then the wait for its lock; either
// failed is no lock.
TEST(DiskLock, EachFailedCallIsNoLock) {
  const std::vector<std::string> calls = {"open f.lock", "lock f.lock"};
  {
    sandbox box;
    every_call clean;
    lock_attempt got = open_disk(box.dir(), &clean).d->lock("f.lock", {});
    EXPECT_TRUE(got.lock && got.lock->held());
    EXPECT_EQ(clean.seen, calls);
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i] + " fails");
    sandbox box;
    every_call failing(i);
    lock_attempt got = open_disk(box.dir(), &failing).d->lock("f.lock", {});
    EXPECT_FALSE(got.lock);
    EXPECT_EQ(got.status.what, io_status::cannot_open);
  }
}

// A file that is not there says so by itself, whatever the system; one that cannot be opened for
// another reason does not.
TEST(DiskStatus, SaysWhenAFileIsNotThere) {
  sandbox box;
  std::unique_ptr<disk> d = open_disk(box.dir()).d;
  EXPECT_TRUE(d->read("missing").status.not_there());
  EXPECT_TRUE(d->open("missing", open_purpose::existing_log).status.not_there());
  box.write_file("f", kOld);
  EXPECT_TRUE(d->read("f").status.ok());
  EXPECT_FALSE(d->read("f").status.not_there());
  std::filesystem::create_directory(box.path("folder"));
  file_content folder = d->read("folder");
  EXPECT_EQ(folder.status.what, io_status::cannot_open);
  EXPECT_FALSE(folder.status.not_there());
}

}  // namespace
}  // namespace bank::testing
