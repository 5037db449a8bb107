// Faults of the file system under every changing operation: a file-size limit that the new file
// does not fit in, and, one at a time, a failure of each open, write, fsync and rename that the
// operation's save or append makes (injected with strace). The operation says it failed, never
// that it succeeded, and "account.txt" is byte for byte as it was, with no temporary file left.
// Once the new file has been renamed into place the change is made: a failure to flush the
// folder after that is reported as success, and the file then holds the change, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "changing_operations.h"
#include "e2e_driver.h"
#include "journal_support.h"
#include "reliability_support.h"

namespace bank::testing {
namespace {

const std::string& original_file() {
  static const std::string content =
      saved_form({{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)},
                  {"1002", "Li", "ID1002", kSharedVerifier, money::yuan(50)},
                  {"1003", "Wang", "ID1003", kSharedVerifier, money::yuan(20)}});
  return content;
}

// The folder as earlier changes left it: the account file, the administrator's, and a journal
// that says the file.
void prepare(const sandbox& box) {
  box.write_file(kAccountFile, original_file());
  box.write_file("admin.txt", admin_file());
  start_journal(box);
}

bool says_failed(const std::string& out) {
  for (const char* line :
       {"文件打开失败。", "文件写入失败。", "\t账户文件保存失败，本次操作未生效。", "用户不存在"}) {
    if (out.find(line) != std::string::npos) return true;
  }
  return false;
}

// The journal says the file as it stands, and the account's statement shows the change exactly
// when it was made.
void expect_journaled(const sandbox& box, const changing_operation& op, bool made) {
  EXPECT_TRUE(journal_agrees(box));
  run_result statement = run_command(box, {"statement", op.number});
  EXPECT_EQ(statement.out.find(std::string("  ") + op.kind + "  ") != std::string::npos, made)
      << statement.out;
}

// The run failed its change as it should: said so, said nothing of success, left the file.
void expect_refused(const sandbox& box, const run_result& r, const changing_operation& op) {
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_TRUE(says_failed(r.out)) << r.out;
  EXPECT_EQ(r.out.find(op.done), std::string::npos) << "reported as done";
  EXPECT_EQ(box.read_file(kAccountFile), original_file());
  size_t leftovers = 0;
  EXPECT_TRUE(only_program_files(box, &leftovers));
  EXPECT_EQ(leftovers, 0u);
  expect_journaled(box, op, false);
}

class FileFault : public ::testing::TestWithParam<changing_operation> {};

TEST_P(FileFault, AFileSizeLimitFailsTheChange) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: faults injected with strace, kills and a file-size limit");
  // Below even one record; and, for an append, a few bytes past the file's end, so that the
  // record is cut short by the limit.
  std::vector<long> limits = {64};
  if (std::string(GetParam().name) == "Opening") {
    limits.push_back(static_cast<long>(original_file().size()) + 10);
  }
  for (long limit : limits) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    sandbox box;
    prepare(box);
    run_options options;
    options.file_size_limit = limit;
    run_result r = run_bank(box, GetParam().input, options);
    expect_refused(box, r, GetParam());
  }
}

// One line of an strace log: the call's name and a signature of its target that does not
// depend on the folder, the descriptor number or a temporary file's random suffix.
struct traced_call {
  std::string name;
  std::string signature;
  std::string result;
  bool injected = false;  // failed by strace
  bool killed = false;    // never returned
};

std::vector<traced_call> read_trace(const std::string& path, const std::string& folder) {
  std::vector<traced_call> calls;
  std::ifstream in(path);
  std::string line;
  static const std::regex call(R"(^\d+ +([a-z0-9_]+)\((.*)\) += (.*)$)");
  static const std::regex temp(R"(account\.txt\.tmp\.[A-Za-z0-9]{6})");
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, call)) continue;
    traced_call c;
    c.name = m[1];
    c.result = m[3];
    std::string args = m[2];
    for (size_t at; (at = args.find(folder)) != std::string::npos;) {
      args.replace(at, folder.size(), "<folder>");
    }
    args = std::regex_replace(args, temp, "account.txt.tmp.*");
    // A write's bytes hold verifiers, which differ from run to run: only its descriptor counts.
    if (c.name == "write") args = args.substr(0, args.find(", "));
    c.signature = c.name + "(" + args + ")";
    c.injected = line.find("(INJECTED)") != std::string::npos;
    c.killed = c.result == "?";
    calls.push_back(c);
  }
  return calls;
}

