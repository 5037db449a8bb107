// Garbage at every prompt: a pseudo-random session of more than 10,000 tokens, made with a fixed
// seed, that walks through every menu and operation and puts junk before nearly every answer:
// words, "nan" and "inf", numbers too large for their conversion, overlong texts, bytes of GBK
// and UTF-8 Chinese, control characters and escape sequences. The walk keeps a model of the
// accounts, so it knows where each token lands; the program must refuse exactly the junk the model
// says it refuses, never crash or hang, and leave a file of valid records that match the model.
// The model counts money in millionths of a yuan with plain integers, knowing the value of each
// amount it types from how it made the token, so every balance must match to the millionth.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "reliability_support.h"

namespace bank::testing {
namespace {

constexpr std::string_view kNotANumber = "\t输入无效，请输入一个数字：";
constexpr std::string_view kBadText = "\t输入无效（最多19个字节，不能含控制字符），请重新输入：";

constexpr std::int64_t kMicrosPerYuan = 1'000'000;

struct model_account {
  std::string number, name, idcard;
  float password;
  std::string password_typed;  // a token that gives that password
  std::int64_t balance;        // in millionths of a yuan
};

// A typed amount and its value in millionths of a yuan, rounded as the program must round it.
struct typed_amount {
  std::string token;
  std::int64_t micros;
};

// What the program should say, counted.
struct tally {
  size_t not_a_number = 0, bad_text = 0, deposits = 0, withdrawals = 0, refused_amounts = 0,
         short_balances = 0, changes = 0, openings = 0, closings = 0, holder_changes = 0,
         numbers_in_use = 0;
};

class walk {
 public:
  explicit walk(unsigned seed) : random_(seed) {
    for (int i = 0; i < 12; ++i) {
      accounts_.push_back({std::to_string(3000 + i), "holder" + std::to_string(i),
                           "ID" + std::to_string(i), 123456.0f, kSharedPassword,
                           100 * i * kMicrosPerYuan});
    }
    initial_ = accounts_;
  }

  void run(size_t min_tokens) {
    enum { main_menu, user_menu, admin_menu } at = main_menu;
    while (tokens_.count < min_tokens) {
      switch (at) {
        case main_menu: {
          junk_ints();
          int pick = uniform(100);
          if (pick < 45 && budget_ > 0) {
            if (chance(10)) {
              put("1x");  // the rest, "x", meets the depositor menu's prompt
              ++said.not_a_number;
            } else {
              put("1");
            }
            at = user_menu;
          } else if (pick < 85 && budget_ > 0) {
            put("2");
            if (admin_entry()) at = admin_menu;
          } else {
            put(unlisted(true));
          }
          break;
        }
        case user_menu: {
          junk_ints();
          int pick = uniform(100);
          if (budget_ <= 0 || pick < 8) {
            put(chance(50) ? "0" : unlisted(false));
            if (tokens_.last == "0") at = main_menu;
          } else if (pick < 40) {
            put("1");
            money_passes(true);
          } else if (pick < 70) {
            put("2");
            money_passes(false);
          } else if (pick < 85) {
            put("3");
            find();
          } else if (pick < 93) {
            put("4");
            change();
          } else {
            put(unlisted(false));
          }
          break;
        }
        case admin_menu: {
          junk_ints();
          int pick = uniform(100);
          if (pick < 18) {
            put("1");
            add();
          } else if (pick < 33 && budget_ > 0) {
            put("2");
            del();
          } else if (pick < 48 && budget_ > 0) {
            put("3");
            mod();
          } else if (pick < 75) {
            put("4");
            search();
          } else if (pick < 85) {
            put("5");
          } else if (pick < 93 && budget_ > 0) {
            put("0");
            at = main_menu;
          } else {
            put(unlisted(false));
          }
          break;
        }
      }
    }
  }

  std::string input;
  tally said;
  const std::vector<model_account>& accounts() const { return accounts_; }
  const std::vector<model_account>& initial() const { return initial_; }
  size_t token_count() const { return tokens_.count; }
  int budget_left() const { return budget_; }

 private:
  struct token_log {
    size_t count = 0;
    std::string last;
  };

