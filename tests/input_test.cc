// The token reader behind every prompt: what "%d", "%f", an amount and "%s" take from the
// stream, what they leave for the next read, and how a token that is not a number is dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "console/console.h"
#include "login/login.h"
#include "platform/charset.h"
#include "test_support.h"

namespace bank {
namespace {

const std::string kRefused = "\t输入无效，请输入一个数字：\n";

// One answer read from an input: what the read gives, how many tokens it refuses first, and
// what a following "%s" gets.
template <typename T>
struct read_case {
  const char* input;
  std::optional<T> value;
  int refusals;
  std::optional<std::string> next_token;
};

// A case's name, for the test's name and ctest -R: its input, with a run of blanks as "_" and
// the other signs spelt out ("Minus", "Plus", "Dot"), or "Empty".
std::string name_of_input(std::string_view input) {
  std::string name;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (c == ' ' || c == '\n' || c == '\t') {
      if (name.empty() || name.back() != '_') name += '_';
    } else {
      name += c == '-' ? "Minus" : c == '+' ? "Plus" : c == '.' ? "Dot" : "X";
    }
  }
  return name.empty() ? "Empty" : name;
}

template <typename T>
void PrintTo(const read_case<T>& c, std::ostream* os) {
  *os << name_of_input(c.input);
}

// Names each case of a table by its input.
struct named_by_input {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return name_of_input(info.param.input);
  }
};

// A console on a string of answers, capturing what it writes (its refusal lines).
class ReaderTest : public ::testing::Test {
 protected:
  // Reads one answer with `read` and checks it, the refusal lines and what is left.
  template <typename T, typename Read>
  void expect_read(const read_case<T>& c, Read read) {
    input_stream in{std::string(c.input)};
    console io(in, screen);
    EXPECT_EQ(read(io), c.value);
    std::string expected_lines;
    for (int i = 0; i < c.refusals; ++i) expected_lines += kRefused;
    EXPECT_EQ(screen.take(), expected_lines);
    EXPECT_EQ(in.read_token(), c.next_token);
  }

  output_stream screen{-1};
};

using int_case = read_case<int>;

class ReadInt : public ReaderTest, public ::testing::WithParamInterface<int_case> {};

TEST_P(ReadInt, TakesTheNumberAndLeavesTheRest) {
  expect_read(GetParam(), [](console& io) { return io.read_int(); });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadInt,
    ::testing::Values(int_case{"  \n\t 42\n", 42, 0, std::nullopt}, int_case{"+7 x", 7, 0, "x"},
                      int_case{"-13", -13, 0, std::nullopt}, int_case{"12abc", 12, 0, "abc"},
                      int_case{"3.9", 3, 0, ".9"},
                      int_case{"2147483647", 2147483647, 0, std::nullopt},
                      int_case{"-2147483648", -2147483647 - 1, 0, std::nullopt},
                      int_case{"2147483648 5", 5, 1, std::nullopt},
                      int_case{"99999999999999999999x 1", 1, 1, std::nullopt},
                      int_case{"abc - +x 2 y", 2, 3, "y"},
                      int_case{"abc", std::nullopt, 1, std::nullopt},
                      int_case{"", std::nullopt, 0, std::nullopt}),
    named_by_input());

using float_case = read_case<float>;

class ReadFloat : public ReaderTest, public ::testing::WithParamInterface<float_case> {};

TEST_P(ReadFloat, TakesAFiniteNumberAndLeavesTheRest) {
  expect_read(GetParam(), [](console& io) { return io.read_number(); });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFloat,
    ::testing::Values(float_case{"100.55", 100.55f, 0, std::nullopt},
                      float_case{"1.5e3 z", 1500.0f, 0, "z"}, float_case{".5", 0.5f, 0, {}},
                      float_case{"5.", 5.0f, 0, {}}, float_case{"-4.99", -4.99f, 0, {}},
                      float_case{"+2", 2.0f, 0, {}},
                      // An exponent without digits is not part of the number.
                      float_case{"1e", 1.0f, 0, "e"}, float_case{"2e+x", 2.0f, 0, "e+x"},
                      float_case{"0x10", 0.0f, 0, "x10"}, float_case{"7yuan", 7.0f, 0, "yuan"},
                      // Not numbers, or not finite 32-bit values: dropped whole.
                      float_case{"nan inf -inf 1e39 3", 3.0f, 4, {}},
                      float_case{". e5 8", 8.0f, 2, {}}, float_case{"1e-50", 0.0f, 0, {}},
                      float_case{"nan", std::nullopt, 1, {}}),
    named_by_input());

// An amount as its count of millionths of a yuan.
using amount_case = read_case<std::int64_t>;

class ReadAmount : public ReaderTest, public ::testing::WithParamInterface<amount_case> {};

TEST_P(ReadAmount, TakesAnAmountRoundedToTheMillionthAndLeavesTheRest) {
  expect_read(GetParam(), [](console& io) -> std::optional<std::int64_t> {
    std::optional<money> amount = io.read_amount();
    if (!amount) return std::nullopt;
    return amount->micros();
  });
}

