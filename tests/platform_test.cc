// The platform's files on every system the program is built for: a replacement while another
// copy has the file open, a folder in the place of a file, a file past the size limit, saves
// and appends held to that limit, a replace by pieces past it, and a lock that a second opener
// waits for; work spread over workers.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/file_lock.h"
#include "platform/spread_work.h"
#include "store/seal_pool.h"
#include "store_support.h"

namespace bank::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(StoreTest, ReplaceSucceedsWhileAnotherCopyReadsTheFile) {
  write_file("account.txt", "old");
  // Another copy in the middle of its load, which takes some milliseconds.
  std::optional<bank::file> other = here()->open("account.txt", bank::open_purpose::append).f;
  ASSERT_TRUE(other);
  std::thread load([&] {
    EXPECT_EQ(here()->read(*other, "account.txt").bytes, "old");
    std::this_thread::sleep_for(100ms);
    other.reset();
  });
  bank::io_status replaced = replace_file("account.txt", "new");
  load.join();
  ASSERT_TRUE(replaced.ok()) << replaced.sys_error;
  EXPECT_EQ(read_whole("account.txt").bytes, "new");
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
}

// Under the lock the new file has a fixed name; a file a killed copy left with that name is
// replaced, never written through, and nothing of it stays.
TEST_F(StoreTest, AReplacementUnderTheLockTakesThePlaceOfALeftover) {
  write_file("account.txt", "old");
  const std::string leftover = bank::locked_temp_name("account.txt");
  EXPECT_EQ(leftover, "account.txt.tmp.locked");
  write_file(leftover, "half a file of a killed copy");
  ASSERT_TRUE(replace_file("account.txt", "new", bank::temp_naming::locked).ok());
  EXPECT_EQ(read_file("account.txt"), "new");
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});

  ASSERT_TRUE(replace_file("account.txt", "newer", bank::temp_naming::locked).ok());
  EXPECT_EQ(read_file("account.txt"), "newer");
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
}

TEST_F(StoreTest, AFolderInThePlaceOfAFileIsRefused) {
  std::filesystem::create_directory("account.txt");
  EXPECT_EQ(read_whole("account.txt").status.what, bank::io_status::cannot_open);
  EXPECT_EQ(replace_file("account.txt", "new").what, bank::io_status::cannot_open);
  EXPECT_FALSE(here()->open("account.txt", bank::open_purpose::append).f);
  EXPECT_EQ(lock_exclusively("account.txt", {}).status.what, bank::io_status::cannot_open);
  EXPECT_TRUE(std::filesystem::is_directory("account.txt"));
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
}

TEST_F(StoreTest, AFileLargerThanTheLimitIsNeitherReadNorReplaced) {
  write_file("account.txt", "");
  std::filesystem::resize_file("account.txt", bank::kLargestFile + 1);
  bank::file_content read = read_whole("account.txt");
  EXPECT_EQ(read.status.what, bank::io_status::cannot_open);
  EXPECT_EQ(read.status.sys_error, EFBIG);
  EXPECT_FALSE(here()->open("account.txt", bank::open_purpose::append).f);
  EXPECT_EQ(replace_file("account.txt", "new").what, bank::io_status::cannot_open);
  EXPECT_EQ(std::filesystem::file_size("account.txt"), std::uintmax_t(bank::kLargestFile + 1));
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
}

// A save or an append may fill a file up to the limit, and not a byte past it, which no later
// run could open: such a one fails as a write that failed, and the file stays as it was.
TEST_F(StoreTest, SavesAndAppendsStayWithinTheLimit) {
  const auto limit = static_cast<std::size_t>(bank::kLargestFile);
  write_file("account.txt", "old");
  EXPECT_EQ(replace_file("account.txt", std::string(limit + 1, 'x')).what,
            bank::io_status::write_failed);
  EXPECT_EQ(read_file("account.txt"), "old");
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
  EXPECT_TRUE(replace_file("account.txt", std::string(limit, 'x')).ok());
  EXPECT_EQ(std::filesystem::file_size("account.txt"), limit);

  const std::string record = "\t1001\n";
  for (std::size_t spare : {record.size(), record.size() - 1}) {
    SCOPED_TRACE(spare);
    write_file("account.txt", "");
    std::filesystem::resize_file("account.txt", limit - spare);
    std::optional<bank::file> f = here()->open("account.txt", bank::open_purpose::append).f;
    ASSERT_TRUE(f);
    bank::io_status io = here()->append(*f, "account.txt", record);
    const bool fits = spare == record.size();
    EXPECT_EQ(io.what, fits ? bank::io_status::done : bank::io_status::write_failed);
    EXPECT_EQ(std::filesystem::file_size("account.txt"), fits ? limit : limit - spare);
  }
}