// The account file, its new file and the journal, whose entry is written ahead of the file.
bool on_account_file(const traced_call& c) {
  return c.signature.find("account.txt") != std::string::npos ||
         c.signature.find("account.journal") != std::string::npos;
}

const char* error_for(const std::string& name, const std::string& signature) {
  // A lock file that may not be written is still used, read only: one that cannot be opened at
  // all fails the change.
  if (name == "openat" && signature.find("account.txt.lock") != std::string::npos) return "EIO";
  if (name == "openat") return "EACCES";
  if (name == "write") return "ENOSPC";
  return "EIO";
}

// A call of the save or the append, by its place among the calls of its name.
struct target {
  std::string name;
  int index;  // from 1
  std::string signature;
  bool after_rename;  // the change is in place: renamed (a save), or appended and flushed
  bool committed;     // the change is in the file: renamed into place, or appended
};

const std::vector<std::string> kStrace = {"strace", "-f", "-y", "-qq", "-e", "signal=none"};

run_options traced_options() {
  run_options options;
  options.env = {"ASAN_OPTIONS=detect_leaks=0"};  // LeakSanitizer cannot run under ptrace
  options.wrapper = kStrace;
  return options;
}

// A traced run of the operation without faults; the calls of its save or append, and what it
// left in the file.
struct clean_run {
  bool traced = false;  // false when strace cannot trace here
  std::string why;
  std::vector<target> targets;
  std::vector<account> records;
};

clean_run trace_clean(const changing_operation& op, const sandbox& logs) {
  clean_run clean;
  sandbox box;
  prepare(box);
  run_options options = traced_options();
  options.wrapper.insert(options.wrapper.end(),
                         {"-o", logs.path("clean"), "-e",
                          "trace=openat,write,fsync,fdatasync,rename,renameat,renameat2"});
  run_result r = run_bank(box, op.input, options);
  if (r.exited && r.status != 0 && r.err.find("ptrace") != std::string::npos) {
    clean.why = r.err;
    return clean;
  }
  clean.traced = true;
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_NE(r.out.find(op.done), std::string::npos);
  clean.records = load_view(box).records;

  std::map<std::string, int> seen;
  bool renamed = false;
  bool committed = false;
  bool appended = false;  // an append's record flushed: what follows is its confirmation
  for (const traced_call& c : read_trace(logs.path("clean"), box.dir())) {
    int index = ++seen[c.name];
    bool save_call = false;
    if (c.name == "openat") {
      // Opening the file to write it, its temporary file, or the folder to flush the rename;
      // not the loads, which only read.
      save_call = (on_account_file(c) && c.signature.find("O_RDONLY") == std::string::npos) ||
                  (renamed && c.signature.find("O_DIRECTORY") != std::string::npos);
    } else if (c.name == "write" || c.name.starts_with("rename")) {
      save_call = on_account_file(c);
    } else {
      save_call = on_account_file(c) || renamed;  // fsync of the file or of the folder
    }
    if (save_call) {
      clean.targets.push_back({c.name, index, c.signature, renamed || appended, committed});
    }
    if (c.name == "fsync" && committed && c.signature.find("/account.txt>") != std::string::npos) {
      appended = true;
    }
    if (c.name.starts_with("rename") && on_account_file(c)) renamed = committed = true;
    if (c.name == "write" && c.signature.find("/account.txt>") != std::string::npos) {
      committed = true;  // an append
    }
  }
  EXPECT_GE(clean.targets.size(), 3u) << "found too few calls of the save or append";
  return clean;
}

