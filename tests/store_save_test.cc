// Saving and appending when things go wrong, and the records a load keeps without loading them:
// a write that fails midway (file size limit), a read-only file refused to an unprivileged user,
// the permission bits of the files the store makes, more than 200 records and a malformed record,
// each surviving a save byte for byte.
#include <fcntl.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/resource.h>
#include <sys/time.h>
#endif

#include <cerrno>
#include <csignal>

#include "store_support.h"

namespace bank::testing {
namespace {

std::string saved_line(const std::string& number, const std::string& balance = "1.000000") {
  return "\n" + number + " name id " + kVerifier123456 + " " + balance + "\n";
}

std::string appended(const std::string& number) {
  return "\t" + number + "\n\tname\n\tid\n\t" + kVerifier123456 + "\n\t1.000000\n";
}

bank::account_table loaded_from(const std::string& content) {
  write_file("account.txt", content);
  bank::account_table table;
  load_accounts(table);
  return table;
}

#ifndef _WIN32
TEST_F(StoreTest, SaveThatFailsToWriteLeavesTheOldFileWhole) {
  const std::string before = saved_line("1001") + saved_line("1002");
  bank::account_table table = loaded_from(before);
  table[0].balance = bank::money::yuan(2);
  int code = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    bank::io_status saved = save_accounts(table);
    return (saved.ok() ? 1 : 0) | (saved.what == bank::io_status::write_failed ? 0 : 2) |
           (saved.sys_error == EFBIG ? 0 : 4);
  });
  EXPECT_EQ(code, 0) << "1: save reported success; 2: not a write failure; 4: not EFBIG";
  EXPECT_EQ(read_file("account.txt"), before);
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
}

TEST_F(StoreTest, AppendThatFailsMidwayLeavesTheFileAtItsOldLength) {
  const std::string before = saved_line("1001");
  write_file("account.txt", before);
  int code = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    // Room for the first few bytes of the record only.
    rlim_t size = before.size() + 10;
    rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    std::optional<bank::file> f = open_account_file_for_append().f;
    if (!f) return 11;
    bank::account r = record("1002", "name", "id", bank::money::yuan(1));
    return append_account(*f, r).ok() ? 1 : 0;
  });
  EXPECT_EQ(code, 0) << "1: append reported success";
  EXPECT_EQ(read_file("account.txt"), before);
}

TEST_F(StoreTest, SaveOfAReadOnlyFileChangesNothing) {
  const std::string before = saved_line("1001");
  bank::account_table table = loaded_from(before);
  ASSERT_EQ(::chmod("account.txt", 0444), 0);
  int code = in_child([&] {
    // Root may write any file, so the refusal is shown as nobody, who owns the folder: a rename
    // alone would get round the read-only bit there.
    if (::geteuid() == 0) {
      if (::chown(".", kNobody, kNobody) != 0 || ::chown("account.txt", kNobody, kNobody) != 0 ||
          !bank::testing::become_user(kNobody)) {
        return 10;
      }
    }
    bank::io_status saved = save_accounts(table);
    return (saved.ok() ? 1 : 0) | (saved.what == bank::io_status::cannot_open ? 0 : 2);
  });
  EXPECT_EQ(code, 0) << "1: save reported success; 2: not an open failure";
  EXPECT_EQ(read_file("account.txt"), before);
  EXPECT_EQ(mode_of("account.txt"), 0444u);
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
}

