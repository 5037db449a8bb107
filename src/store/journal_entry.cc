// The journal's line format, written and read.
#include "store/journal_entry.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "text/money.h"

namespace bank {
namespace {

// Twenty-four bytes hold the longest value, the 20 characters of "-9223372036854775808", so
// to_chars cannot run out of room.
void put_number(std::string& out, std::int64_t n) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end);
}

void put_field(std::string& out, std::string_view field) {
  out += field;
  out += ' ';
}

// An absent digest still fills its place as "-", because the reader refuses an empty field and
// counts on FOUND and WRITTEN both being there.
void put_optional_digest(std::string& out, const std::optional<digest>& d) {
  if (d) {
    put_digest(out, *d);
  } else {
    out += '-';
  }
  out += ' ';
}

// The fields of a line, one at a time.
class field_reader {
 public:
  explicit field_reader(std::string_view line) : rest_(line) {}
  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    const void* space = std::memchr(rest_.data(), ' ', rest_.size());
    std::string_view field;
    if (space == nullptr) {
      field = rest_;
      // The last field has no space after it. Only this sets done_, so after "a b " has given "a"
      // and "b" the reader is not yet at its end, and a caller that checks at_end() sees the stray
      // space.
      done_ = true;
    } else {
      std::size_t at = static_cast<const char*>(space) - rest_.data();
      field = rest_.substr(0, at);
      rest_.remove_prefix(at + 1);
    }
    if (field.empty()) return std::nullopt;  // two spaces, or a space at the end
    return field;
  }
  bool at_end() const { return done_; }
  // Where the next field begins in the line.
  const char* position() const { return rest_.data(); }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// The whole field must be the number: "12x", "-1", an empty field and a value too large for T all
// give nothing.
template <typename T>
std::optional<T> whole_number(std::string_view field) {
  T value{};
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || value < 0) return std::nullopt;
  return value;
}

// The outer optional says whether the field is well formed, the inner one whether it names a
// digest: "-" gives a present but empty inner value.
std::optional<std::optional<digest>> optional_digest(std::string_view field) {
  if (field == "-") return std::optional<digest>();
  std::optional<digest> d = parse_digest(field);
  if (!d) return std::nullopt;
  return d;
}

// An amount as the journal writes it, "-12.345678": read digit by digit where it has that form
// and at most 12 whole digits (so that it cannot overflow), else by the decimal syntax.
std::optional<money> entry_money(std::string_view field) {
  const bool negative = !field.empty() && field[0] == '-';
  std::string_view digits = field.substr(negative ? 1 : 0);
  // In "-12.345678" the digits are "12.345678", 9 bytes, so the point must be at 2. Zero stands
  // for "not this form", as at least one whole digit is needed: "1.234567", 8 bytes, is the
  // shortest taken here.
  const std::size_t point = digits.size() >= 8 ? digits.size() - 7 : 0;
  if (point == 0 || point > 12 || digits[point] != '.') return parse_money(field);
  std::int64_t micros = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i == point) continue;
    // A byte below '0' wraps round to a huge unsigned value, so the one comparison with 9 refuses
    // bytes on both sides of the digits.
    const unsigned d = static_cast<unsigned char>(digits[i]) - '0';
    if (d > 9) return std::nullopt;
    // The point is skipped, so "12.345678" builds up 12345678 millionths. Twelve whole digits and
    // six decimals stay below 10^18, which 64 bits hold.
    micros = micros * 10 + d;
  }
  return money::from_micros(negative ? -micros : micros);
}

// Takes the byte as unsigned, so bytes from 0x80 up, as in UTF-8 text, are not escaped. '%' is,
// because it begins an escape.
bool escaped(unsigned char c) {
  return c <= ' ' || c == 0x7f || c == '%';
}

}  // namespace

// The fields must go out in the order parse_entry takes them; a change to one needs the same
// change in the other. The texts are written as they are, so a space or an empty text in one would
// make a line that does not read back.
std::string format_entry(journal_entry& e, const digest& previous) {
  const entry_rule& layout = rule_of(e.kind);
  std::string line;
  line.reserve(160 + e.password.size() + e.rest.size());
  put_number(line, e.sequence);
  line += ' ';
  put_field(line, e.time);
  put_field(line, layout.word);
  if (layout.form == entry_form::rest) {
    put_field(line, e.rest);
  } else if (layout.form == entry_form::sequence) {
    put_number(line, e.voided);
    line += ' ';
  } else if (layout.form == entry_form::nothing) {
  } else {
    put_number(line, e.position);
    line += ' ';
    put_field(line, e.number);
    if (layout.holder) {
      put_field(line, e.name);
      put_field(line, e.idcard);
    }
    if (layout.password) put_field(line, e.password);
    if (layout.amount_first) put_field(line, six_decimals(e.amount).view());
    if (layout.balance) put_field(line, six_decimals(e.balance).view());
    if (layout.amount_last) put_field(line, six_decimals(e.amount).view());
  }
  put_optional_digest(line, e.found_file);
  put_optional_digest(line, e.written_file);
  // The chain covers the line up to here, less the space that comes before the chain.
  e.chain = chained_digest(previous, std::string_view(line).substr(0, line.size() - 1));
  // Appended only after the chain is computed, since the chain does not cover itself. The space
  // left after WRITTEN separates the two.
  put_digest(line, e.chain);
  return line;
}