// A replace by pieces has no size limit and the crash rule of a replace: every piece in the new
// file, or, when one cannot be made, the old file as it was and nothing left beside it.
TEST_F(StoreTest, AReplaceByPiecesTakesAnySizeAndLeavesTheOldFileWhenAPieceFails) {
  const std::string piece(1 << 20, 'j');
  const int pieces = static_cast<int>(bank::kLargestFile / piece.size()) + 2;
  for (bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "a piece fails" : "every piece written");
    write_file("account.journal", "old");
    bank::io_status io = here()->replace_by_pieces("account.journal", bank::temp_naming::unique,
                                                   [&](const bank::disk::piece_writer& put) {
                                                     for (int i = 0; i < pieces; ++i) {
                                                       if (fails && i == pieces - 1) return false;
                                                       if (!put(piece)) return false;
                                                     }
                                                     return true;
                                                   });
    EXPECT_EQ(io.what, fails ? bank::io_status::write_failed : bank::io_status::done);
    if (fails) {
      EXPECT_EQ(read_file("account.journal"), "old");
    } else {
      EXPECT_EQ(std::filesystem::file_size("account.journal"),
                static_cast<std::uintmax_t>(pieces) * piece.size());
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"account.journal"});
  }
}

TEST_F(StoreTest, ASecondLockWaitsUntilTheFirstIsLetGo) {
  std::optional<bank::lock_attempt> first = lock_exclusively("account.txt.lock", {});
  ASSERT_TRUE(first->lock);
  ASSERT_TRUE(first->lock->held());
  bool told = false;
  std::chrono::steady_clock::time_point let_go;
  std::chrono::steady_clock::time_point taken;
  std::thread second([&] {
    bank::lock_attempt got = lock_exclusively("account.txt.lock", [&] { told = true; });
    taken = std::chrono::steady_clock::now();
    EXPECT_TRUE(got.lock && got.lock->held());
  });
  std::this_thread::sleep_for(300ms);
  let_go = std::chrono::steady_clock::now();
  first.reset();
  second.join();
  EXPECT_GE(taken, let_go);
  EXPECT_FALSE(told) << "a wait shorter than two seconds is not explained";
}

// Results come back in order whatever worker made them, progress counts up to the end, and one
// item that fails fails the whole.
TEST(SpreadWork, GivesTheResultsInOrderOrNothingWhenOneFails) {
  for (int workers : {1, 3, 8}) {
    SCOPED_TRACE(workers);
    std::vector<int> seen;
    auto square = [](int i) -> std::optional<std::string> { return std::to_string(i * i); };
    std::optional<std::vector<std::string>> got =
        bank::spread_work(25, workers, square, [&](int done) { seen.push_back(done); });
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_EQ((*got)[i], std::to_string(i * i));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 25);

    auto all_but_seven = [](int i) -> std::optional<std::string> {
      if (i == 7) return std::nullopt;
      return std::string(static_cast<std::size_t>(i), 'x');
    };
    EXPECT_FALSE(bank::spread_work(25, workers, all_but_seven, {}));
  }
}

// Verifiers made side by side each accept their own password and no other.
TEST(SealAll, EveryPasswordGetsItsOwnVerifier) {
  std::vector<bank::password> passwords;
  for (int i = 0; i < 6; ++i) passwords.push_back(bank::password::in_clear(1000.0f + i));
  std::vector<bank::password*> list;
  for (bank::password& p : passwords) list.push_back(&p);
  std::vector<bank::seal_progress> reports;
  ASSERT_TRUE(bank::seal_all(list, [&](const bank::seal_progress& p) { reports.push_back(p); }));
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(passwords[i].verifier());
    EXPECT_TRUE(passwords[i].matches(1000.0f + i));
    EXPECT_FALSE(passwords[i].matches(1000.0f + (i + 1) % 6));
  }
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().done, 0);
  EXPECT_TRUE(reports.back().over);
  EXPECT_EQ(reports.back().done, 6);
}

}  // namespace
}  // namespace bank::testing
