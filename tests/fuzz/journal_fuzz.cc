// Arbitrary bytes as the lines of "account.journal": every line is read or refused without
// crashing; an entry read is written back by the journal's own form into a line that reads as
// the same entry, its chain verifying; the replay of the entries read never holds more records
// than a table, and the file it yields loads back as the same records and kept rest.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "store/account_file.h"
#include "store/argon2id.h"
#include "store/journal_entry.h"
#include "store/journal_replay.h"

namespace {

#define CHECK(cond)                                         \
  do {                                                      \
    if (!(cond)) fuzz_support::fail("journal_fuzz", #cond); \
  } while (0)

bool same_entry(const bank::journal_entry& a, const bank::journal_entry& b) {
  return a.sequence == b.sequence && a.time == b.time && a.kind == b.kind &&
         a.position == b.position && a.number == b.number && a.name == b.name &&
         a.idcard == b.idcard && a.password == b.password && a.amount == b.amount &&
         a.balance == b.balance && a.rest == b.rest && a.voided == b.voided &&
         a.found_file == b.found_file && a.written_file == b.written_file;
}

bool same_records(const bank::account_table& a, const bank::account_table& b) {
  if (a.size() != b.size() || a.kept_rest() != b.kept_rest()) return false;
  for (int i = 0; i < a.size(); ++i) {
    const bank::account& x = a[i];
    const bank::account& y = b[i];
    if (x.number.view() != y.number.view() || x.name.view() != y.name.view() ||
        x.idcard.view() != y.idcard.view() || !x.pass.same_stored(y.pass) ||
        x.balance != y.balance) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return bank::init_crypto() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bank::journal_replay replay;
  bank::digest previous;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string_view::npos;
       at = end + 1) {
    const std::string_view line = text.substr(at, end - at);
    std::optional<bank::journal_entry> read = bank::parse_entry(line);
    if (!read) continue;
    // Written back after any chain, the entry reads back as itself and its new chain holds.
    bank::journal_entry again = *read;
    const std::string written = bank::format_entry(again, previous);
    std::optional<bank::journal_entry> reread = bank::parse_entry(written);
    CHECK(reread);
    CHECK(same_entry(*reread, *read));
    CHECK(bank::chained_digest(previous, reread->chained) == reread->chain);
    previous = read->chain;
    replay.add(*read);
  }
  replay.finish(std::nullopt);
  const bank::account_table& table = replay.table();
  CHECK(table.size() <= bank::kCapacity);
  // A kept rest is whatever the entries said; a load of the rewrite gives the same records
  // while no kept rest follows them (a rest of tokens could be read as more records).
  if (table.kept_rest().empty()) {
    bank::account_table loaded;
    bank::load_accounts_from(bank::rewrite_form(table), loaded);
    CHECK(same_records(loaded, table));
  }
  return 0;
}
