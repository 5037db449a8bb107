// The journal's entries as lines, their chain, the replay of a journal and the differences of
// two tables: the parts that say what a journal means, tested without the program.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "store/journal_entry.h"
#include "store/journal_replay.h"
#include "test_support.h"

namespace bank::testing {
namespace {

using bank::digest;
using bank::entry_kind;
using bank::journal_entry;
using bank::money;

// The two digests are only labels for the file before and after a change. No file is hashed to get
// them, and the tests rely only on the two being different.
const digest kFound = bank::digest_of("the file as found");
const digest kWritten = bank::digest_of("the file as written");

// An entry of each kind with every field its kind has.
journal_entry entry_of(entry_kind kind, std::int64_t sequence = 7) {
  journal_entry e;
  e.sequence = sequence;
  e.time = "2026-12-25T13:12:33+08:00";
  e.kind = kind;
  e.position = 3;
  e.number = "1001";
  e.name = "张三";
  e.idcard = "110101";
  e.password = bank::testing::kVerifier123456;
  // Money is counted in millionths: -10'500'000 is -10.5 and 310'000'001 is 310.000001, which
  // shows whether the sixth decimal survives the trip through a line.
  e.amount = money::from_micros(-10'500'000);
  e.balance = money::from_micros(310'000'001);
  // Already in escaped form, as an entry holds it: %0a stands for a newline and %20 for a space,
  // so the value has no separator inside it.
  e.rest = "%0a1004%20x";
  e.voided = 6;
  e.found_file = kFound;
  // A found entry describes a record as it was met and has no written file; the other kinds carry
  // both digests.
  e.written_file = kind == entry_kind::found ? std::nullopt : std::optional<digest>(kWritten);
  return e;
}

// The list is kept by hand. A kind added to the enum is tested for its round trip only once it is
// listed here too.
const entry_kind kKinds[] = {
    entry_kind::opening,         entry_kind::deposit,
    entry_kind::withdrawal,      entry_kind::password_change,
    entry_kind::holder_change,   entry_kind::closing,
    entry_kind::found,           entry_kind::outside_change,
    entry_kind::outside_removal, entry_kind::seal,
    entry_kind::kept_rest,       entry_kind::void_entry,
    entry_kind::confirmation,    entry_kind::rebuild,
    entry_kind::torn_line,
};

TEST(JournalEntry, EachKindReadsBackAsWritten) {
  digest previous = bank::digest_of("the entry before");
  for (entry_kind kind : kKinds) {
    journal_entry written = entry_of(kind);
    // Deposits and withdrawals take a positive amount and the kind gives the direction, so the
    // shared -10.5 is replaced. The outside change keeps its negative amount.
    if (kind == entry_kind::deposit || kind == entry_kind::withdrawal) {
      written.amount = money::from_micros(10'500'000);
    }
    // Formatting also stores the new chain digest in `written`, which is why the entry is not
    // const and why its chain can be compared below.
    std::string line = bank::format_entry(written, previous);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The parsed entry may hold views into `line`, so the line has to outlive it.
    std::optional<journal_entry> read = bank::parse_entry(line);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, kind);
    EXPECT_EQ(read->sequence, 7);
    EXPECT_EQ(read->time, written.time);
    EXPECT_EQ(read->found_file, written.found_file);
    EXPECT_EQ(read->written_file, written.written_file);
    EXPECT_EQ(read->chain, written.chain);
    // This is how a reader checks the chain: the digest of the entry before, combined with the
    // part of this line that the chain covers, must give the digest the line ends with.
    EXPECT_EQ(bank::chained_digest(previous, read->chained), read->chain);
    // From here the fields depend on the kind. A kind without a record has no position or number
    // to compare, and a field its line does not carry is left unchecked.
    if (kind == entry_kind::kept_rest) {
      EXPECT_EQ(read->rest, written.rest);
    } else if (kind == entry_kind::void_entry || kind == entry_kind::confirmation ||
               kind == entry_kind::torn_line) {
      EXPECT_EQ(read->voided, 6);
    } else if (kind == entry_kind::rebuild) {
      EXPECT_FALSE(read->names_record());
    } else {
      EXPECT_EQ(read->position, 3);
      EXPECT_EQ(read->number, "1001");
    }
  }
}

TEST(JournalEntry, BalancesHaveSixDecimalsAndTextsTheirStoredBytes) {
  journal_entry e = entry_of(entry_kind::outside_change);
  e.name = "\xd5\xc5\xc8\xfd";  // GBK, not UTF-8: kept as it is
  std::string line = bank::format_entry(e, digest{});
  EXPECT_NE(line.find(" 1001 \xd5\xc5\xc8\xfd 110101 "), std::string::npos) << line;
  // The balance comes before the amount. Both are padded to six decimals, so -10.5 is written as
  // -10.500000.
  EXPECT_NE(line.find(" 310.000001 -10.500000 "), std::string::npos) << line;
  EXPECT_EQ(bank::parse_entry(line)->name, "\xd5\xc5\xc8\xfd");
}

TEST(JournalEntry, ALineThatIsNoEntryIsRefused) {
  journal_entry e = entry_of(entry_kind::deposit);
  // One millionth is written as 0.000001. The balance 310.000001 ends in the same characters, so
  // the search for this field below includes the space in front of it.
  e.amount = money::from_micros(1);
  const std::string line = bank::format_entry(e, digest{});
  // Every line cut short, as a crash in mid-append leaves the last one.
  for (std::size_t length = 0; length < line.size(); ++length) {
    // The longest cut lacks just the last digit of the chain, so a chain that is too short has to
    // be refused even when its digits are good.
    EXPECT_FALSE(bank::parse_entry(line.substr(0, length))) << length;
  }
  // Parsing is strict about form: one space between fields, none at either end, a known kind, no
  // negative position and no field after the chain. The void line covers that last rule for a kind
  // with few fields.
  const std::string bad[] = {
      "",
      line + " ",
      " " + line,
      "x" + line,
      line.substr(0, line.size() - 1) + "g",  // a chain that is no digest
      std::string(line).replace(line.find("deposit"), 7, "deposix"),
      std::string(line).replace(line.find(" 0.000001"), 1, "  "),
      std::string(line).replace(line.find(" 3 "), 3, " -3 "),
      std::string("7 2026-12-25T13:12:33+08:00 void 6 - - ").append(32, '0') + " extra",
  };
  for (const std::string& b : bad) EXPECT_FALSE(bank::parse_entry(b)) << b;
}

TEST(JournalEntry, EveryChangedByteIsFound) {
  journal_entry e = entry_of(entry_kind::deposit);
  e.amount = money::from_micros(1'000'000);
  const digest previous = bank::digest_of("before");
  const std::string line = bank::format_entry(e, previous);
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::string changed = line;
    // A '1' becomes '2' and any other byte becomes '1', so the line really differs at each
    // position, the digits of the chain included.
    changed[i] = changed[i] == '1' ? '2' : '1';
    std::optional<journal_entry> read = bank::parse_entry(changed);
    // Parsing is not given the previous digest, so it can refuse only a malformed line. A change
    // that leaves the line well formed, such as another digit in the balance, shows up when the
    // chain is computed again.
    EXPECT_TRUE(!read || bank::chained_digest(previous, read->chained) != read->chain) << i;
  }
}