TEST_F(StoreTest, SaveKeepsTheOwnerOrLeavesAnotherUsersFileAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  const std::string before = saved_line("1001");
  bank::account_table table = loaded_from(before);
  table[0].balance = bank::money::yuan(2);
  const auto owner = [] {
    struct stat st {};
    ::stat("account.txt", &st);
    return std::pair<uid_t, gid_t>(st.st_uid, st.st_gid);
  };

  // Root's file, which nobody may write in place but may not take over by a rename.
  ASSERT_EQ(::chmod("account.txt", 0666), 0);
  int code = in_child([&] {
    if (!bank::testing::become_user(kNobody)) return 10;
    bank::io_status saved = save_accounts(table);
    return (saved.ok() ? 1 : 0) | (saved.what == bank::io_status::cannot_open ? 0 : 2);
  });
  EXPECT_EQ(code, 0) << "1: save reported success; 2: not an open failure";
  EXPECT_EQ(read_file("account.txt"), before);
  EXPECT_EQ(owner(), (std::pair<uid_t, gid_t>(0, 0)));
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});

  // Root gives the new file to the old one's owner and group, with the old mode.
  ASSERT_EQ(::chown("account.txt", kNobody, kNobody), 0);
  ASSERT_EQ(::chmod("account.txt", 0640), 0);
  ASSERT_TRUE(save_accounts(table).ok());
  EXPECT_EQ(read_file("account.txt"), saved_line("1001", "2.000000"));
  EXPECT_EQ(owner(), (std::pair<uid_t, gid_t>(kNobody, kNobody)));
  EXPECT_EQ(mode_of("account.txt"), 0640u);
}

TEST_F(StoreTest, CreatedFilesAre0600WhateverTheUmaskAndSaveKeepsTheMode) {
  for (mode_t mask : {022, 0277, 0777}) {
    SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << mask);
    mode_t old_mask = ::umask(mask);
    bank::account_table table;
    std::filesystem::remove("account.txt");
    ASSERT_TRUE(open_account_file_for_append().f);
    EXPECT_EQ(mode_of("account.txt"), 0600u);

    std::filesystem::remove("account.txt");
    ASSERT_TRUE(save_accounts(table).ok());
    EXPECT_EQ(mode_of("account.txt"), 0600u);

    ASSERT_EQ(::chmod("account.txt", 0640), 0);
    ASSERT_TRUE(save_accounts(table).ok());
    EXPECT_EQ(mode_of("account.txt"), 0640u);
    ::umask(old_mask);
  }
}

