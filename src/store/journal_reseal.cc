// Rewriting a journal's clear passwords as verifiers.
#include "store/journal_reseal.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>

#include "store/file_names.h"
#include "store/folder_lock.h"
#include "store/journal_file.h"
#include "store/seal_pool.h"

namespace bank {

// Reads the journal twice: the first pass checks each line and gathers the distinct clear
// passwords, the second formats each entry again with verifiers in their place. Between the passes
// the gathered passwords are sealed together. The new text is built whole in memory, and the
// journal's name is touched only by the replace at the end, so an earlier failure returns with the
// old journal as it was.
resealed reseal_journal(journal_moment& moment) {
  resealed done;
  if (!moment.journal.f) return {moment.journal.status, 0};
  if (moment.complete > kLargestFile) {
    return {io_status::failed(io_status::write_failed, EFBIG), 0};
  }
  disk& files = *moment.files;
  const file& f = *moment.journal.f;
  // One verifier for each clear value, made on every processor at once.
  std::map<std::uint32_t, password> verifiers;
  {
    journal_lines lines(files, f, moment.complete);
    while (std::optional<std::string_view> line = lines.next()) {
      std::optional<journal_entry> e = parse_entry(*line);
      if (!e) return {io_status::failed(io_status::cannot_open, EINVAL), 0};
      if (!e->holds_clear_password()) continue;
      std::optional<password> clear = password::from_token(e->password);
      if (!clear || !clear->clear_value())
        return {io_status::failed(io_status::cannot_open, EINVAL), 0};
      // Keyed by the float's bits, which order even a NaN and keep 0 and -0 apart. A repeated
      // value adds nothing: three entries with one password share one verifier, yet count as three
      // in `passwords`.
      verifiers.emplace(std::bit_cast<std::uint32_t>(*clear->clear_value()), *clear);
    }
    if (lines.failed()) return {lines.failure(), 0};
  }
  std::vector<password*> to_seal;
  // Sealing works in place through these pointers, so the map must not lose an entry before the
  // second pass looks them up.
  for (auto& [bits, pass] : verifiers) to_seal.push_back(&pass);
  if (!seal_all(to_seal)) return {io_status::failed(io_status::write_failed, ENOMEM), 0};

  std::string rewritten;
  rewritten.reserve(static_cast<std::size_t>(moment.complete));
  journal_lines lines(files, f, moment.complete);
  digest chain;
  std::string verifier;
  while (std::optional<std::string_view> line = lines.next()) {
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) return {io_status::failed(io_status::cannot_open, EINVAL), 0};
    if (e->holds_clear_password()) {
      // Dereferenced unchecked because the first pass refused any such entry without a clear
      // value.
      const float value = *password::from_token(e->password)->clear_value();
      verifier = *verifiers.at(std::bit_cast<std::uint32_t>(value)).verifier();
      e->password = verifier;
      ++done.passwords;
    }
    // Each entry is chained to the one before, so one changed password alters every later chain
    // value and even untouched entries are formatted again.
    rewritten += format_entry(*e, chain);
    rewritten += text_line_end();
    chain = e->chain;
  }
  if (lines.failed()) return {lines.failure(), 0};
  // The journal read is let go before the new one takes its name (Windows renames no file over
  // one held open without leave).
  moment.journal.f.reset();
  const temp_naming naming =
      moment.lock && moment.lock->lock ? naming_under(*moment.lock->lock) : temp_naming::unique;
  done.io = files.replace(kJournalFile, rewritten, naming);
  return done;
}

}  // namespace bank