TEST(JournalEntry, TheKeptRestComesBackByteForByte) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  // The empty rest and a lone "-" must both come back as they were, so their tokens have to
  // differ. A lone "%" must not be taken for the start of an escape.
  for (const std::string& rest : {std::string(), std::string("-"), std::string("%"),
                                  std::string("\n1004 x\r\n y"), every_byte}) {
    std::string token = bank::escape_rest(rest);
    EXPECT_FALSE(token.empty());
    // A byte above the space can be neither a separator nor a line end. The cast matters where
    // char is signed: bytes from 0x80 up would otherwise be negative and fail the comparison.
    for (char c : token) EXPECT_GT(static_cast<unsigned char>(c), ' ') << token;
    EXPECT_EQ(bank::unescape_rest(token), rest);
  }
  // An escape cut short and one without hex digits are refused, not passed on as plain text.
  EXPECT_FALSE(bank::unescape_rest("%2"));
  EXPECT_FALSE(bank::unescape_rest("%zz"));
}

TEST(JournalEntry, AClearPasswordInAnEntryIsToldFromAVerifier) {
  journal_entry e = entry_of(entry_kind::found);
  // The answer depends on the kind as well as the text: below, the same "123456" counts in a found
  // entry and not in a deposit.
  EXPECT_FALSE(e.holds_clear_password());
  e.password = "123456";
  EXPECT_TRUE(e.holds_clear_password());
  e.kind = entry_kind::deposit;  // no PASSWORD field
  EXPECT_FALSE(e.holds_clear_password());
}