// A commit reads the file just before it replaces it; a read that set the access time would cost
// one more write to the disk. Another user's file, whose access time only its owner may leave
// alone, is read all the same.
TEST_F(StoreTest, ReadsLeaveTheAccessTimeAndReadAnotherUsersFile) {
  const std::string before = saved_line("1001");
  write_file("account.txt", before);
  // An access time older than the file's last change, which a read would otherwise move on;
  // the modification time is given back as it was, to the microsecond.
  constexpr time_t kOldAccess = 1'000'000'000;
  struct stat written {};
  ASSERT_EQ(::stat("account.txt", &written), 0);
  const timeval access_then_modification[2] = {
      {kOldAccess, 0}, {written.st_mtim.tv_sec, written.st_mtim.tv_nsec / 1000}};
  ASSERT_EQ(::utimes("account.txt", access_then_modification), 0);
  const auto access_time = [] {
    struct stat st {};
    ::stat("account.txt", &st);
    return st.st_atim.tv_sec;
  };
  bank::account_table table;
  EXPECT_EQ(load(table), 1);
  EXPECT_EQ(read_whole("account.txt").bytes, before);
  EXPECT_EQ(access_time(), kOldAccess);

  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  ASSERT_EQ(::chmod("account.txt", 0644), 0);
  int code = in_child([&] {
    if (!bank::testing::become_user(kNobody)) return 10;
    return read_whole("account.txt").bytes == before ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "1: another user's readable file was not read";
}

// A link with the fixed name of a new file under the lock is removed itself; what it names is
// never written.
TEST_F(StoreTest, ALinkInThePlaceOfTheNewFileIsNotFollowed) {
  write_file("account.txt", "old");
  write_file("elsewhere", "kept");
  ASSERT_EQ(::symlink("elsewhere", bank::locked_temp_name("account.txt").c_str()), 0);
  ASSERT_TRUE(replace_file("account.txt", "new", bank::temp_naming::locked).ok());
  EXPECT_EQ(read_file("account.txt"), "new");
  EXPECT_EQ(read_file("elsewhere"), "kept");
  EXPECT_EQ(listing(), (std::vector<std::string>{"account.txt", "elsewhere"}));
}
#else
TEST_F(StoreTest, SizeLimitsUsersAndModes) {
  GTEST_SKIP() << "POSIX only: a file-size limit, another user, modes and owners, the access "
                  "time and a symbolic link made by the test (the Windows file tests have theirs)";
}
#endif

TEST_F(StoreTest, RecordsPastTheCapacitySurviveASave) {
  std::string content;
  for (int i = 1; i <= bank::kCapacity; ++i) content += saved_line(std::to_string(10000 + i));
  // Opening accounts appends without loading; the file ends inside a record being typed.
  for (int i = 201; i <= 203; ++i) content += appended(std::to_string(10000 + i));
  content = in_platform_lines(content + "\t19999\n\tname\n");
  bank::account_table table = loaded_from(content);
  EXPECT_EQ(table.size(), bank::kCapacity);
  EXPECT_EQ(table[bank::kCapacity - 1].number.view(), "10200");

  {
    std::optional<bank::file> f = open_account_file_for_append().f;
    ASSERT_TRUE(f);
    std::optional<bank::record_census> census = count_records(*f);
    ASSERT_TRUE(census);
    EXPECT_EQ(census->readable, 203);
    EXPECT_TRUE(census->malformed);  // the record being typed
  }

  ASSERT_TRUE(save_accounts(table).ok());
  EXPECT_EQ(read_file("account.txt"), content);
}

TEST_F(StoreTest, MalformedRecordStopsTheLoadAndSurvivesASave) {
  const std::string v = kVerifier123456;
  const struct {
    const char* what;
    std::string record;
  } cases[] = {
      {"balance with a letter", saved_line("1003", "12a")},
      {"balance too large", saved_line("1003", "1e39")},
      // Beyond the range of money, which a 32-bit value may still hold: never rounded or cut.
      {"balance a millionth past the largest", saved_line("1003", "9223372036854.775808")},
      {"balance a millionth past the least", saved_line("1003", "-9223372036854.775809")},
      {"balance rounding past the largest", saved_line("1003", "9223372036854.7758075")},
      {"balance 3e38", saved_line("1003", "3e38")},
      {"balance a lone point", saved_line("1003", ".")},
      {"balance two points", saved_line("1003", "1.2.3")},
      {"balance exponent without digits", saved_line("1003", "1e")},
      {"balance two signs", saved_line("1003", "--5")},
      {"balance hexadecimal", saved_line("1003", "0x10")},
      {"balance inf", saved_line("1003", "inf")},
      {"balance nan", saved_line("1003", "nan")},
      {"password neither number nor verifier", "\n1003 name id abc 1.000000\n"},
      {"password another algorithm", "\n1003 name id $argon2i$v=19$x 1.000000\n"},
      {"password verifier too long",
       "\n1003 name id $argon2id$" + std::string(118, 'a') + " 1.000000\n"},
      {"number of 20 bytes", saved_line("12345678901234567890")},
      {"name of 20 bytes", "\n1003 " + std::string(20, 'n') + " id " + v + " 1.000000\n"},
      {"idcard of 20 bytes", "\n1003 name " + std::string(20, '9') + " " + v + " 1.000000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int good_before : {2, 0}) {
      std::string content;
      for (int i = 1; i <= good_before; ++i) content += saved_line("100" + std::to_string(i));
      content = in_platform_lines(content + c.record + saved_line("1004"));
      write_file("account.txt", content);
      bank::account_table table;
      bank::load_result loaded = load_accounts(table);
      EXPECT_EQ(table.size(), good_before);
      EXPECT_EQ(loaded.malformed_record, good_before + 1);
      ASSERT_TRUE(save_accounts(table).ok());
      EXPECT_EQ(read_file("account.txt"), content);
    }
  }
}

}  // namespace
}  // namespace bank::testing