// The entry's texts are views into `line`, so the line's bytes must outlive the entry.
std::optional<journal_entry> parse_entry(std::string_view line) {
  // Checked before the subtraction below, which is unsigned and would wrap round on a short line.
  if (line.size() <= kDigestText + 1) return std::nullopt;
  journal_entry e;
  // The chain is cut off from the end by its fixed length. In a line of kDigestText + 50 bytes,
  // byte 49 must be the space and the chain begins at byte 50.
  const std::size_t chained_end = line.size() - kDigestText - 1;
  if (line[chained_end] != ' ') return std::nullopt;
  std::optional<digest> chain = parse_digest(line.substr(chained_end + 1));
  if (!chain) return std::nullopt;
  e.chain = *chain;
  e.chained = line.substr(0, chained_end);

  field_reader in(e.chained);
  std::optional<std::string_view> field = in.next();
  std::optional<std::int64_t> sequence = field ? whole_number<std::int64_t>(*field) : std::nullopt;
  if (!sequence) return std::nullopt;
  e.sequence = *sequence;
  std::optional<std::string_view> time = in.next();
  std::optional<std::string_view> word = in.next();
  if (!time || !word) return std::nullopt;
  e.time = *time;
  const entry_rule* layout = nullptr;
  for (const entry_rule& l : kEntryRules) {
    if (l.word == *word) layout = &l;
  }
  if (layout == nullptr) return std::nullopt;
  e.kind = layout->kind;

  auto take = [&](std::string_view& into) {
    std::optional<std::string_view> f = in.next();
    if (f) into = *f;
    return f.has_value();
  };
  auto take_money = [&](money& into) {
    std::optional<std::string_view> f = in.next();
    std::optional<money> m = f ? entry_money(*f) : std::nullopt;
    if (m) into = *m;
    return m.has_value();
  };
  if (layout->form == entry_form::rest) {
    if (!take(e.rest)) return std::nullopt;
  } else if (layout->form == entry_form::nothing) {
  } else if (layout->form == entry_form::sequence) {
    field = in.next();
    std::optional<std::int64_t> voided = field ? whole_number<std::int64_t>(*field) : std::nullopt;
    if (!voided) return std::nullopt;
    e.voided = *voided;
  } else {
    field = in.next();
    // Only a negative or malformed position is refused here; whether a record stands at that place
    // is for the caller to check.
    std::optional<int> position = field ? whole_number<int>(*field) : std::nullopt;
    if (!position || !take(e.number)) return std::nullopt;
    e.position = *position;
    if (layout->holder && !(take(e.name) && take(e.idcard))) return std::nullopt;
    if (layout->password && !take(e.password)) return std::nullopt;
    if (layout->amount_first && !take_money(e.amount)) return std::nullopt;
    if (layout->balance && !take_money(e.balance)) return std::nullopt;
    if (layout->amount_last && !take_money(e.amount)) return std::nullopt;
  }
  std::string_view found, written;
  // WRITTEN must be the last field of the chained part: a missing field, an extra one or a
  // trailing space makes the line no entry.
  if (!take(found) || !take(written) || !in.at_end()) return std::nullopt;
  std::optional<std::optional<digest>> found_digest = optional_digest(found);
  std::optional<std::optional<digest>> written_digest = optional_digest(written);
  if (!found_digest || !written_digest) return std::nullopt;
  e.found_file = *found_digest;
  e.written_file = *written_digest;
  return e;
}

// The kind is asked first, since parse_entry leaves the password empty for a kind without that
// field.
bool journal_entry::holds_clear_password() const {
  return holds_password() && !is_verifier(password);
}

std::string password_token(const password& pass) {
  if (std::optional<std::string_view> verifier = pass.verifier()) return std::string(*verifier);
  // Nine significant digits give every 32-bit value back exactly.
  char text[48];
  // For example, 0.1 as a 32-bit value is written "0.100000001", and 123456 as "123456".
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(*pass.clear_value()));
  return text;
}

// Makes one token without spaces: "a b%" becomes "a%20b%25". Empty bytes become "-", as a field
// may not be empty, and a rest that is itself "-" becomes "%2d" so that the two stay apart.
std::string escape_rest(std::string_view bytes) {
  if (bytes.empty()) return "-";
  if (bytes == "-") return "%2d";
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (escaped(b)) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes escape_rest. A raw byte that should have been escaped makes the token malformed, and so
// does a broken escape.
std::optional<std::string> unescape_rest(std::string_view token) {
  if (token == "-") return std::string();
  std::string out;
  out.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '%') {
      if (escaped(static_cast<unsigned char>(token[i]))) return std::nullopt;
      out += token[i];
      continue;
    }
    // Both hex digits must be there: in "a%2" the '%' is at 1 and 1 + 2 reaches the size, 3, so it
    // is refused.
    if (i + 2 >= token.size()) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(token.data() + i + 1, token.data() + i + 3, value, 16);
    // Catches an escape with only one good digit, such as "%2g", where the parse stops early
    // without an error.
    if (ec != std::errc() || end != token.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    // Steps over the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

}  // namespace bank