// The syntax and the refusals of "%f"; the value is exact, and numbers beyond the range of
// money are refused like the ones no 32-bit value holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAmount,
    ::testing::Values(amount_case{"100.55", 100'550'000, 0, std::nullopt},
                      amount_case{"1.5e3 z", 1'500'000'000, 0, "z"},
                      amount_case{".5", 500'000, 0, {}}, amount_case{"-4.99", -4'990'000, 0, {}},
                      amount_case{"16777217", 16'777'217'000'000, 0, {}},
                      amount_case{"1e", 1'000'000, 0, "e"}, amount_case{"0x10", 0, 0, "x10"},
                      amount_case{"7yuan", 7'000'000, 0, "yuan"},
                      // More than six decimals: rounded once, halves away from zero.
                      amount_case{"0.0000005", 1, 0, {}},
                      amount_case{"2.6749995", 2'675'000, 0, {}},
                      amount_case{"-0.0000015x", -2, 0, "x"}, amount_case{"1e-50", 0, 0, {}},
                      amount_case{"9223372036854.775807", INT64_MAX, 0, {}},
                      amount_case{"nan inf 1e39 9223372036854.775808 1e13 3", 3'000'000, 5, {}},
                      amount_case{"-9223372036854.775809 -1", -1'000'000, 1, {}},
                      amount_case{"nan", std::nullopt, 1, {}}),
    named_by_input());

TEST_F(ReaderTest, LoginTakesNumberAndPasswordOnOneLineOrTwo) {
  for (const char* text : {"1001 123456\n", "1001\n\n123456\n"}) {
    input_stream in{std::string(text)};
    console io(in, screen);
    std::optional<typed_login> got = read_login(io);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->number, "1001");
    EXPECT_EQ(got->pass, 123456.0f);
  }
}

// A token of up to 4 KiB is read whole across reads of the descriptor; a longer one is read to
// its end, held no longer than that, marked as too long, and leaves the next token whole.
TEST_F(ReaderTest, ATokenIsHeldWholeUpTo4KiBAndALongerOneOnlyToItsStart) {
  for (size_t length : {kLongestToken, kLongestToken + 1, size_t{10000}, size_t{1} << 20}) {
    SCOPED_TRACE(length);
    int fds[2];
    ASSERT_TRUE(testing::make_pipe(fds));
    const std::string longer(length, '7');
    std::thread writer([&] {
      std::string data = "first " + longer + " 12\n";
      for (size_t i = 0; i < data.size(); i += 1000) {
        ASSERT_GT(::write(fds[1], data.data() + i, std::min<size_t>(1000, data.size() - i)), 0);
      }
      close(fds[1]);
    });
    input_stream in(fds[0]);
    console io(in, screen);
    EXPECT_EQ(io.read_token(), "first");
    EXPECT_FALSE(io.last_answer_too_long());
    std::optional<std::string> token = io.read_token();
    ASSERT_TRUE(token);
    const bool too_long = length > kLongestToken;
    EXPECT_EQ(io.last_answer_too_long(), too_long);
    EXPECT_EQ(*token, too_long ? longer.substr(0, kLongestToken + 1) : longer);
    EXPECT_EQ(io.read_int(), 12);
    EXPECT_FALSE(in.read_token());
    EXPECT_TRUE(in.ended());
    writer.join();
    close(fds[0]);
  }
}

// At a number prompt a token too long to hold is dropped whole, whatever its first digits, and
// the next token answers; from a string the same rule holds as from a descriptor.
TEST_F(ReaderTest, ATokenTooLongIsNoNumber) {
  const std::string digits(kLongestToken + 1, '5');
  input_stream in{digits + " " + digits + "x 3 " + digits + " 7 " + digits + " 9"};
  console io(in, screen);
  EXPECT_EQ(io.read_int(), 3);
  EXPECT_EQ(io.read_amount(), money::yuan(7));
  EXPECT_EQ(io.read_number(), 9.0f);
  EXPECT_EQ(screen.take(), kRefused + kRefused + kRefused + kRefused);
}

TEST(Charset, ProgramTextsConvertToGbk) {
  // 储 is B4 A2 and 户 is BB A7 in GBK; ASCII stays as it is.
  EXPECT_EQ(to_gbk("\t储户 5.00"), "\t\xB4\xA2\xBB\xA7 5.00");
  EXPECT_EQ(to_gbk("请按任意键继续. . .").size(), 2u * 7 + 5);
}

TEST(Charset, ACharacterGbkLacksIsOneQuestionMark) {
  // U+20000 (four bytes of UTF-8) and U+1F600 are in GB18030 but not in GBK; 张 is D5 C5.
  EXPECT_EQ(to_gbk("\xF0\xA0\x80\x80张"), "?\xD5\xC5");
  EXPECT_EQ(to_gbk("张\xF0\x9F\x98\x80\xF0\xA0\x80\x80"), "\xD5\xC5??");
}

}  // namespace
}  // namespace bank