// Runs the operation under strace with one injection; checks that it hit the call meant.
run_result run_injected(const changing_operation& op, const sandbox& box, const sandbox& logs,
                        const target& t, const std::string& injection) {
  run_options options = traced_options();
  std::string log = logs.path(t.name + std::to_string(t.index));
  std::string inject = t.name + ":" + injection + ":when=" + std::to_string(t.index);
  options.wrapper.insert(options.wrapper.end(),
                         {"-o", log, "-e", "trace=" + t.name, "-e", "inject=" + inject});
  run_result r = run_bank(box, op.input, options);
  std::vector<traced_call> calls = read_trace(log, box.dir());
  EXPECT_GE(calls.size(), static_cast<size_t>(t.index));
  if (calls.size() >= static_cast<size_t>(t.index)) {
    const traced_call& hit = calls[t.index - 1];
    EXPECT_EQ(hit.signature, t.signature) << "the injection hit another call";
    // A failed call is logged with its result; a killed one never returns.
    EXPECT_TRUE(hit.injected || hit.killed);
  }
  return r;
}

TEST_P(FileFault, EachFailingCallOfTheSaveOrAppendFailsTheChange) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: faults injected with strace, kills and a file-size limit");
  const changing_operation& op = GetParam();
  sandbox logs;  // the logs lie outside the program's folder
  clean_run clean = trace_clean(op, logs);
  if (!clean.traced) GTEST_SKIP() << "strace cannot trace here: " << clean.why;
  for (const target& t : clean.targets) {
    std::cout << "[ fault    ] " << t.name << " #" << t.index << ": " << t.signature
              << (t.after_rename ? " (after the rename)" : "") << "\n";
  }

  for (const target& t : clean.targets) {
    SCOPED_TRACE(t.name + " #" + std::to_string(t.index) + " fails: " + t.signature);
    sandbox box;
    prepare(box);
    run_result r =
        run_injected(op, box, logs, t, std::string("error=") + error_for(t.name, t.signature));
    if (!t.after_rename) {
      expect_refused(box, r, op);
    } else {
      EXPECT_TRUE(r.exited && r.status == 0) << r.err;
      EXPECT_NE(r.out.find(op.done), std::string::npos);
      EXPECT_FALSE(says_failed(r.out));
      EXPECT_NE(box.read_file(kAccountFile), original_file());
      EXPECT_TRUE(loads_whole(load_view(box)));
      expect_journaled(box, op, true);
    }
  }
}

// Verifiers made during a run differ from run to run; the rest of a record does not.
std::vector<account> without_new_verifiers(std::vector<account> records) {
  for (account& a : records) {
    if (a.verifier != kSharedVerifier) a.verifier.clear();
  }
  return records;
}

// SIGKILL on entry to each call of the save or append, so that the call never runs: a kill at
// the one moment that a random kill would rarely hit. The file is the old one, byte for byte,
// until the change is committed, and the new one, whole, from then on.
TEST_P(FileFault, AKillBeforeEachCallOfTheSaveOrAppendLeavesTheOldFileOrTheNew) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: faults injected with strace, kills and a file-size limit");
  const changing_operation& op = GetParam();
  sandbox logs;
  clean_run clean = trace_clean(op, logs);
  if (!clean.traced) GTEST_SKIP() << "strace cannot trace here: " << clean.why;
  for (const target& t : clean.targets) {
    SCOPED_TRACE("killed before " + t.name + " #" + std::to_string(t.index) + ": " + t.signature);
    sandbox box;
    prepare(box);
    run_result r = run_injected(op, box, logs, t, "signal=KILL");
    EXPECT_FALSE(r.exited) << "not killed";
    EXPECT_TRUE(only_program_files(box, nullptr));
    program_view view = load_view(box);
    EXPECT_TRUE(loads_whole(view));
    if (t.committed) {
      EXPECT_EQ(without_new_verifiers(view.records), without_new_verifiers(clean.records));
    } else {
      EXPECT_EQ(box.read_file(kAccountFile), original_file());
    }
    // At once, with no other run in between: a commit cut short is no fault.
    expect_journaled(box, op, t.committed);
  }
}

