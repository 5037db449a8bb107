// The account file's two written forms byte for byte, the reader that takes both and any mix
// of them by their tokens alone, its decimal numbers, and the plain cases of loading: a missing
// file, a blank file, an incomplete last record (kept), an empty save.
#include <cerrno>
#include <cstdint>

#include "store_support.h"

namespace bank::testing {
namespace {

// Names as the console types them: GBK bytes, stored with no conversion.
const std::string kZhang = "\xd5\xc5\xc8\xfd";
const std::string kLi = "\xc0\xee\xcb\xc4";
const std::string V = kVerifier123456;

// The first balance is one that an earlier program wrote for a typed 100.55: a file keeps it.
bank::account_table two_records() {
  return table_of(
      {record("1001", kZhang, "110101199001011234", bank::money::from_micros(100'550'003)),
       record("1002", kLi, "X12", bank::money::yuan(-5))});
}

const std::string kSaved = "\n1001 " + kZhang + " 110101199001011234 " + V + " 100.550003\n" +
                           "\n1002 " + kLi + " X12 " + V + " -5.000000\n";
const std::string kAppendedFirst =
    "\t1001\n\t" + kZhang + "\n\t110101199001011234\n\t" + V + "\n\t100.550003\n";
const std::string kAppendedSecond = "\t1002\n\t" + kLi + "\n\tX12\n\t" + V + "\n\t-5.000000\n";

void expect_two_records(const bank::account_table& got) {
  bank::account_table want = two_records();
  ASSERT_EQ(got.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const bank::account& g = got[i];
    const bank::account& w = want[i];
    EXPECT_EQ(g.number.view(), w.number.view());
    EXPECT_EQ(g.name.view(), w.name.view());
    EXPECT_EQ(g.idcard.view(), w.idcard.view());
    ASSERT_TRUE(g.pass.verifier());
    EXPECT_EQ(*g.pass.verifier(), *w.pass.verifier());
    EXPECT_EQ(g.balance, w.balance);
  }
  EXPECT_EQ(got.kept_rest(), "");
}

TEST_F(StoreTest, SaveWritesTheFullRewriteForm) {
  bank::account_table table = two_records();
  ASSERT_TRUE(save_accounts(table).ok());
  EXPECT_EQ(read_file("account.txt"), in_platform_lines(kSaved));
}

TEST_F(StoreTest, AppendWritesTheAppendForm) {
  std::optional<bank::file> f = open_account_file_for_append().f;
  ASSERT_TRUE(f);
  bank::account_table table = two_records();
  ASSERT_TRUE(append_account(*f, table[0]).ok());
  ASSERT_TRUE(append_account(*f, table[1]).ok());
  EXPECT_EQ(read_file("account.txt"), in_platform_lines(kAppendedFirst + kAppendedSecond));
}

TEST_F(StoreTest, BothFormsAndAnyMixLoadTheSameRecords) {
  const std::string crlf = bank::testing::with_line_ends(kSaved, "\r\n");
  const struct {
    const char* name;
    std::string content;
  } files[] = {
      {"saved", kSaved},
      {"appended", kAppendedFirst + kAppendedSecond},
      {"appended after saved", kSaved.substr(0, kSaved.find("\n\n1002") + 1) + kAppendedSecond},
      {"saved with CR LF line ends", crlf},
      {"no line ends at all", "1001 " + kZhang + "\t110101199001011234 " + V +
                                  "  100.550003 1002 " + kLi + " X12 " + V + " -5.000000"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    write_file("account.txt", file.content);
    bank::account_table table;
    bank::load_result loaded = load_accounts(table);
    EXPECT_TRUE(loaded.status.ok());
    EXPECT_EQ(loaded.malformed_record, 0);
    expect_two_records(table);
  }
}

TEST_F(StoreTest, RecordAppendedAfterAFinalDigitStandsApart) {
  const std::string edited = "\n1001 " + kZhang + " 110101199001011234 " + V + " 100.550003";
  write_file("account.txt", edited);
  std::optional<bank::file> f = open_account_file_for_append().f;
  ASSERT_TRUE(f);
  bank::account_table table = two_records();
  ASSERT_TRUE(append_account(*f, table[1]).ok());
  f.reset();
  EXPECT_EQ(read_file("account.txt"), edited + in_platform_lines(kAppendedSecond));
  bank::account_table loaded;
  load(loaded);
  expect_two_records(loaded);
}

// A file cut short ends in a record of one to four tokens: the load reports it like a malformed
// record, and a save keeps it byte for byte, whether or not a whole record comes before it.
TEST_F(StoreTest, IncompleteLastRecordIsReportedAndKept) {
  const std::string whole = kSaved.substr(0, kSaved.find("\n\n1002") + 1);
  const std::string fields[] = {"1002", kLi, "X12", V};
  for (const std::string& before : {std::string(), whole}) {
    std::string cut;
    for (const std::string& field : fields) {
      cut += (cut.empty() ? "\n" : " ") + field;
      for (const char* end : {"", "\n"}) {
        const std::string content = before + cut + end;
        SCOPED_TRACE(content);
        write_file("account.txt", content);
        bank::account_table table;
        bank::load_result loaded = load_accounts(table);
        const int whole_records = before.empty() ? 0 : 1;
        EXPECT_EQ(table.size(), whole_records);
        EXPECT_EQ(loaded.malformed_record, whole_records + 1);
        EXPECT_EQ(table.kept_rest(), cut + end);
        ASSERT_TRUE(save_accounts(table).ok());
        // The whole record is written anew, in the platform's line ends; the rest as it was.
        EXPECT_EQ(read_file("account.txt"), in_platform_lines(before) + cut + end);
      }
    }
  }
}

TEST_F(StoreTest, MissingFileLoadsNothingAndIsNotCreated) {
  bank::account_table table;
  bank::load_result loaded = load_accounts(table);
  EXPECT_EQ(loaded.status.what, bank::io_status::cannot_open);
  EXPECT_EQ(loaded.status.sys_error, ENOENT);
  EXPECT_EQ(table.size(), 0);
  EXPECT_FALSE(exists("account.txt"));
}

TEST_F(StoreTest, BlankFileLoadsNothingQuietly) {
  for (const char* content : {"", " \t\n\r\n\v\f\n\n   \t"}) {
    write_file("account.txt", content);
    bank::account_table table;
    bank::load_result loaded = load_accounts(table);
    EXPECT_TRUE(loaded.status.ok());
    EXPECT_EQ(loaded.malformed_record, 0);
    EXPECT_EQ(table.size(), 0);
  }
}

TEST_F(StoreTest, SaveOfNoRecordsLeavesAnEmptyFile) {
  write_file("account.txt", kSaved);
  bank::account_table table;
  ASSERT_TRUE(save_accounts(table).ok());
  EXPECT_EQ(read_file("account.txt"), "");
  EXPECT_EQ(load(table), 0);
}

// The exact balance with six decimals, in both forms, and back unchanged: also the ones a 32-bit
// value could not hold (131072.01, 16777217, 9e12) and the limits of the range.
TEST_F(StoreTest, BalanceIsWrittenWithSixDecimalsAndReadsBackExactly) {
  constexpr std::int64_t kMost = INT64_MAX;
  constexpr std::int64_t kLeast = INT64_MIN;
  const struct {
    std::int64_t micros;
    const char* written;
  } cases[] = {{100'550'000, "100.550000"},
               {100'550'003, "100.550003"},
               {5'000'000, "5.000000"},
               {-5'000'000, "-5.000000"},
               {0, "0.000000"},
               {1, "0.000001"},
               {5'000, "0.005000"},
               {15'000, "0.015000"},
               {-4'000, "-0.004000"},
               {131'072'010'000, "131072.010000"},
               {16'777'217'000'000, "16777217.000000"},
               {9'000'000'000'000'000'000, "9000000000000.000000"},
               {kMost, "9223372036854.775807"},
               {kLeast, "-9223372036854.775808"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    bank::money balance = bank::money::from_micros(c.micros);
    bank::account_table table = table_of({record("1001", kZhang, "110", balance)});
    ASSERT_TRUE(save_accounts(table).ok());
    EXPECT_TRUE(
        read_file("account.txt").ends_with(in_platform_lines(" " + V + " " + c.written + "\n")));
    ASSERT_EQ(load(table), 1);
    EXPECT_EQ(table[0].balance, balance);
    std::remove("account.txt");
    std::optional<bank::file> f = open_account_file_for_append().f;
    ASSERT_TRUE(f);
    ASSERT_TRUE(append_account(*f, table[0]).ok());
    f.reset();
    EXPECT_TRUE(read_file("account.txt")
                    .ends_with(in_platform_lines("\n\t" + std::string(c.written) + "\n")));
    ASSERT_EQ(load(table), 1);
    EXPECT_EQ(table[0].balance, balance);
  }
}

// Every form of decimal number loads; one of at most six decimals exactly, one with more or with
// an exponent rounded once to the sixth decimal, halves away from zero. The rejected forms are in
// store_save_test.cc, where they stop the load.
TEST_F(StoreTest, ReaderTakesEveryDecimalForm) {
  const struct {
    const char* token;
    std::int64_t micros;
  } cases[] = {{"7", 7'000'000},
               {"+7", 7'000'000},
               {"-7", -7'000'000},
               {"7.", 7'000'000},
               {".5", 500'000},
               {"-.5", -500'000},
               {"+0.25", 250'000},
               {"1e2", 100'000'000},
               {"1E+2", 100'000'000},
               {"25e-1", 2'500'000},
               {"1e-50", 0},
               {"-0", 0},
               {"0.0000005", 1},
               {"-0.0000005", -1},
               {"0.00000049", 0},
               {"100.5500025", 100'550'003},
               {"1.00000050e3", 1'000'000'500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    write_file("account.txt", "1001 a b " + V + " " + c.token + "\n");
    bank::account_table table;
    ASSERT_EQ(load(table), 1);
    EXPECT_EQ(table[0].balance.micros(), c.micros);
  }
}

}  // namespace
}  // namespace bank::testing