TEST(JournalEntry, AClearPasswordIsWrittenAsTheSameValue) {
  // A clear password is a float, so the token needs enough digits to give the same float back.
  // 123456789 is stored as 123456792, and 1e-30 would become zero if written with six decimals.
  for (float value : {123456.0f, 123456789.0f, 0.1f, -5.0f, 1e30f, 1e-30f}) {
    std::string token = bank::password_token(bank::password::in_clear(value));
    std::optional<bank::password> back = bank::password::from_token(token);
    ASSERT_TRUE(back) << token;
    EXPECT_TRUE(back->same_stored(bank::password::in_clear(value))) << token;
  }
}

// ---- The replay -------------------------------------------------------------------------------

// Lines of a journal, numbered from 1, each chained to the one before.
class journal_lines_of {
 public:
  journal_entry& add(entry_kind kind) {
    // The sequence is the count so far plus one, so the first entry is 1. Tests name entries by
    // these numbers in `voided`, and adding a line in the middle shifts those after it.
    entries_.push_back(entry_of(kind, static_cast<std::int64_t>(entries_.size()) + 1));
    journal_entry& e = entries_.back();
    e.position = 0;
    e.password = bank::testing::kVerifier123456;
    e.written_file = std::nullopt;
    // The reference points into the vector and may dangle after the next add, so callers set their
    // fields before they add another entry.
    return e;
  }
  // Keeps a text for the entries' views.
  std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }
  // Replayed with the account file now the one that `file_now` names: by default the file as the
  // last change wrote it, which takes that change as done.
  bank::journal_replay replay(const std::optional<digest>& file_now = kWritten,
                              const bank::account_table* file = nullptr) {
    // Each call starts from an empty replay, so one set of lines can be replayed against several
    // states of the file.
    bank::journal_replay r;
    // Each entry is expected to fit. Tests of entries that do not fit therefore feed a replay by
    // hand.
    for (const journal_entry& e : entries_) EXPECT_TRUE(r.add(e)) << e.sequence;
    // Finishing comes after the last entry, because only then is it known which change has nothing
    // later to settle it.
    r.finish(file_now, file);
    return r;
  }

 private:
  std::vector<journal_entry> entries_;
  // A deque, because appending to it leaves the existing strings where they are. In a vector,
  // growth would move short strings and leave the entries' views dangling.
  std::deque<std::string> texts_;
};

journal_entry& found(journal_lines_of& j, int position, std::string number, money balance) {
  journal_entry& e = j.add(entry_kind::found);
  e.position = position;
  // The number may be built at run time, so its text is stored in `j` and the entry views that
  // copy.
  e.number = j.keep(std::move(number));
  e.balance = balance;
  return e;
}

