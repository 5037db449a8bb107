// Files that are not what they seem, in the place of "account.txt" or "admin.txt": a symbolic
// link (to a file elsewhere, to nothing, to /dev/zero), a FIFO, a device, a folder, a sparse file
// past the size limit. Each is a file that cannot be opened, to the store and to the program's
// screens: never followed, read, appended to or replaced, and nothing is created in its stead.
// And files the program creates are usable whatever the umask.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "e2e_driver.h"
#include "journal_support.h"
#include "platform/disk.h"
#include "reliability_support.h"
#include "screens.h"
#include "store/folder_store.h"
#include "store/journal_file.h"

namespace bank::testing {
namespace {

// Records that a link's target holds, so that a load through the link would show.
const std::string kRecords =
    saved_form({{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)}});

// Makes the thing at `path`; `elsewhere` is a folder other than the program's. Gives 0, or the
// error number of a call this system does not allow.
using maker = int (*)(const std::string& path, const std::string& elsewhere);

struct hostile_file {
  const char* name;
  maker make;
};

void PrintTo(const hostile_file& h, std::ostream* os) {
  *os << h.name;
}

int made(int result) {
  return result == 0 ? 0 : errno;
}

// A sparse file of `size` bytes that starts with a whole record.
int sparse_file(const std::string& path, long long size) {
  write_file(path, kRecords);
  return made(::truncate(path.c_str(), static_cast<off_t>(size)));
}

const hostile_file kHostileFiles[] = {
    {"LinkToAFileElsewhere",
     [](const std::string& path, const std::string& elsewhere) {
       write_file(elsewhere + "/target.txt", kRecords);
       return made(::symlink((elsewhere + "/target.txt").c_str(), path.c_str()));
     }},
    {"DanglingLink",
     [](const std::string& path, const std::string& elsewhere) {
       return made(::symlink((elsewhere + "/missing.txt").c_str(), path.c_str()));
     }},
    {"LinkToDevZero",
     [](const std::string& path, const std::string&) {
       return made(::symlink("/dev/zero", path.c_str()));
     }},
    {"Fifo", [](const std::string& path,
                const std::string&) { return made(::mkfifo(path.c_str(), 0666)); }},
    // The node of /dev/null, which reads as an empty file.
    {"Device",
     [](const std::string& path, const std::string&) {
       return made(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)));
     }},
    {"Folder",
     [](const std::string& path, const std::string&) { return made(::mkdir(path.c_str(), 0777)); }},
    {"SparseFileJustOverTheLimit",
     [](const std::string& path, const std::string&) {
       return sparse_file(path, kLargestFile + 1);
     }},
    {"SparseFileOf100GB",
     [](const std::string& path, const std::string&) { return sparse_file(path, 100LL << 30); }},
};

// What a folder holds, entry by entry: the name, the type and size, and the bytes of a small
// regular file or the target of a link. Nothing is opened but small regular files.
std::vector<std::string> snapshot(const std::string& dir) {
  std::vector<std::string> entries;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return {"unreadable folder"};
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // The lock file that any change makes is the one new thing the folder may hold.
    if (name == "." || name == ".." || name == "account.txt.lock") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::string entry =
        name + " mode " + std::to_string(st.st_mode) + " size " + std::to_string(st.st_size);
    if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) entry += " bytes " + read_file(path);
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      if (n > 0) entry += " to " + std::string(target, static_cast<size_t>(n));
    }
    entries.push_back(entry);
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The program's folder and another one, with the thing made in the first under the given names.
struct hostile_folders {
  sandbox box;
  sandbox elsewhere;
  std::vector<std::string> before;
  std::vector<std::string> elsewhere_before;

  // False (the test is skipped) when this system does not let the thing be made.
  bool make(const hostile_file& h, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      int error = h.make(box.path(name), elsewhere.dir());
      if (error == EPERM) return false;
      EXPECT_EQ(error, 0) << name;
    }
    before = snapshot(box.dir());
    elsewhere_before = snapshot(elsewhere.dir());
    return true;
  }

  void expect_unchanged() const {
    EXPECT_EQ(snapshot(box.dir()), before);
    EXPECT_EQ(snapshot(elsewhere.dir()), elsewhere_before);
  }
};

class HostileFile : public ::testing::TestWithParam<hostile_file> {};