  int uniform(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool chance(int percent) { return uniform(100) < percent; }

  void put(const std::string& token) {
    static const char* kSeparators[] = {" ", "\n", "\t", "\r\n", "  \n", "\v", "\f"};
    input += token;
    input += kSeparators[uniform(7)];
    ++tokens_.count;
    tokens_.last = token;
  }

  // A token that no number conversion takes: it does not begin with a number.
  std::string junk_word() {
    static const char* kWords[] = {"abc",
                                   "x",
                                   "nan",
                                   "NaN",
                                   "inf",
                                   "-inf",
                                   "infinity",
                                   "+",
                                   "-",
                                   ".",
                                   "-.",
                                   "+.",
                                   "e5",
                                   "E",
                                   "--1",
                                   "+-2",
                                   "张三",
                                   "\xd5\xc5\xc8\xfd",
                                   "\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89",
                                   "\x01\x02",
                                   "\x1b[31m",
                                   "\x7f",
                                   "\x1b[2J\x1b[H",
                                   "%s%n%d",
                                   "\xff\xfe",
                                   "\xc0\x80"};
    if (chance(70)) return kWords[uniform(sizeof kWords / sizeof *kWords)];
    if (chance(20)) return std::string(20 + uniform(300), "AZaz"[uniform(4)]);
    return random_bytes(1 + uniform(40), false);
  }

  // Bytes of a token (no whitespace), starting with one that cannot begin a number; with
  // `storable`, none of them a control byte either.
  std::string random_bytes(int length, bool storable) {
    std::string bytes;
    while (static_cast<int>(bytes.size()) < length) {
      auto b = static_cast<char>(uniform(256));
      if (is_blank(b)) continue;
      if (storable && (static_cast<unsigned char>(b) < 0x20 || b == 0x7f)) continue;
      if (bytes.empty() && ((b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.')) continue;
      bytes += b;
    }
    return bytes;
  }

  // Junk before a "%d" answer: words, and numbers outside the 32-bit range.
  void junk_ints() {
    static const char* kHuge[] = {"2147483648", "-2147483649", "99999999999", "99999999999x",
                                  "1000000000000000000000000000000000000000"};
    for (int n = junk_count(); n > 0; --n) {
      put(chance(80) ? junk_word() : kHuge[uniform(5)]);
      ++said.not_a_number;
    }
  }

  // Junk before a password: words, and numbers that no finite 32-bit value holds.
  void junk_floats() {
    static const char* kHuge[] = {"1e39", "-1e39", "1e99999", "3.5e38",
                                  "100000000000000000000000000000000000000000"};
    for (int n = junk_count(); n > 0; --n) {
      put(chance(80) ? junk_word() : kHuge[uniform(5)]);
      ++said.not_a_number;
    }
  }

  // Junk before an amount: words, and numbers beyond the range of money, a millionth past either
  // end included, which a 32-bit value would mostly hold.
  void junk_amounts() {
    static const char* kHuge[] = {"1e13",
                                  "-1e13",
                                  "9223372036854.775808",
                                  "-9223372036854.775809",
                                  "9223372036854.7758075",
                                  "3e38",
                                  "1e39",
                                  "1e99999"};
    for (int n = junk_count(); n > 0; --n) {
      put(chance(70) ? junk_word() : kHuge[uniform(8)]);
      ++said.not_a_number;
    }
  }

  int junk_count() {
    int n = 0;
    while (n < 6 && chance(70)) ++n;
    return n;
  }

  // A number that no menu lists (never 0 or 3 at the main menu: those end the program).
  std::string unlisted(bool main) {
    static const int kNumbers[] = {7, -1, 6, 9, 42, 2147483647, -2147483647 - 1, 100};
    std::string n = std::to_string(kNumbers[uniform(8)]);
    if (main && chance(20)) {
      put(n + "x");  // unlisted; then "x" meets the prompt of the menu drawn again
      ++said.not_a_number;
      return "007";
    }
    return chance(10) && n[0] != '-' ? "+" + n : n;
  }

  typed_amount amount() {
    static const typed_amount kAmounts[] = {{"0", 0},
                                            {"-0", 0},
                                            {"12.5", 12'500'000},
                                            {"100", 100'000'000},
                                            {"0.01", 10'000},
                                            {"5", 5'000'000},
                                            {"4.99", 4'990'000},
                                            {"4.9999995", 5'000'000},
                                            {"-5", -5'000'000},
                                            {"-0.0000005", -1},
                                            {"-0.0000004", 0},
                                            {"1e-30", 0},
                                            {"0.0000005", 1},
                                            {"0.005", 5'000},
                                            {"99999999999", 99'999'999'999'000'000},
                                            {"9e12", 9'000'000'000'000'000'000},
                                            {"9223372036854.775807", INT64_MAX},
                                            {".5", 500'000},
                                            {"5.", 5'000'000},
                                            {"+7.25", 7'250'000},
                                            {"1E3", 1'000'000'000},
                                            {"2147483648", 2'147'483'648'000'000},
                                            {"0.1", 100'000},
                                            {"999.99", 999'990'000}};
    if (chance(30)) {
      // Yuan and one or two digits of fen: "7.5" is 7.50.
      int whole = uniform(100000) / 100;
      int fraction = uniform(100);
      std::int64_t micros = whole * kMicrosPerYuan + fraction * (fraction < 10 ? 100'000 : 10'000);
      return {std::to_string(whole) + "." + std::to_string(fraction), micros};
    }
    if (chance(15)) {
      // Eight decimals: rounded at the sixth, halves up (the amount is positive).
      int hundredths = uniform(1'000'000'000);  // of a millionth
      std::string eight = std::to_string(hundredths % 100'000'000);
      eight.insert(0, 8 - eight.size(), '0');
      return {std::to_string(hundredths / 100'000'000) + "." + eight,
              hundredths / 100 + (hundredths % 100 >= 50 ? 1 : 0)};
    }
    return kAmounts[uniform(sizeof kAmounts / sizeof *kAmounts)];
  }

  std::string password_token() {
    static const char* kPasswords[] = {"654321", "0",        "-0",        "1.5",     "1e30",
                                       "777",    "123456.0", "1.23456e5", "16777217"};
    if (chance(30)) return std::to_string(uniform(1000000));
    return kPasswords[uniform(9)];
  }

  // "%d" answer to a repeat question: 2 ends; the walk rarely ends a money session, so that
  // one login serves many passes.
  // A next pass that would cost a hash or a test ends once the budget is spent.
  bool repeat(int end_percent, bool next_pass_costs) {
    junk_ints();
    if (chance(end_percent) || (next_pass_costs && budget_ <= 0)) {
      put("2");
      return false;
    }
    static const char* kGoOn[] = {"1", "0", "5", "-1", "99", "+1"};
    put(kGoOn[uniform(6)]);
    return true;
  }

  // A login ("%s %f"); the position of the account it opens, or -1.
  int login() {
    std::string number;
    int known = -1;
    if (!accounts_.empty() && chance(75)) {
      known = uniform(static_cast<int>(accounts_.size()));
      number = accounts_[known].number;
    } else {
      number = chance(50) ? junk_word() : std::to_string(3000 + uniform(40));
    }
    put(number);
    junk_floats();
    std::string typed =
        known >= 0 && chance(80) ? accounts_[known].password_typed : password_token();
    put(typed);
    float pass = std::strtof(typed.c_str(), nullptr);
    int tested = 0;
    for (size_t i = 0; i < accounts_.size(); ++i) {
      if (accounts_[i].number != number) continue;
      ++tested;
      if (accounts_[i].password == pass) {
        budget_ -= tested;
        return static_cast<int>(i);
      }
    }
    budget_ -= std::max(tested, 1);
    return -1;
  }

  void money_passes(bool deposit) {
    int at = login();
    if (at < 0) return;
    do {
      // Each pass's commit starts from the balance as the file holds it now.
      std::int64_t& balance = accounts_[at].balance;
      junk_amounts();
      typed_amount typed = amount();
      bool mixed = chance(10);
      put(mixed ? typed.token + "xyz" : typed.token);
      std::int64_t a = typed.micros;
      std::int64_t sum = 0;
      if (deposit) {
        if (a < 0 || __builtin_add_overflow(balance, a, &sum)) {
          ++said.refused_amounts;
        } else {
          balance = sum;
          ++said.deposits;
        }
      } else if (a < 0) {
        ++said.refused_amounts;
      } else if (a > balance) {
        ++said.short_balances;
      } else {
        balance -= a;
        ++said.withdrawals;
      }
      if (mixed) ++said.not_a_number;  // "xyz" meets the repeat question
    } while (repeat(3, false));
  }

  void find() { login(); }

  void change() {
    int at = login();
    if (at < 0) return;
    junk_floats();
    std::string typed = password_token();
    put(typed);
    accounts_[at].password = std::strtof(typed.c_str(), nullptr);
    accounts_[at].password_typed = typed;
    --budget_;
    ++said.changes;
  }

  // A "%s" answer for a text field, after texts that it refuses.
  std::string field() {
    while (chance(40)) {
      if (chance(50)) {
        put(std::string(20 + uniform(40), "ab\xe4\xb8\x89"[uniform(4)]));
      } else {
        std::string t = random_bytes(1 + uniform(10), true);
        t.insert(static_cast<size_t>(uniform(static_cast<int>(t.size()) + 1)), 1,
                 "\x01\x1b\x7f\x08"[uniform(4)]);
        put(t);
      }
      ++said.bad_text;
    }
    std::string t;
    int kind = uniform(4);
    if (kind == 0) {
      t = "张三";
    } else if (kind == 1) {
      t = "\xd5\xc5\xc8\xfd" + std::to_string(uniform(100));
    } else if (kind == 2) {
      t = random_bytes(19, true);
    } else {
      t = random_bytes(1 + uniform(19), true);
    }
    put(t);
    return t;
  }

  void add() {
    model_account a;
    if (chance(30) && !accounts_.empty()) {
      a.number = accounts_[uniform(static_cast<int>(accounts_.size()))].number;  // in use already
      put(a.number);
    } else {
      a.number = field();
    }
    a.name = field();
    a.idcard = field();
    junk_floats();
    a.password_typed = password_token();
    put(a.password_typed);
    a.password = std::strtof(a.password_typed.c_str(), nullptr);
    junk_amounts();
    // An opening that is accepted costs a hash: once the budget is spent, only refused ones.
    typed_amount typed = budget_ > 0 ? amount() : typed_amount{"4.9999994", 4'999'999};
    put(typed.token);
    if (typed.micros < 5 * kMicrosPerYuan) return;
    // One number, one account: refused at the commit, after all five answers.
    for (const model_account& held : accounts_) {
      if (held.number == a.number) {
        --budget_;
        ++said.numbers_in_use;
        return;
      }
    }
    a.balance = typed.micros;
    accounts_.push_back(a);
    --budget_;
    ++said.openings;
  }

  void del() {
    // One table for the whole visit: closings change it and the file alike.
    for (;;) {
      int at = login();
      if (at < 0) return;
      accounts_.erase(accounts_.begin() + at);
      ++said.closings;
      if (!repeat(30, true)) return;
    }
  }

  void mod() {
    for (;;) {
      int at = login();
      if (at < 0) return;
      accounts_[at].name = field();
      accounts_[at].idcard = field();
      ++said.holder_changes;
      if (!repeat(30, true)) return;
    }
  }

  void search() {
    for (;;) {
      std::string number = !accounts_.empty() && chance(60)
                               ? accounts_[uniform(static_cast<int>(accounts_.size()))].number
                               : junk_word();
      put(number);
      bool found = false;
      for (const model_account& a : accounts_) found = found || a.number == number;
      if (!found || !repeat(30, false)) return;
    }
  }

  // Choice 2 at the main menu: the administrator's set-up or login; true when the menu opens.
  bool admin_entry() {
    if (admin_password_.empty()) {
      std::string first = chance(50) ? random_bytes(1 + uniform(30), false) : "adm";
      put(first);
      if (chance(30)) {
        put(first + "!");
        return false;
      }
      put(first);
      admin_password_ = first;
      --budget_;
      return true;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      --budget_;
      if (chance(75)) {
        put(admin_password_);
        return true;
      }
      put(admin_password_ + "?");
    }
    return false;
  }

  std::mt19937 random_;
  std::vector<model_account> accounts_;
  std::vector<model_account> initial_;
  std::string admin_password_;
  token_log tokens_;
  int budget_ = 160;  // Argon2 hashes and tests, some 40 ms each
};

TEST(Garbage, AtEveryPromptNeitherCrashesNorHangsAndLeavesValidRecords) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "thousands of answers to what is above the platform, the same code on both: natively only");
  walk w(20240612);
  w.run(10000);
  ASSERT_GE(w.token_count(), 10000u);

  std::vector<account> start;
  for (const model_account& a : w.initial()) {
    start.push_back({a.number, a.name, a.idcard, kSharedVerifier, money::from_micros(a.balance)});
  }
  sandbox box;
  box.write_file(kAccountFile, saved_form(start));
  run_options options;
  options.timeout_seconds = 240;
  run_result r = run_bank(box, w.input, options);
  ASSERT_FALSE(r.timed_out);
  ASSERT_TRUE(r.exited) << r.err.substr(0, 4000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.ends_with("\n\x1b[0m"));

  // Every token landed where the model says: each piece of junk was refused, each answer taken.
  const tally& t = w.said;
  for (size_t seen : {t.bad_text, t.deposits, t.withdrawals, t.refused_amounts, t.short_balances,
                      t.changes, t.openings, t.closings, t.holder_changes, t.numbers_in_use}) {
    ASSERT_GT(seen, 0u) << "the walk missed a kind of pass; choose another seed";
  }
  EXPECT_EQ(count_of(r.out, kNotANumber), t.not_a_number);
  EXPECT_EQ(count_of(r.out, kBadText), t.bad_text);
  EXPECT_EQ(count_of(r.out, "\n\t存款成功，你目前的账户余额为："), t.deposits);
  EXPECT_EQ(count_of(r.out, "\t取款成功，你目前的账户余额为："), t.withdrawals);
  EXPECT_EQ(count_of(r.out, "\t金额无效，操作失败。"), t.refused_amounts);
  EXPECT_EQ(count_of(r.out, "\t对不起，你的余额不足，取款失败。"), t.short_balances);
  EXPECT_EQ(count_of(r.out, "\t修改密码成功"), t.changes);
  EXPECT_EQ(count_of(r.out, "\t******  添加成功  ******"), t.openings);
  EXPECT_EQ(count_of(r.out, "\t该账号已存在，不能重复添加。"), t.numbers_in_use);
  EXPECT_EQ(count_of(r.out, "\t删除账户成功"), t.closings);
  EXPECT_EQ(count_of(r.out, "\t修改账户信息成功！"), t.holder_changes);
  std::cout << "[ garbage  ] " << w.token_count() << " tokens, " << t.not_a_number
            << " refused as numbers, " << t.bad_text << " as texts; " << t.deposits << " deposits, "
            << t.withdrawals << " withdrawals, " << t.openings << " openings, " << t.closings
            << " closings, " << t.holder_changes << " holder changes, " << t.changes
            << " password changes; budget left " << w.budget_left() << "\n";

  program_view view = load_view(box);
  ASSERT_TRUE(loads_whole(view));
  for (const account& a : view.records) {
    for (const std::string* text : {&a.number, &a.name, &a.idcard}) {
      EXPECT_TRUE(!text->empty() && text->size() <= 19) << *text;
      for (char c : *text) {
        EXPECT_FALSE(is_blank(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << *text;
      }
    }
    EXPECT_TRUE(is_verifier(a.verifier)) << a;
    EXPECT_GE(a.balance, money()) << a;
  }
  std::vector<account> expected;
  for (const model_account& a : w.accounts())
    expected.push_back({a.number, a.name, a.idcard, "", money::from_micros(a.balance)});
  EXPECT_EQ(view.records, expected);
}

}  // namespace
}  // namespace bank::testing