journal_entry& change(journal_lines_of& j, entry_kind kind, int position, std::string_view number,
                      money amount, money balance) {
  journal_entry& e = j.add(kind);
  e.position = position;
  // Unlike in found(), the text is not kept here: callers pass literals or otherwise keep it alive
  // as long as `j` is used.
  e.number = number;
  e.amount = amount;
  e.balance = balance;
  // Every change made here goes from kFound to kWritten, so the digest given to replay() decides
  // whether the last one counts as done.
  e.found_file = kFound;
  e.written_file = kWritten;
  return e;
}

TEST(JournalReplay, GivesTheRecordsAndTheirBalances) {
  journal_lines_of j;
  found(j, 0, "1001", money::yuan(100));
  found(j, 1, "1002", money::yuan(50)).written_file = kFound;
  change(j, entry_kind::deposit, 1, "1002", money::yuan(10), money::yuan(60));
  change(j, entry_kind::withdrawal, 0, "1001", money::yuan(30), money::yuan(70));
  // Closing position 0 moves 1002 from 1 to 0, so the opening that follows puts the new 1001 at
  // position 1, the end of the table.
  change(j, entry_kind::closing, 0, "1001", {}, money::yuan(70));
  change(j, entry_kind::opening, 1, "1001", {}, money::yuan(5));
  bank::journal_replay r = j.replay();
  ASSERT_EQ(r.table().size(), 2);
  EXPECT_EQ(r.table()[0].number.view(), "1002");
  EXPECT_EQ(r.table()[0].balance, money::yuan(60));
  EXPECT_EQ(r.table()[1].number.view(), "1001");
  EXPECT_EQ(r.table()[1].balance, money::yuan(5));
  EXPECT_EQ(r.last_sequence(), 6);
}

TEST(JournalReplay, AVoidUndoesTheChangeAndItsSealsAndACrashTheLastChange) {
  journal_lines_of j;
  // The password starts in clear so that a seal is visible: the seal replaces it with a verifier,
  // and undoing the seal brings the clear value back.
  found(j, 0, "1001", money::yuan(100)).password = "123456";
  journal_entry& seal = j.add(entry_kind::seal);
  seal.number = "1001";
  change(j, entry_kind::deposit, 0, "1001", money::yuan(1), money::yuan(101));
  // Entry 3 is the first deposit. Its void takes the balance from 101 back to 100, and the second
  // deposit then starts from there to reach 102.
  j.add(entry_kind::void_entry).voided = 3;
  change(j, entry_kind::deposit, 0, "1001", money::yuan(2), money::yuan(102));
  // The file is still the one the last change found: a crash kept that change from it.
  bank::journal_replay r = j.replay(kFound);
  EXPECT_EQ(r.cut_short(), 5);
  ASSERT_EQ(r.table().size(), 1);
  EXPECT_EQ(r.table()[0].balance, money::yuan(100));
  EXPECT_TRUE(r.table()[0].pass.clear_value());  // the seal went with its change
  // With the file as that change wrote it, it stands.
  EXPECT_EQ(j.replay(kWritten).table()[0].balance, money::yuan(102));
}

TEST(JournalReplay, AnEntryThatDoesNotFitWhatCameBeforeIsSaidOnce) {
  // Fed by hand, since journal_lines_of expects every entry to be accepted.
  bank::journal_replay by_hand;
  journal_entry f = entry_of(entry_kind::found, 1);
  f.position = 0;
  f.written_file = std::nullopt;
  f.balance = money::yuan(100);
  EXPECT_TRUE(by_hand.add(f));
  journal_entry d = entry_of(entry_kind::deposit, 2);
  d.position = 0;
  d.amount = money::yuan(1);
  // 100 plus 1 is 101, so 102 does not fit. The replay still takes 102 as the balance, which is
  // why the next deposit of 1 fits with 103 and one wrong entry is not reported again.
  d.balance = money::yuan(102);
  EXPECT_FALSE(by_hand.add(d));
  d.sequence = 3;
  d.balance = money::yuan(103);
  EXPECT_TRUE(by_hand.add(d));  // it follows the entry before, as written
  d.sequence = 4;
  d.number = "1002";  // no such record at that place
  EXPECT_FALSE(by_hand.add(d));
  EXPECT_EQ(by_hand.table()[0].balance, money::yuan(103));
}