TEST_P(HostileFile, TheStoreNeverReadsWritesOrReplacesIt) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  hostile_folders f;
  if (!f.make(GetParam(), {kAccountFile, kAdminFile})) GTEST_SKIP() << "cannot be made here";
  folder_store accounts(open_disk(f.box.dir()).d);

  load_result loaded = accounts.load();
  EXPECT_EQ(loaded.status.what, io_status::cannot_open);
  EXPECT_EQ(accounts.accounts().size(), 0);
  EXPECT_EQ(accounts.room_for_opening(), opening_room::cannot_open);
  account_table table;
  table.push_back(stored_record("1002", "Li", "ID1002", money::yuan(5)));
  EXPECT_EQ(accounts.save(table).what, io_status::cannot_open);

  EXPECT_EQ(accounts.load_credential().state, credential::unreadable);
  signals_held_from_begin held;
  EXPECT_EQ(accounts.save_credential("pw", {held, {}, {}}).what, credential_saved::not_written);

  f.expect_unchanged();
}

// Runs the program in `box` on `input`: it ends well, soon (a hang shows as a time-out), having
// shown `screen`.
void expect_run(const sandbox& box, std::string_view input, const std::string& screen) {
  run_options options;
  options.timeout_seconds = 20;
  run_result r = run_bank(box, input, options);
  EXPECT_FALSE(r.timed_out) << "hangs";
  EXPECT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, screen);
}

TEST_P(HostileFile, AsTheAccountFileTheProgramCannotOpenIt) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  hostile_folders f;
  f.box.write_file(kAdminFile, admin_file_for("pw"));
  if (!f.make(GetParam(), {kAccountFile})) GTEST_SKIP() << "cannot be made here";
  // The listing, then an opening.
  expect_run(f.box, "2\npw\n5\n1\n0\n0\n",
             kStart + kClear + kAskAdmin + kManageEntry + listing(kLoadFailed, "") + kManageMenu +
                 kCannotOpen + kManageMenu + kMainAgain + kReset);
  f.expect_unchanged();
}

TEST_P(HostileFile, AsTheAdministratorsFileTheProgramCannotReadIt) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  hostile_folders f;
  if (!f.make(GetParam(), {kAdminFile})) GTEST_SKIP() << "cannot be made here";
  expect_run(
      f.box, "2\n0\n",
      kStart + kClear + "\t管理员密码文件无法读取，不能进入管理员功能。\n" + kMainAgain + kReset);
  f.expect_unchanged();
}

TEST_P(HostileFile, AsTheLockFileEveryChangeFailsAndSaysSo) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  hostile_folders f;
  f.box.write_file(kAccountFile, kRecords);
  if (!f.make(GetParam(), {"account.txt.lock"})) GTEST_SKIP() << "cannot be made here";
  struct stat st;
  ASSERT_EQ(::lstat(f.box.path("account.txt.lock").c_str(), &st), 0);
  if (S_ISREG(st.st_mode)) GTEST_SKIP() << "a regular file, however large, is a lock file";
  run_result r = run_bank(f.box, "1\n1\n1001 123456\n5\n2\n0\n0\n");
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_NE(r.out.find(kCannotSave + kNotSaved), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("存款成功"), std::string::npos);
  EXPECT_EQ(f.box.read_file(kAccountFile), kRecords);
  EXPECT_EQ(f.box.entries(), std::vector<std::string>{kAccountFile});
  EXPECT_EQ(snapshot(f.elsewhere.dir()), f.elsewhere_before);
}

// In the journal's place every change fails and says so, and the commands cannot read it; the
// account file stays as it was. Only a regular file is a journal, of any size, since it is read
// as a stream: the sparse file just past 64 MiB is read, its lines that are no entries found by
// the check, and its zeros that end no line, as a crash in mid-append can leave, cut off by the
// change, which goes through. One whose end is longer than any commit writes (the 100 GB one) is
// refused unread.
TEST_P(HostileFile, AsTheJournalEveryChangeFailsAndSaysSo) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  hostile_folders f;
  f.box.write_file(kAccountFile, kRecords);
  if (!f.make(GetParam(), {kJournalFile})) GTEST_SKIP() << "cannot be made here";
  struct stat st;
  ASSERT_EQ(::lstat(f.box.path(kJournalFile).c_str(), &st), 0);
  const bool a_journal = S_ISREG(st.st_mode) && st.st_size < kLongestTail;
  run_options options;
  options.timeout_seconds = 20;
  run_result r = run_bank(f.box, "1\n1\n1001 123456\n5\n2\n0\n0\n", options);
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_EQ(snapshot(f.elsewhere.dir()), f.elsewhere_before);
  if (a_journal) {
    EXPECT_NE(r.out.find("存款成功"), std::string::npos) << r.out;
    run_result check = run_command(f.box, {"check"});
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_NE(check.out.find("交易日志第1条记录已被改动。"), std::string::npos) << check.out;
    return;
  }
  EXPECT_NE(r.out.find(kCannotSave + kNotSaved), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("存款成功"), std::string::npos);
  f.expect_unchanged();
  for (std::vector<std::string> command :
       {std::vector<std::string>{"check"}, {"statement", "1001"}, {"rebuild"}}) {
    run_result c = run_command(f.box, command);
    EXPECT_TRUE(c.exited && c.status == 2) << command[0] << ": " << c.out << c.err;
    EXPECT_EQ(c.err, "交易日志无法读取。\n") << command[0];
  }
  f.expect_unchanged();
}

