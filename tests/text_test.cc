// The form in which stored texts reach the screen: as stored, but with every byte that would act
// on the terminal shown instead (C0 controls and DEL in caret notation, the C1 controls of UTF-8
// as "?"), and the console writing every stored field in that form for its character set.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "text/shown_text.h"

namespace bank {
namespace {

struct shown_case {
  const char* what;
  std::string stored;
  bool utf8;
  std::string shown;
};

void PrintTo(const shown_case& c, std::ostream* os) {
  *os << c.what;
}

class ShownSafely : public ::testing::TestWithParam<shown_case> {};

TEST_P(ShownSafely, ShowsTheStoredBytesWithoutActingOnTheTerminal) {
  const shown_case& c = GetParam();
  EXPECT_EQ(shown_safely(c.stored, c.utf8), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShownSafely,
    ::testing::Values(shown_case{"EraseLine", "a\x1b[2Kb", true, "a^[[2Kb"},
                      shown_case{"Delete", "x\x7fy", true, "x^?y"},
                      shown_case{"FirstAndLastC0", std::string("\0\x01\x1f", 3), true, "^@^A^_"},
                      shown_case{"Whitespace", "\t\n\r", true, "^I^J^M"},
                      shown_case{"CsiOfUtf8",
                                 "\xc2\x9b"
                                 "31m",
                                 true, "?31m"},
                      shown_case{"FirstAndLastC1", "\xc2\x80\xc2\x9f", true, "??"},
                      shown_case{"NoBreakSpaceIsNoControl", "\xc2\xa0", true, "\xc2\xa0"},
                      shown_case{"LoneLeadByteAtTheEnd", "a\xc2", true, "a?"},
                      // Each byte that is not part of a well-formed character is one "?".
                      shown_case{"LoneCsiByte",
                                 "\x9b"
                                 "31m",
                                 true, "?31m"},
                      shown_case{"CutCharacter", "\xe4\xb8", true, "??"},
                      shown_case{"CutCharacterBeforeAWholeOne", "\xe4\xb8张", true, "??张"},
                      shown_case{"OverlongSlash", "\xc0\xaf", true, "??"},
                      shown_case{"OverlongThreeBytes", "\xe0\x80\xaf", true, "???"},
                      shown_case{"Surrogate", "\xed\xa0\x80", true, "???"},
                      shown_case{"PastTheLastCharacter", "\xf4\x90\x80\x80", true, "????"},
                      shown_case{"LastCharacter", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf"},
                      shown_case{"Latin1Bytes", "caf\xe9", true, "caf?"},
                      // The direction controls, each one "?": they would reorder the line.
                      shown_case{"RightToLeftOverride", "ab\u202e01", true, "ab?01"},
                      shown_case{"DirectionControls", "\u061c\u200e\u200f\u202a\u202d\u2066\u2069",
                                 true, "???????"},
                      shown_case{"NeighboursOfDirectionControls", "\u200d\u2065\u206a", true,
                                 "\u200d\u2065\u206a"},
                      // On a GBK screen each byte that begins no GBK character is one "?".
                      shown_case{"GbkLoneLeadByte", "\xd5", false, "?"},
                      shown_case{"GbkBadTrailByte", "\xd5\x7f", false, "?^?"},
                      shown_case{"GbkLeadBeforeADigit",
                                 "\xd5"
                                 "0",
                                 false, "?0"},
                      shown_case{"GbkSingleHighBytes", "\x80\xff", false, "??"},
                      shown_case{"GbkCsiByte",
                                 "\x9b"
                                 "31m",
                                 false, "?31m"},
                      shown_case{"GbkNameKept", "\xd5\xc5\xc8\xfd", false, "\xd5\xc5\xc8\xfd"},
                      shown_case{"ChineseInUtf8", "张三", true, "张三"},
                      // On a GBK screen C2 9B is a character, and C0 bytes are never part of one.
                      shown_case{"GbkCharacterKept", "\xc2\x9b", false, "\xc2\x9b"},
                      shown_case{"ControlAfterGbk", "\xd5\xc5\x1b", false, "\xd5\xc5^["},
                      shown_case{"Plain", "1001", true, "1001"}),
    [](const auto& info) { return std::string(info.param.what); });

// Every pair of bytes: nothing that acts on the terminal is left, whatever surrounds it, and
// what is shown is well formed in the screen's character set.
TEST(ShownSafelyEveryPair, LeavesNoControl) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string stored = {'a', static_cast<char>(first), static_cast<char>(second)};
      for (bool utf8 : {true, false}) {
        std::string shown = shown_safely(stored, utf8);
        for (std::size_t i = 0; i < shown.size(); ++i) {
          unsigned char c = static_cast<unsigned char>(shown[i]);
          ASSERT_FALSE(c < 0x20 || c == 0x7f) << first << " " << second;
          bool c1 = c == 0xc2 && i + 1 < shown.size() &&
                    static_cast<unsigned char>(shown[i + 1]) <= 0x9f &&
                    static_cast<unsigned char>(shown[i + 1]) >= 0x80;
          ASSERT_FALSE(utf8 && c1) << first << " " << second;
        }
        // Shown again, it stays as it is: every byte left is part of a well-formed character.
        ASSERT_EQ(shown_safely(shown, utf8), shown) << first << " " << second;
      }
    }
  }
}

// The console knows its character set: the C1 rule applies where the output is UTF-8.
TEST(ConsoleWriteStored, ShowsStoredBytesSafelyInTheScreensCharacterSet) {
  for (bool gbk : {false, true}) {
    SCOPED_TRACE(gbk ? "GBK" : "UTF-8");
    input_stream in{std::string()};
    output_stream out(-1, gbk);
    console io(in, out);
    io.write_stored("\xc2\x9b\x1b[2K");
    EXPECT_EQ(out.take(), gbk ? "\xc2\x9b^[[2K" : "?^[[2K");
  }
}

}  // namespace
}  // namespace bank