TEST(JournalReplay, AClosingInAFileOfMoreRecordsThanATableTakesTheNextFromTheRest) {
  journal_lines_of j;
  // The table is filled to its capacity, so the record 2000 can only live in the kept rest until a
  // place is free.
  for (int i = 0; i < bank::kCapacity; ++i) {
    std::string number = "A";
    number += std::to_string(i);
    found(j, i, number, money::yuan(1));
  }
  journal_entry& rest = j.add(entry_kind::kept_rest);
  std::string extra = "\n2000 x y ";
  extra += bank::testing::kVerifier123456;
  extra += " 7.000000\n";
  // The rest is stored escaped, as in a journal line, and the escaped text is a temporary that has
  // to be kept for the view.
  rest.rest = j.keep(bank::escape_rest(extra));
  rest.written_file = kFound;
  // The closing frees one place and the first record of the rest fills it at the end. The size
  // stays at capacity, and nothing of the rest remains, not even its line ends.
  change(j, entry_kind::closing, 0, "A0", {}, money::yuan(1));
  bank::journal_replay r = j.replay();
  ASSERT_EQ(r.table().size(), bank::kCapacity);
  EXPECT_EQ(r.table()[bank::kCapacity - 1].number.view(), "2000");
  EXPECT_EQ(r.table().kept_rest(), "");
}

// A confirmation settles its change whatever the file says after; one that names another change
// does not fit. A change with no confirmation is decided by the file.
TEST(JournalReplay, AConfirmationSettlesItsChange) {
  for (bool confirmed : {true, false}) {
    journal_lines_of j;
    found(j, 0, "1001", money::yuan(100)).written_file = kFound;
    change(j, entry_kind::deposit, 0, "1001", money::yuan(10), money::yuan(110));
    // Entry 2 is the deposit, the second line after the found record.
    if (confirmed) j.add(entry_kind::confirmation).voided = 2;
    // The file as the deposit found it, changed since in another record.
    bank::account_table file;
    file.push_back(bank::testing::stored_record("1001", "n", "i", money::yuan(100)));
    file.push_back(bank::testing::stored_record("1002", "n", "i", money::yuan(5)));
    // The digest matches neither side of the deposit, so the record decides: 1001 holds 100, what
    // the deposit found, and not 110. Unconfirmed, entry 2 is dropped and reported as cut short;
    // confirmed, it stands at 110.
    bank::journal_replay r = j.replay(bank::digest_of("another file"), &file);
    EXPECT_EQ(r.table()[0].balance, confirmed ? money::yuan(110) : money::yuan(100)) << confirmed;
    EXPECT_EQ(r.cut_short(), confirmed ? 0 : 2);
  }
  bank::journal_replay by_hand;
  journal_entry f = entry_of(entry_kind::found, 1);
  f.position = 0;
  f.balance = money::yuan(100);
  EXPECT_TRUE(by_hand.add(f));
  journal_entry confirmation = entry_of(entry_kind::confirmation, 2);
  // Entry 1 is a found record, which leaves nothing to confirm.
  confirmation.voided = 1;  // no change
  EXPECT_FALSE(by_hand.add(confirmation));
}

// However many seals name a record before a change, a void of the change gives the record back as
// it was before the first of them.
TEST(JournalReplay, AVoidUndoesEverySealOfItsChange) {
  journal_lines_of j;
  found(j, 0, "1001", money::yuan(100)).password = "123456";
  for (int i = 0; i < 1000; ++i) {
    journal_entry& seal = j.add(entry_kind::seal);
    seal.number = "1001";
  }
  change(j, entry_kind::deposit, 0, "1001", money::yuan(1), money::yuan(101));
  // The found record is 1 and the seals are 2 to 1001, so the deposit is 1002. Undoing only the
  // nearest seal would leave a verifier in place of the clear password.
  j.add(entry_kind::void_entry).voided = 1002;
  bank::journal_replay r = j.replay(kFound);
  EXPECT_EQ(r.table()[0].balance, money::yuan(100));
  EXPECT_TRUE(r.table()[0].pass.clear_value());
}

