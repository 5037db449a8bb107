// What is typed at a Windows console, as the answers' reader gets it: code page 936 bytes
// whatever the console's pages, a character the page lacks as the control byte SUB, Ctrl-Z first
// on a line as the end of the input, and the stored bytes shown back as the same characters.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <deque>
#include <string>

#include "admin/text_answer.h"
#include "platform/windows/console_input.h"
#include "store/account.h"

namespace bank::windows {
namespace {

struct typed_case {
  const char* what;
  std::wstring typed;
  std::string bytes;
};

void PrintTo(const typed_case& c, std::ostream* os) {
  *os << c.what;
}

class ConsoleText : public ::testing::TestWithParam<typed_case> {};

TEST_P(ConsoleText, GivesTheCodePageBytes) {
  const typed_case& c = GetParam();
  console_text::converted got = console_text().bytes_of(c.typed);
  EXPECT_EQ(got.bytes, c.bytes);
  EXPECT_FALSE(got.ended);
}

// The bytes of a read, or "END" after them when it ends the input.
std::string read(console_text& text, std::wstring_view units) {
  console_text::converted got = text.bytes_of(units);
  return got.bytes + (got.ended ? "END" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleText,
    ::testing::Values(
        typed_case{"Ascii", L"1001 10.5\r\n", "1001 10.5\r\n"},
        typed_case{"Chinese", L"\u5f20\u4e09\r\n", "\xd5\xc5\xc8\xfd\r\n"},  // 张三
        // Code page 936 holds pinyin's letters: é is a character of its own, not "e".
        typed_case{"PinyinLetter", L"Jos\u00e9\r\n", "Jos\xa8\xa6\r\n"},
        typed_case{"EuroSign", L"\u20ac", "\x80"},
        // Hangul, and a character outside the basic plane (an emoji, a surrogate pair): none of
        // them in the page, each one substitute byte, never a best-fit look-alike or "?".
        typed_case{"Hangul", L"\ud55c\uae00\r\n", "\x1a\x1a\r\n"},
        typed_case{"OutsideTheBasicPlane", L"a\U0001F600b",
                   "a\x1a"
                   "b"},
        typed_case{"LoneHalves", std::wstring(L"a\xd800z\xdc00", 4), "a\x1az\x1a"},
        // Ā is not in the page, though ā is: never its best fit, "A".
        typed_case{"NoBestFit", L"\u0100\u0101", "\x1a\xa8\xa1"},
        typed_case{"CtrlZInsideALine", L"ab\x1a\r\n", "ab\x1a\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ConsoleTextEnd, CtrlZFirstOnALineEndsTheInput) {
  console_text text;
  EXPECT_EQ(read(text, L"1\r\n"), "1\r\n");
  EXPECT_EQ(read(text, L"\x1a\r\n"), "END");
  console_text fresh;
  EXPECT_EQ(read(fresh, L"\x1a"), "END");
  // Lines given in one read: those before the end count, nothing after it.
  console_text pasted;
  EXPECT_EQ(read(pasted, L"1\r\n\x1a\r\n2\r\n"), "1\r\nEND");
}

TEST(ConsoleTextEnd, ALineInSeveralReadsKeepsItsStartAndItsPairs) {
  console_text text;
  // The rest of a long line is not its start: Ctrl-Z there is a character.
  EXPECT_EQ(read(text, L"abc"), "abc");
  EXPECT_EQ(read(text, L"\x1a\r\n"), "\x1a\r\n");
  // A pair split between two reads is one character.
  std::wstring emoji = L"\U0001F600";
  ASSERT_EQ(emoji.size(), 2u);
  EXPECT_EQ(read(text, emoji.substr(0, 1)), "");
  EXPECT_EQ(read(text, emoji.substr(1) + L"\r\n"), "\x1a\r\n");
  EXPECT_EQ(read(text, L"\x1a\r\n"), "END");
}

// A console that gives the reads of `reads` in turn, then fails; `made` counts the reads made.
console_reader::unit_read console_of(std::deque<std::wstring> reads, int* made) {
  return [reads = std::move(reads), made](wchar_t* units, std::size_t size) mutable -> long {
    ++*made;
    if (reads.empty()) return -1;
    std::wstring next = std::move(reads.front());
    reads.pop_front();
    if (next.size() > size) return -1;
    next.copy(units, next.size());
    return static_cast<long>(next.size());
  };
}

// Everything a reader gives, `size` bytes at a time at most, up to its end ("END") or its
// failure ("FAILED").
std::string read_all(console_reader& reader, std::size_t size) {
  std::string got;
  char buf[8];
  for (;;) {
    long n = reader.read(buf, size);
    if (n <= 0) return got + (n == 0 ? "END" : "FAILED");
    EXPECT_LE(static_cast<std::size_t>(n), size);
    got.append(buf, static_cast<std::size_t>(n));
  }
}

TEST(ConsoleReader, GivesOneReadOfTheConsoleOverSeveralReadsAndEndsAtCtrlZ) {
  int made = 0;
  // An empty read is one that Ctrl-C broke off: the reader reads again.
  console_reader reader(console_of({L"\u5f20\u4e09 12\r\n", L"", L"\x1a\r\n"}, &made));
  EXPECT_EQ(read_all(reader, 3), "\xd5\xc5\xc8\xfd 12\r\nEND");
  EXPECT_EQ(made, 3);
  // Once ended, the input stays ended, with no read of the console.
  char buf[4];
  EXPECT_EQ(reader.read(buf, sizeof buf), 0);
  EXPECT_EQ(made, 3);
}

TEST(ConsoleReader, SaysWhenTheConsoleFails) {
  int made = 0;
  console_reader reader(console_of({L"1\r\n"}, &made));
  EXPECT_EQ(read_all(reader, 8), "1\r\nFAILED");
}

// Each reader keeps its own state (where its line stands, the bytes not yet given): what one
// has read never reaches another.
TEST(ConsoleReader, EachReaderHasItsOwnState) {
  int made_a = 0;
  int made_b = 0;
  console_reader a(console_of({L"abc", L"\x1a\r\n", L"\x1a"}, &made_a));
  console_reader b(console_of({L"\x1a"}, &made_b));
  char buf[2];
  ASSERT_EQ(a.read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  // b's Ctrl-Z is first on its line, though a is in the middle of one.
  EXPECT_EQ(b.read(buf, 2), 0);
  // a goes on with the rest of its read and its line: there Ctrl-Z is a character.
  EXPECT_EQ(read_all(a, 2), "c\x1a\r\nEND");
  EXPECT_EQ(made_a, 3);
  EXPECT_EQ(made_b, 1);
}

// The rules on the texts kept count these bytes: a name of nine Chinese characters and a
// letter is 19 bytes and kept; of ten, 20 bytes and refused; one with a character the page
// lacks is refused like one with a control byte. A text is kept when the screens may store it
// and the folder's field takes it (folder_store::takes_text).
TEST(ConsoleTextLimits, CountCodePageBytes) {
  auto typed = [](const std::wstring& name) { return console_text().bytes_of(name).bytes; };
  auto kept = [](const std::string& text) { return storable_text(text) && fits_text_field(text); };
  EXPECT_TRUE(kept(typed(L"\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b\u4e5dA")));
  EXPECT_FALSE(kept(typed(L"\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b\u4e5d\u5341")));
  EXPECT_FALSE(kept(typed(L"\u5f20\ud55c")));
}

// Every form of the page, shown back through the page: the same characters come back, and none
// is a control character that would act on the console rather than be shown.
TEST(ConsoleTextShown, EveryCharacterOfThePageComesBackAsTypedAndNoneIsAControl) {
  int characters = 0;
  for (int first = 0x81; first <= 0xfe; ++first) {
    for (int second = 0x40; second <= 0xfe; ++second) {
      const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
      wchar_t wide[2];
      int n = ::MultiByteToWideChar(kConsoleTextCodePage, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2);
      if (n != 1) continue;
      ASSERT_FALSE(wide[0] < 0x20 || (wide[0] >= 0x7f && wide[0] <= 0x9f))
          << first << " " << second;
      ASSERT_EQ(console_text().bytes_of({wide, 1}).bytes, std::string(bytes, 2))
          << first << " " << second;
      ++characters;
    }
  }
  // GBK's 21886 characters, less the few the page maps to its one-byte forms.
  EXPECT_GT(characters, 21000);
}

}  // namespace
}  // namespace bank::windows
#else

TEST(ConsoleText, RunsOnWindowsOnly) {
  GTEST_SKIP() << "Windows only: the console's UTF-16 answers and code page 936";
}

#endif