// A signal that would end the program, arriving in the middle of a commit (injected on entry to
// the save's first fsync), waits until the change is in the file and its result is on the
// screen: a person never retries a change that was made, and no temporary file is left.
TEST(CommitSignals, EndTheProgramOnlyAfterTheResultIsShown) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: faults injected with strace, kills and a file-size limit");
  for (const char* sig : {"INT", "QUIT", "TERM", "HUP"}) {
    SCOPED_TRACE(std::string("SIG") + sig);
    sandbox box;
    sandbox logs;
    prepare(box);
    run_options options = traced_options();
    options.wrapper.insert(options.wrapper.end(),
                           {"-o", logs.path("trace"), "-e", "trace=fsync", "-e",
                            std::string("inject=fsync:signal=") + sig + ":when=1"});
    run_result r = run_bank(box, "1\n1\n1001 123456\n10\n2\n0\n0\n", options);
    if (r.exited && r.err.find("ptrace") != std::string::npos) GTEST_SKIP() << r.err;
    EXPECT_FALSE(r.exited) << "the signal did not end the program";
    std::size_t done = r.out.find("存款成功，你目前的账户余额为：110.00");
    ASSERT_NE(done, std::string::npos) << r.out;
    // Ended right after the result, before the pause that follows it.
    EXPECT_EQ(r.out.find("请按任意键继续", done), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("\n\x1b[0m"));
    std::size_t leftovers = 0;
    EXPECT_TRUE(only_program_files(box, &leftovers));
    EXPECT_EQ(leftovers, 0u);
    program_view view = load_view(box);
    ASSERT_TRUE(loads_whole(view));
    EXPECT_EQ(view.records[0].balance, money::yuan(110));
  }
}

// Where a lock holds on one machine only (some network file systems give such locks), a copy on
// another machine may put its own new file under the fixed name while this one writes its own;
// this copy then fails its change rather than put the other's file in place, and leaves that
// file alone. The first fsync, of the new file, is held up while the other file is put there.
TEST(CommitUnderALockThatDoesNotHold, NeverPutsAnotherCopysNewFileInPlace) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: faults injected with strace, kills and a file-size limit");
  sandbox box;
  sandbox logs;
  prepare(box);
  run_options options = traced_options();
  options.wrapper.insert(options.wrapper.end(), {"-o", logs.path("trace"), "-e", "trace=fsync",
                                                 "-e", "inject=fsync:delay_enter=1500000:when=1"});
  const changing_operation& deposit = kChangingOperations[0];
  run_result r;
  std::thread copy([&] { r = run_bank(box, deposit.input, options); });
  const std::string temp = box.path("account.txt.tmp.locked");
  bool seen = false;
  for (int i = 0; i < 4000 && !seen; ++i) {
    seen = std::filesystem::exists(temp);
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (seen) {
    std::filesystem::remove(temp);
    box.write_file("account.txt.tmp.locked", "another copy's new file");
  }
  copy.join();
  if (r.exited && r.err.find("ptrace") != std::string::npos) GTEST_SKIP() << r.err;
  ASSERT_TRUE(seen) << "the new file was never seen: " << r.out;
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_TRUE(says_failed(r.out)) << r.out;
  EXPECT_EQ(r.out.find(deposit.done), std::string::npos) << "reported as done";
  EXPECT_EQ(box.read_file(kAccountFile), original_file());
  EXPECT_EQ(box.read_file("account.txt.tmp.locked"), "another copy's new file");
}

INSTANTIATE_TEST_SUITE_P(Operations, FileFault, ::testing::ValuesIn(kChangingOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bank::testing