// How the file decides a change that no later entry settles: done when the file is the one it
// wrote or its record holds the change's result and not what it found; never done without a file
// to decide by, nor when its result is what it found.
struct doubt_case {
  const char* name;
  entry_kind kind;
  money amount, balance;                          // of the change
  // Empty stands for a digest that is neither kFound nor kWritten, which leaves the decision to
  // the records.
  std::optional<digest> file_now;                 // the file's digest
  std::vector<std::pair<const char*, int>> file;  // numbers and balances; none: no file
  // Passes neither a digest nor a table. With this false, an empty list is a file that has no
  // records, as when an opening did not reach it.
  bool no_file;
  bool reached;
};

// GoogleTest finds this by its namespace and prints the case's name instead of its raw bytes.
void PrintTo(const doubt_case& c, std::ostream* os) {
  *os << c.name;
}

// All cases are about number 1001. What the change found follows from its amount and balance: a
// withdrawal of 50 that leaves 60 found 110, so a file holding 110 does not have it yet.
const doubt_case kDoubtCases[] = {
    {"AsItWroteIt",
     entry_kind::deposit,
     money::yuan(10),
     money::yuan(110),
     kWritten,
     {},
     false,
     true},
    {"AsItFoundIt",
     entry_kind::deposit,
     money::yuan(10),
     money::yuan(110),
     kFound,
     {},
     false,
     false},
    {"TheRecordHoldsTheResult",
     entry_kind::deposit,
     money::yuan(10),
     money::yuan(110),
     {},
     {{"1002", 7}, {"1001", 110}},
     false,
     true},
    {"TheRecordHoldsWhatWasFound",
     entry_kind::withdrawal,
     money::yuan(50),
     money::yuan(60),
     {},
     {{"1001", 110}, {"1002", 9}},
     false,
     false},
    {"TheRecordHoldsNeither",
     entry_kind::deposit,
     money::yuan(10),
     money::yuan(110),
     {},
     {{"1001", 500}},
     false,
     false},
    {"TheResultIsWhatWasFound",
     entry_kind::deposit,
     money(),
     money::yuan(100),
     {},
     {{"1001", 100}},
     false,
     false},
    {"NoFileToDecideBy",
     entry_kind::deposit,
     money::yuan(10),
     money::yuan(110),
     {},
     {},
     true,
     false},
    {"AClosingWhoseRecordIsGone",
     entry_kind::closing,
     money(),
     money::yuan(100),
     {},
     {{"1002", 5}},
     false,
     true},
    {"AClosingWhoseRecordIsThere",
     entry_kind::closing,
     money(),
     money::yuan(100),
     {},
     {{"1001", 100}},
     false,
     false},
    {"AnOpeningWhoseRecordIsThere",
     entry_kind::opening,
     money(),
     money::yuan(20),
     {},
     {{"1001", 20}},
     false,
     true},
    {"AnOpeningWhoseRecordIsNot",
     entry_kind::opening,
     money(),
     money::yuan(20),
     {},
     {},
     false,
     false},
};

class ChangeInDoubt : public ::testing::TestWithParam<doubt_case> {};

