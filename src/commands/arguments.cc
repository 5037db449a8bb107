// Options anywhere after the command, each once; "--" begins an option, anything else is the
// command's own argument.
#include "commands/arguments.h"

namespace bank {
namespace {

// Turns the words after a report command into a request in two stages. The loop sorts them into
// the CSV flag, raw date texts and the command's own argument; the report kind then decides what
// is required and which dates are parsed. A misplaced or repeated option is therefore reported
// before a bad date. The first fault ends the reading, and its argument views the caller's text,
// which must outlive the result.
argument_error wrong(std::string before, std::string_view argument = {}, std::string after = {},
                     bool usage = true) {
  return {std::move(before), argument, std::move(after), usage};
}

// An empty result means success, with `day` set.
std::optional<argument_error> date_into(std::string_view text, std::optional<day_number>& day) {
  day = parse_date(text);
  if (day) return std::nullopt;
  return wrong("日期无效：", text, "（应为 YYYY-MM-DD）", false);
}

}  // namespace

read_arguments read_report_arguments(report_kind kind, std::span<const char* const> args,
                                     local_zone& zone) {
  read_arguments read;
  report_request& r = read.request;
  const char* command = kind == report_kind::statement ? "statement"
                        : kind == report_kind::day     ? "day"
                                                       : "balances";
  std::optional<std::string_view> own;  // the command's argument
  bool from = false, to = false, at = false;
  std::string_view from_text, to_text, at_text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Date options share the loop's tail through these pointers; every branch leaving them null
    // returns or continues first.
    bool* seen = nullptr;
    std::string_view* value = nullptr;
    if (arg == "--csv") {
      if (r.csv) return {r, wrong("选项重复：", arg)};
      r.csv = true;
      continue;
    } else if (arg == "--from" && kind == report_kind::statement) {
      seen = &from;
      value = &from_text;
    } else if (arg == "--to" && kind == report_kind::statement) {
      seen = &to;
      value = &to_text;
    } else if (arg == "--at" && kind == report_kind::balances) {
      seen = &at;
      value = &at_text;
    } else if (arg.starts_with("--")) {
      return {r, wrong(std::string(command) + " 没有选项 ", arg, "。")};
    } else if (own || kind == report_kind::balances) {
      return {r, wrong("多余的参数：", arg)};
    } else {
      own = arg;
      continue;
    }
    if (*seen) return {r, wrong("选项重复：", arg)};
    // The next word is the value whatever it looks like: in `--from --csv`, "--csv" becomes the
    // date text.
    if (i + 1 == args.size()) return {r, wrong("选项 ", arg, " 缺少日期。")};
    *seen = true;
    *value = args[++i];
  }
  if (kind == report_kind::statement) {
    if (!own) return {r, wrong("statement 缺少账号。")};
    r.number = *own;
    if (from) {
      if (auto e = date_into(from_text, r.days.from)) return {r, e};
    }
    if (to) {
      if (auto e = date_into(to_text, r.days.to)) return {r, e};
    }
    // Equal dates pass, giving a one-day statement.
    if (r.days.from && r.days.to && *r.days.to < *r.days.from) {
      return {r, wrong("结束日期早于开始日期。", {}, {}, false)};
    }
  } else if (kind == report_kind::day) {
    if (own) {
      if (auto e = date_into(*own, r.days.from)) return {r, e};
    } else {
      r.days.from = zone.today();
    }
    r.days.to = r.days.from;
  } else if (at) {
    if (auto e = date_into(at_text, r.days.to)) return {r, e};
  }
  return read;
}

}  // namespace bank