// In the account file's place, with a journal beside it, a rebuild (forced or not) refuses it and
// changes nothing: it writes nothing in its stead, nor follows it.
TEST_P(HostileFile, AsTheAccountFileARebuildRefusesIt) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  hostile_folders f;
  f.box.write_file(kAccountFile, kRecords);
  start_journal(f.box);
  ASSERT_TRUE(std::filesystem::remove(f.box.path(kAccountFile)));
  if (!f.make(GetParam(), {kAccountFile})) GTEST_SKIP() << "cannot be made here";
  for (std::vector<std::string> command :
       {std::vector<std::string>{"rebuild"}, {"rebuild", "--force"}}) {
    run_options options;
    options.args = command;
    options.timeout_seconds = 20;
    run_result r = run_bank(f.box, "", options);
    EXPECT_TRUE(r.exited && r.status == 2) << r.out << r.err;
    EXPECT_EQ(r.err, "账户文件无法打开，未重建账户文件。\n");
    f.expect_unchanged();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, ::testing::ValuesIn(kHostileFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit refuses only what is past it.
TEST(FileSizeLimit, AFileOfExactlyTheLimitIsRead) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  sandbox box;
  ASSERT_EQ(sparse_file(box.path(kAccountFile), kLargestFile), 0);
  file_content content = open_disk(box.dir()).d->read(kAccountFile);
  ASSERT_TRUE(content.status.ok());
  EXPECT_EQ(content.bytes.size(), static_cast<size_t>(kLargestFile));
  EXPECT_TRUE(content.bytes.starts_with(kRecords));
}

// Under a umask that takes the owner's own bits away, the files the program makes are still
// 0600: the account file made by an opening, rewritten by a deposit, the administrator's and
// the journal.
TEST(Umask, FilesTheProgramMakesAre0600AndStayUsable) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  for (unsigned mask : {0277u, 0777u}) {
    SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << mask);
    sandbox box;
    run_options options;
    options.umask = mask;
    // Root may write any file, whatever its mode: the modes matter to another user.
    if (geteuid() == 0) options.run_as = kNobody;
    run_result r = run_bank(box,
                            "2\npw\npw\n1\n1001\nZhang\nID1001\n123456\n10\n0\n"
                            "1\n1\n1001 123456\n5\n2\n0\n0\n",
                            options);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* done : {"管理员密码设置成功！", "添加成功", "存款成功"}) {
      EXPECT_NE(r.out.find(done), std::string::npos) << done;
    }
    EXPECT_EQ(r.out.find("失败"), std::string::npos);
    for (const char* name : {kAccountFile, kAdminFile, kJournalFile}) {
      struct stat st;
      ASSERT_EQ(::stat(box.path(name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
    program_view view = load_view(box);
    ASSERT_EQ(view.records.size(), 1u);
    EXPECT_EQ(view.records[0].balance, money::yuan(15));
    EXPECT_EQ(box.entries(), (std::vector<std::string>{kAccountFile, kAdminFile}));
  }
}

// The file a rebuild writes is 0600 under a umask of 022, whether it replaces none, an emptied
// file of mode 0644, or (forced) a hand-edited one of that mode, which is kept beside it, 0600
// too; run as root in another user's folder, they are that user's.
TEST(Umask, ARebuiltFileIsTheOwnersAloneWhateverTheUmaskAndTheOldMode) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: FIFOs, devices, symbolic links and modes made by the test (the Windows unit "
      "tests have their own)");
  enum kind { missing, emptied, hand_edited };
  for (kind k : {missing, emptied, hand_edited}) {
    SCOPED_TRACE(k == missing ? "missing" : k == emptied ? "emptied" : "hand-edited");
    sandbox box;
    box.write_file(kAccountFile, kRecords);
    start_journal(box);
    const bool as_root = geteuid() == 0;
    if (as_root) {
      ASSERT_EQ(chown(box.dir().c_str(), kNobody, kNobody), 0);
    }
    if (k == missing) {
      ASSERT_TRUE(std::filesystem::remove(box.path(kAccountFile)));
    } else {
      box.write_file(
          kAccountFile,
          k == emptied ? "" : kRecords + "\n1002 Li ID1002 " + kSharedVerifier + " 5.000000\n");
      ASSERT_EQ(chmod(box.path(kAccountFile).c_str(), 0644), 0);
    }
    run_options options;
    options.umask = 022;
    options.args = {"rebuild"};
    if (k == hand_edited) options.args.push_back("--force");
    run_result r = run_bank(box, "", options);
    ASSERT_TRUE(r.exited && r.status == 0) << r.out << r.err;
    std::vector<const char*> written = {kAccountFile};
    if (k == hand_edited) written.push_back("account.txt.before-rebuild");
    for (const char* name : written) {
      struct stat st;
      ASSERT_EQ(::stat(box.path(name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
      // A file made anew is the folder owner's; one replaced keeps its owner.
      const bool made = k == missing || std::string_view(name) != kAccountFile;
      if (as_root && made) {
        EXPECT_EQ(st.st_uid, kNobody) << name;
      }
    }
    EXPECT_EQ(load_view(box).records.size(), 1u);
    EXPECT_TRUE(journal_agrees(box));
  }
}

// A legal file of 40 MB, its kept rest full of whitespace (each byte of it escaped as three in
// the journal), with no journal: the first change gets it its journal, and the check agrees.
TEST(FileSizeLimit, A40MBFileWithNoJournalGetsItsFirstJournal) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("a file of 40 MB, the same store code on both: natively only");
  sandbox box;
  std::string file = kRecords + "\n1009 only three\n";
  const std::string filler = "a b c d\n";
  while (file.size() < 40'000'000) file += filler;
  box.write_file(kAccountFile, file);
  run_options options;
  options.timeout_seconds = 300;
  run_result r = run_bank(box, "1\n1\n1001 123456\n5\n2\n0\n0\n", options);
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_NE(r.out.find("存款成功"), std::string::npos) << r.out.substr(r.out.size() - 500);
  // Half the kept rest's bytes are whitespace, each written as three.
  EXPECT_GT(std::filesystem::file_size(box.path(kJournalFile)), 2 * 39'000'000u);
  run_options check;
  check.args = {"check"};
  check.timeout_seconds = 300;
  EXPECT_TRUE(agrees(run_bank(box, "", check)));
}

// An opening into a file near the size limit is refused by its size check before anything is
// journaled.
TEST(FileSizeLimit, AnOpeningThatWouldPassTheLimitJournalsNothing) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "a file near the 64 MiB limit, the same store code on both: natively only");
  sandbox box;
  std::string file = kRecords;
  file += std::string(static_cast<std::size_t>(kLargestFile) - file.size() - 20, ' ');
  box.write_file(kAccountFile, file);
  box.write_file(kAdminFile, admin_file());
  start_journal(box);
  const std::optional<std::string> journal = box.read_file(kJournalFile);
  run_result r =
      run_bank(box, std::string("2\n") + kAdminPassword + "\n1\n1003\n赵六\nID3\n777\n20\n0\n0\n");
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_NE(r.out.find(kWriteFailed + kNotSaved), std::string::npos);
  EXPECT_EQ(r.out.find("添加成功"), std::string::npos);
  EXPECT_EQ(box.read_file(kJournalFile), journal);
  EXPECT_EQ(std::filesystem::file_size(box.path(kAccountFile)), file.size());
}

// A journal that may only be appended to (chattr +a), with a torn last line: the next change
// cannot cut it, so it closes it off with an entry that names it, and goes through; the check
// does not report a torn line so closed.
TEST(AppendOnlyJournal, ATornTailIsClosedOffByTheNextEntry) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: chattr");
  if (geteuid() != 0) GTEST_SKIP() << "chattr +a needs root";
  sandbox box;
  box.write_file(kAccountFile, kRecords);
  start_journal(box);
  const std::string whole = box.read_file(kJournalFile).value();
  box.write_file(kJournalFile, whole + "2 2026-12-25T13:12:33+08:00 deposit 0 10");
  const std::string chattr = "chattr";
  if (std::system((chattr + " +a '" + box.path(kJournalFile) + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system keeps no append-only attribute";
  }
  // Taken off whatever happens, or the sandbox could not be removed.
  struct append_only_off {
    std::string path;
    ~append_only_off() { std::system(("chattr -a '" + path + "'").c_str()); }
  } off{box.path(kJournalFile)};
  run_result r = run_bank(box, "1\n1\n1001 123456\n5\n2\n0\n0\n");
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_NE(r.out.find("存款成功"), std::string::npos) << r.out;
  const std::string after = box.read_file(kJournalFile).value();
  EXPECT_TRUE(after.starts_with(whole + "2 2026-12-25T13:12:33+08:00 deposit 0 10\n3 ")) << after;
  EXPECT_NE(after.find(" torn 2 "), std::string::npos) << after;
  EXPECT_TRUE(journal_agrees(box));
  run_result statement = run_command(box, {"statement", "1001"});
  EXPECT_EQ(statement.status, 0) << statement.err;
  EXPECT_NE(statement.out.find("+5.00  105.00"), std::string::npos) << statement.out;
}

}  // namespace
}  // namespace bank::testing
