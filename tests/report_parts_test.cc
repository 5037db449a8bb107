// The reports' parts, in the process: the journal's times and the dates of the command line, the
// columns a text takes, the tables' alignment, CSV fields, GBK names in UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "commands/csv.h"
#include "commands/table.h"
#include "console/output.h"
#include "csv_reader.h"
#include "platform/charset.h"
#include "text/columns.h"
#include "text/times.h"

namespace bank {
namespace {

// The expected utc is the written local time less its offset: 08:00 at +08:00 is 0, and 19:00 the
// evening before at -05:00 is 0 too. 1 March 1900 checks that 1900 has no 29 February.
TEST(StampedTime, ReadsTheJournalsFormAndWritesItBack) {
  struct time_case {
    const char* text;
    long long utc;
    long offset;
  };
  for (const time_case& c : {time_case{"1970-01-01T00:00:00+00:00", 0, 0},
                             {"1970-01-01T08:00:00+08:00", 0, 8 * 3600},
                             {"1969-12-31T19:00:00-05:00", 0, -5 * 3600},
                             {"2026-12-25T13:12:33+08:00", 1798175553, 8 * 3600},
                             {"2024-02-29T23:59:59+05:45", 1709230499, 5 * 3600 + 45 * 60},
                             {"1900-03-01T00:00:00+00:00", -2203891200, 0}}) {
    std::optional<stamped_time> t = parse_stamped_time(c.text);
    // The value is dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(t->utc, c.utc) << c.text;
    EXPECT_EQ(t->offset, c.offset) << c.text;
    EXPECT_EQ(stamped_text(t->utc, t->offset), c.text);
  }
  // Refused in turn: Z for the offset, an offset without its colon, 29 February in a common year,
  // hour 24, a space for the T, 60 offset minutes, a full-width digit and an empty text.
  for (const char* wrong :
       {"2026-12-25T13:12:33Z", "2026-12-25T13:12:33+0800", "2026-02-29T00:00:00+08:00",
        "2026-12-25T24:00:00+08:00", "2026-12-25 13:12:33+08:00", "2026-12-25T13:12:33+08:60",
        "２026-12-25T13:12:33+08:00", ""}) {
    EXPECT_FALSE(parse_stamped_time(wrong)) << wrong;
  }
}

// Dates are counted in days from 1970-01-01, which is 0, with earlier days negative. A date must
// exist in the calendar and fill the form exactly: a one-digit month, slashes, a trailing
// character or missing hyphens are refused.
TEST(Dates, OnlyRealDatesOfTheFormAreTaken) {
  EXPECT_EQ(parse_date("1970-01-01"), 0);
  EXPECT_EQ(parse_date("1969-12-31"), -1);
  EXPECT_EQ(parse_date("2024-02-29"), 19782);
  EXPECT_EQ(date_text(19782), "2024-02-29");
  EXPECT_EQ(date_text(-1), "1969-12-31");
  for (const char* wrong : {"2023-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "0000-01-01",
                            "2026-1-01", "2026/01/01", "2026-01-01x", "20260101"}) {
    EXPECT_FALSE(parse_date(wrong)) << wrong;
  }
  // Local seconds before the epoch belong to the day before it.
  EXPECT_EQ(day_of(-1), -1);
  // The division rounds down, not towards zero: -86400 is the first second of day -1, and -86401
  // the last of day -2.
  EXPECT_EQ(day_of(-86400), -1);
  EXPECT_EQ(day_of(-86401), -2);
  EXPECT_EQ(day_of(86399), 0);
}

TEST(Columns, WideCharactersTakeTwo) {
  struct width_case {
    const char* text;
    std::size_t columns;
  };
  // Width is not the number of bytes: é takes several bytes and one column, 张 three bytes and two
  // columns. The last literal is split because "a" is a hexadecimal digit and would otherwise be
  // read as part of the escape.
  for (const width_case& c : {width_case{"", 0},
                              {"abc", 3},
                              {"张三", 4},
                              {"José", 4},
                              {"合计：收入", 10},
                              {"한국", 4},
                              {"\xf0\xa0\x80\x80", 2},  // U+20000, an ideograph past the BMP
                              {"\xe5\xbc", 2},          // a character cut short: a mark a byte
                              {"\xff"
                               "a",
                               2}}) {
    EXPECT_EQ(columns_of_utf8(c.text), c.columns) << c.text;
  }
}

// The rows are measured with widen before the first write, as a row's padding depends on the
// widest text in each column. The label spans two columns and takes 16, while those hold 4 + 2 + 6
// = 12 with the gap, so the second column grows from 6 to 10.
TEST(Table, AlignsMeasuredColumnsAndSpansLabels) {
  output_stream out(-1);
  table_layout table({side::right, side::left, side::right}, out);
  table.widen({{"序号"}, {"户名"}, {"金额"}});
  table.widen({{"12"}, {"张三丰"}, {"+1.00"}});
  table.widen({{"合计：很长的一行", false, 2}, {"-100.00"}});
  table.write({{"序号"}, {"户名"}, {"金额"}}, out);
  table.write({{"12"}, {"张三丰"}, {"+1.00"}}, out);
  table.write({{"3"}, {"Li"}, {}}, out);  // nothing padded after the last text
  table.write({{"合计：很长的一行", false, 2}, {"-100.00"}}, out);
  EXPECT_EQ(out.take(),
            "序号  户名           金额\n"
            "  12  张三丰        +1.00\n"
            "   3  Li\n"
            "合计：很长的一行  -100.00\n");
}

TEST(Table, StoredTextsShownAndMeasuredAsTheOutputShowsThem) {
  output_stream utf8(-1, false);
  table_layout table({side::left, side::left}, utf8);
  // The escape byte becomes the two characters ^[ and so cannot act on a terminal. The shown text
  // takes 2 + 3 + 2 = 7 columns, and it is this text, not the stored bytes, that is measured and
  // written.
  const std::string name = table.stored_shown("\x1b[2J\xe5\xbc");
  EXPECT_EQ(name, "^[[2J??");  // a cut character: each of its bytes a mark
  table.widen({{name, true}, {"x"}});
  table.write({{name, true}, {"x"}}, utf8);
  EXPECT_EQ(utf8.take(), "^[[2J??  x\n");
  // Under GBK a stored double-byte character takes its two bytes' columns.
  output_stream gbk(-1, true);
  table_layout gbk_table({side::left, side::left}, gbk);
  // The column is 3 wide because of "abc", so the two-byte character gets one space of padding
  // before the gap of two.
  gbk_table.widen({{"\xd5\xc5", true}, {"a"}});
  gbk_table.widen({{"abc", true}, {"b"}});
  gbk_table.write({{"\xd5\xc5", true}, {"a"}}, gbk);
  EXPECT_EQ(gbk.take(),
            "\xd5\xc5 "
            "  a\n");
}

// A text beginning with =, +, -, @, a tab or a carriage return gets an apostrophe in front, so
// that a spreadsheet does not run it as a formula; "a=b" is left alone, as its sign is not first.
// Fields marked true are amounts and keep their sign. Quoting comes after the apostrophe, as the
// carriage return's case shows.
TEST(Csv, FieldsQuotedWhereNeededAndFormulasNeverTaken) {
  struct field_case {
    csv_field field;
    std::string written;
  };
  for (const field_case& c : {field_case{{"Zhang"}, "Zhang"},
                              {{"=1+2"}, "'=1+2"},
                              {{"+86"}, "'+86"},
                              {{"-x"}, "'-x"},
                              {{"@A1"}, "'@A1"},
                              {{"\tx"}, "'\tx"},
                              {{"\rx"}, "\"'\rx\""},
                              {{"a,b"}, "\"a,b\""},
                              {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
                              {{"x\ny"}, "\"x\ny\""},
                              {{"a=b"}, "a=b"},
                              {{""}, ""},
                              {{"+10.005000", true}, "+10.005000"},
                              {{"-0.500000", true}, "-0.500000"}}) {
    EXPECT_EQ(csv_text(c.field), c.written) << c.field.value;
  }
}

TEST(Csv, RowsEndWithCrLfAndReadBack) {
  output_stream out(-1);
  {
    csv_writer csv(out);
    csv.row({{"账号"}, {"户名"}, {"余额"}});
    csv.row({{"1001"}, {"=cmd|' /C calc'!A0"}, {"+1.000000", true}});
    csv.row({{"1002"}, {"Li,\"Wu\""}, {"-2.000000", true}});
  }
  std::string text = out.take();
  const std::string mark = "\xef\xbb\xbf";
  EXPECT_EQ(text.starts_with(mark), utf8_files_need_mark());
  // The mark stands before the first field and would otherwise be read as part of it.
  if (text.starts_with(mark)) text.erase(0, mark.size());
  std::optional<testing::csv_records> rows = testing::read_csv(text);
  ASSERT_TRUE(rows) << text;
  // The apostrophe is part of the written data, so it comes back with the field, while the quotes
  // round the name with the comma are taken off.
  EXPECT_EQ(*rows, (testing::csv_records{{"账号", "户名", "余额"},
                                         {"1001", "'=cmd|' /C calc'!A0", "+1.000000"},
                                         {"1002", "Li,\"Wu\"", "-2.000000"}}));
}

TEST(Csv, TheTestsReaderRefusesWhatIsNotRfc4180) {
  // Refused in turn: a bare LF at the end, no line end, a quote inside an unquoted field, text
  // after a closing quote, a quote left open and a bare CR.
  for (const char* wrong : {"a,b\n", "a,b", "a\"b\r\n", "\"a\"b\r\n", "\"a\r\n", "a\rb\r\n"}) {
    EXPECT_FALSE(testing::read_csv(wrong)) << wrong;
  }
  // Inside quotes a CR LF belongs to the field and does not end the row.
  EXPECT_EQ(testing::read_csv("\"\",\"a\r\nb\"\r\n"), (testing::csv_records{{"", "a\r\nb"}}));
}

TEST(Charset, GbkNamesInUtf8) {
  EXPECT_EQ(gbk_to_utf8("\xd5\xc5\xc8\xfd"), "张三");
  EXPECT_EQ(gbk_to_utf8("Li \xd5\xc5"), "Li 张");
  // Only the bad byte is replaced; the letter after it is kept and not swallowed as a second byte.
  EXPECT_EQ(gbk_to_utf8("\xff"
                        "a"),
            "?a");                        // no GBK character begins with 0xFF
  EXPECT_EQ(gbk_to_utf8("a\xd5"), "a?");  // a lead byte cut off
  EXPECT_EQ(gbk_to_utf8(""), "");
}

}  // namespace
}  // namespace bank
