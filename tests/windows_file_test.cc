// The store's files on Windows: symbolic links and junctions refused as links are on POSIX,
// the read-only attribute kept, and a rename tried again while a scanner holds the file for a
// moment. Windows only: each case says so elsewhere.
#include "store_support.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/file_lock.h"

namespace bank::testing {
namespace {

using namespace std::chrono_literals;

// A junction at `at` to the folder `to` (an absolute path), made as the system's mklink /J does:
// a mount-point reparse point on an empty folder.
bool make_junction(const std::wstring& at, const std::wstring& to) {
  if (::CreateDirectoryW(at.c_str(), nullptr) == 0) return false;
  HANDLE dir = ::CreateFileW(at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return false;
  // The mount-point layout: tag, data length, reserved, then the substitute and print names.
  const std::wstring target = L"\\??\\" + to;
  const USHORT name_bytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
  std::vector<char> buffer(8 + 8 + name_bytes + 2 * sizeof(wchar_t), '\0');
  auto put16 = [&](std::size_t at_byte, USHORT v) { std::memcpy(&buffer[at_byte], &v, 2); };
  DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(&buffer[0], &tag, 4);
  put16(4, static_cast<USHORT>(buffer.size() - 8));
  put16(8, 0);                              // substitute name offset
  put16(10, name_bytes);                    // substitute name length
  put16(12, name_bytes + sizeof(wchar_t));  // print name offset
  put16(14, 0);                             // print name length
  std::memcpy(&buffer[16], target.data(), name_bytes);
  DWORD returned = 0;
  BOOL made = ::DeviceIoControl(dir, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  ::CloseHandle(dir);
  return made != 0;
}

TEST_F(StoreTest, SymbolicLinksAreNeitherFollowedNorReplaced) {
  write_file("real.txt", "real");
  // Wine 8 says it made the link and makes nothing.
  if (::CreateSymbolicLinkW(L"account.txt", L"real.txt",
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0 ||
      !std::filesystem::is_symlink("account.txt")) {
    GTEST_SKIP() << "no symbolic link can be made here";
  }
  bank::file_content read = read_whole("account.txt");
  EXPECT_EQ(read.status.what, bank::io_status::cannot_open);
  EXPECT_EQ(read.status.sys_error, ELOOP);
  EXPECT_EQ(replace_file("account.txt", "new").what, bank::io_status::cannot_open);
  EXPECT_FALSE(here()->open("account.txt", bank::open_purpose::append).f);
  EXPECT_EQ(read_file("real.txt"), "real");
  EXPECT_TRUE(std::filesystem::is_symlink("account.txt"));

  ASSERT_NE(::CreateSymbolicLinkW(L"account.txt.lock", L"real.txt",
                                  SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE),
            0);
  bank::lock_attempt lock = lock_exclusively("account.txt.lock", {});
  EXPECT_EQ(lock.status.what, bank::io_status::cannot_open);
  EXPECT_EQ(lock.status.sys_error, ELOOP);
  EXPECT_EQ(read_file("real.txt"), "real");
}

TEST_F(StoreTest, JunctionsAreRefused) {
  std::filesystem::create_directory("elsewhere");
  std::wstring target = std::filesystem::absolute("elsewhere").wstring();
  if (!make_junction(L"account.txt.lock", target)) {
    GTEST_SKIP() << "no junction can be made here: error " << ::GetLastError();
  }
  bank::lock_attempt lock = lock_exclusively("account.txt.lock", {});
  EXPECT_EQ(lock.status.what, bank::io_status::cannot_open);
  EXPECT_EQ(read_whole("account.txt.lock").status.what, bank::io_status::cannot_open);
  EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
}

TEST_F(StoreTest, AReadOnlyFileIsLeftAlone) {
  write_file("account.txt", "before");
  ASSERT_NE(::SetFileAttributesW(L"account.txt", FILE_ATTRIBUTE_READONLY), 0);
  bank::io_status saved = replace_file("account.txt", "after");
  EXPECT_EQ(saved.what, bank::io_status::cannot_open);
  EXPECT_EQ(saved.sys_error, EACCES);
  EXPECT_FALSE(here()->open("account.txt", bank::open_purpose::append).f);
  EXPECT_EQ(read_file("account.txt"), "before");
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
  ::SetFileAttributesW(L"account.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(StoreTest, ARenameWaitsOutAScannerThatHoldsTheFileForAMoment) {
  write_file("account.txt", "before");
  // As a scanner opens it: sharing reads only, so that no rename may replace it meanwhile.
  HANDLE scanner = ::CreateFileW(L"account.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
  auto start = std::chrono::steady_clock::now();
  std::thread let_go([&] {
    std::this_thread::sleep_for(300ms);
    ::CloseHandle(scanner);
  });
  bank::io_status saved = replace_file("account.txt", "after");
  auto took = std::chrono::steady_clock::now() - start;
  let_go.join();
  ASSERT_TRUE(saved.ok()) << saved.sys_error;
  EXPECT_GE(took, 250ms) << "the scanner's hold did not stop the first rename";
  EXPECT_EQ(read_file("account.txt"), "after");
  EXPECT_EQ(listing(), std::vector<std::string>{"account.txt"});
}

}  // namespace
}  // namespace bank::testing
#else

TEST(WindowsFiles, RunOnWindowsOnly) {
  GTEST_SKIP() << "Windows only: symbolic links and junctions as Windows makes them, the "
                  "read-only attribute, a scanner's hold on a file";
}

#endif
