// Runs the built program as a reader would: in a fresh folder, with a given standard input,
// capturing everything it writes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_options.h"
#include "test_support.h"

namespace bank::testing {

// Runs the bank program in `box` with `input` as its standard input, which then ends. The output
// of the Windows program has its CR LF line ends folded to LF; nothing else is changed.
run_result run_bank(const sandbox& box, std::string_view input, const run_options& options = {});

// The program the tests run: BANK_BINARY (an absolute path) when it is set, else the one built
// beside the tests. A name ending in ".exe" is the Windows program.
const char* bank_binary();

// The command put before the program on its command line: the words of BANK_WRAPPER (separated
// by spaces, the first an absolute path or a name on PATH) when it is set; for the Windows
// program otherwise the project's scripts/wine-run.sh, which runs it under Wine.
std::vector<std::string> program_wrapper();

// True when the program under test is the Windows one.
bool runs_windows_program();

// The text with LF line ends as the program under test writes its files: CR LF for the Windows
// program. For the files a test gives it and the files it expects back, byte for byte.
std::string program_lines(std::string_view lf_text);

// CR LF folded to LF, for the screens of the Windows program.
std::string lf_lines(std::string_view text);

// Root may write any file, so that a file's mode holds only for another user: the POSIX program
// is then run as one. The Windows program sees a mode without write permission as the
// read-only attribute, which holds for every user.
void run_where_modes_hold(run_options& options);

// Skips a test of the whole program, saying why, when the program under test is the Windows one.
#define SKIP_FOR_THE_WINDOWS_PROGRAM(why) \
  if (::bank::testing::runs_windows_program()) GTEST_SKIP() << (why)

// Why a case cannot be run against the program under test, when it cannot: the Windows program
// has no file size limits and runs as no other user.
std::optional<std::string> posix_only(const run_options& options);

}  // namespace bank::testing