TEST_P(ChangeInDoubt, IsDecidedByTheFile) {
  const doubt_case& c = GetParam();
  bank::change_in_doubt change;
  change.sequence = 5;
  change.kind = c.kind;
  // Name and ID match those given to the stored records below, so that the balance is what sets
  // the cases apart.
  change.number = "1001";
  change.name = "n";
  change.idcard = "i";
  change.password = bank::testing::kVerifier123456;
  change.amount = c.amount;
  change.balance = c.balance;
  change.found = kFound;
  // A deposit of nothing leaves the file as it was, so both digests are the same. Openings and
  // closings also have a zero amount here but do change the file, hence the test of the kind.
  change.written = c.amount == money() && c.kind == entry_kind::deposit ? kFound : kWritten;
  bank::account_table file;
  for (auto [number, yuan] : c.file) {
    file.push_back(
        bank::testing::stored_record(number, "n", "i", money::from_micros(yuan * 1'000'000LL)));
  }
  const std::optional<digest> digest_now =
      c.file_now ? c.file_now : std::optional<digest>(bank::digest_of("a file edited by hand"));
  EXPECT_EQ(bank::reached_file(change, c.no_file ? std::nullopt : digest_now,
                               c.no_file ? nullptr : &file),
            c.reached);
}

INSTANTIATE_TEST_SUITE_P(Journal, ChangeInDoubt, ::testing::ValuesIn(kDoubtCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Differences ------------------------------------------------------------------------------

struct difference_case {
  const char* name;
  std::vector<std::pair<const char*, int>> from, to;  // numbers and balances
  // In the order they are reported, which the test compares as well.
  std::vector<std::pair<entry_kind, int>> found;      // kinds and positions
};

void PrintTo(const difference_case& c, std::ostream* os) {
  *os << c.name;
}

// Name and ID are the same in every record, so two tables differ only in numbers, balances and
// places.
bank::account_table table_of(const std::vector<std::pair<const char*, int>>& records) {
  bank::account_table t;
  for (auto [number, yuan] : records) {
    t.push_back(
        bank::testing::stored_record(number, "n", "i", money::from_micros(yuan * 1'000'000LL)));
  }
  return t;
}

class TableDifferences : public ::testing::TestWithParam<difference_case> {};

TEST_P(TableDifferences, AreTheRecordsGoneChangedAndNew) {
  const difference_case& c = GetParam();
  bank::account_table from = table_of(c.from);
  bank::account_table to = table_of(c.to);
  std::vector<std::pair<entry_kind, int>> got;
  for (const bank::record_difference& d : bank::differences(from, to)) {
    got.emplace_back(d.kind, d.position);
  }
  EXPECT_EQ(got, c.found);
}

// Positions hold when the differences are applied in order. AllGone removes 1 before 0, so the
// second removal still points at its record; Moved removes "1" at 0, then puts it back at 1,
// behind "2". In NumberTwice the second record of a number is matched with the second, not the
// first.
const difference_case kDifferenceCases[] = {
    {"Same", {{"1", 1}, {"2", 2}}, {{"1", 1}, {"2", 2}}, {}},
    {"BalanceChanged",
     {{"1", 1}, {"2", 2}},
     {{"1", 1}, {"2", 5}},
     {{entry_kind::outside_change, 1}}},
    {"Added", {{"1", 1}}, {{"0", 0}, {"1", 1}}, {{entry_kind::found, 0}}},
    {"Removed",
     {{"1", 1}, {"2", 2}, {"3", 3}},
     {{"1", 1}, {"3", 3}},
     {{entry_kind::outside_removal, 1}}},
    {"Moved",
     {{"1", 1}, {"2", 2}},
     {{"2", 2}, {"1", 1}},
     {{entry_kind::outside_removal, 0}, {entry_kind::found, 1}}},
    {"NumberTwice", {{"1", 1}, {"1", 2}}, {{"1", 1}, {"1", 3}}, {{entry_kind::outside_change, 1}}},
    {"AllNew", {}, {{"1", 1}, {"2", 2}}, {{entry_kind::found, 0}, {entry_kind::found, 1}}},
    {"AllGone",
     {{"1", 1}, {"2", 2}},
     {},
     {{entry_kind::outside_removal, 1}, {entry_kind::outside_removal, 0}}},
};

// The case names become part of the test names, so they must be unique within the suite and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Journal, TableDifferences, ::testing::ValuesIn(kDifferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bank::testing
