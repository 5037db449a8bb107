// The journal's part of a commit.
#include "store/journal_step.h"

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "store/account_file.h"
#include "store/file_names.h"
#include "store/journal_file.h"
#include "store/journal_replay.h"
#include "store/seal_pool.h"
#include "text/times.h"

namespace bank {
namespace {

// The journal replayed from its start to `end`, with its last change in doubt decided by the
// file found, and the sequence number its last line has as the check counts them: a line that is
// no entry counts one more than the line before, so that the entries written after it are not
// taken for a renumbering.
struct replayed {
  journal_replay replay;
  std::int64_t counted = 0;
};

// A journal replayed, or why it could not be read.
struct replayed_found {
  io_status status;
  std::optional<replayed> found;
  explicit operator bool() const { return found.has_value(); }
  replayed* operator->() { return &*found; }
};

// The status of a journal that could not be read, as a journal that cannot be opened.
io_status as_unreadable(const io_status& s) {
  return s.ok() ? s : io_status::failed(io_status::cannot_open, s.sys_error);
}

replayed_found replay_journal(disk& files, const file& f, long long end, const digest& file_now,
                              const account_table& file, std::size_t file_size) {
  replayed r;
  journal_lines lines(files, f, end, held_line_for(static_cast<long long>(file_size)));
  while (std::optional<std::string_view> line = lines.next()) {
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) {
      // A damaged line, which the check reports.
      if (r.counted < kLastSequence) ++r.counted;
      continue;
    }
    r.counted = e->sequence;
    r.replay.add(*e);
  }
  if (lines.failed()) return {lines.failure(), std::nullopt};
  r.replay.finish(file_now, &file);
  return {io_status{}, std::move(r)};
}

// The pieces a journal's first entries are written in when they are more than the account file's
// replace takes (the kept rest of a file near its limit, each byte escaped as three).
constexpr std::size_t kFirstEntriesPiece = 8u << 20;

}  // namespace

journal_step_begun journal_step::open(disk& files, temp_naming naming) {
  // The journal is made with its first entry, so that a change that fails before leaves none.
  opened_file opened = open_existing_journal(files);
  if (!opened.f && !opened.status.not_there()) return {opened.status, std::nullopt};
  // Another user's journal is not added to, as another user's account file is not replaced.
  if (opened.f && !may_change_as_its_owner(*opened.f)) {
    return {io_status::failed(io_status::cannot_open, EPERM), std::nullopt};
  }
  journal_step step(files);
  step.naming_ = naming;
  journal_end_found found{io_status{}, journal_end{}};
  if (opened.f) {
    step.journal_ = std::move(opened.f);
    found = find_journal_end(files, *step.journal_);
  }
  if (!found.end) return {as_unreadable(found.status), std::nullopt};
  std::optional<journal_end>& end = found.end;
  step.complete_ = end->complete;
  step.size_ = end->size;
  step.cut_needed_ = end->complete < end->size;
  const long long now = seconds_now();
  step.time_ = stamped_text(now, local_offset_at(now));
  if (!end->empty()) {
    step.chain_ = end->chain;
    step.last_line_ = std::move(end->last_line);
    if (std::optional<journal_entry> last = parse_entry(*step.last_line_)) {
      step.full_ = last->sequence == kLastSequence;
      step.next_ = step.full_ ? kLastSequence : last->sequence + 1;
    }
  }
  return {io_status{}, std::move(step)};
}

journal_step_begun journal_step::begin(disk& files, std::string_view found_bytes,
                                       const std::optional<digest>& found, temp_naming naming,
                                       const account_table* sealed) {
  journal_step_begun opened = open(files, naming);
  if (!opened.step) return opened;
  journal_step& step = *opened.step;
  step.found_ = found ? *found : file_digest(found_bytes);
  const std::optional<journal_entry> last =
      step.last_line_ ? parse_entry(*step.last_line_) : std::nullopt;
  if (last && last->is_change() && last->found_file == step.found_) {
    // That change's entry was written and the file never replaced: a crash came in between.
    step.add_void(last->sequence);
    return opened;
  }
  if (last && last->written_file == step.found_) return opened;  // the file as the journal says

  // The file was changed outside the program (or has no journal yet): what differs from the
  // file the journal yields, record by record, once its last change in doubt is decided by it.
  account_table now;
  load_accounts_from(found_bytes, now);
  replayed_found r = step.journal_ ? replay_journal(files, *step.journal_, step.complete_,
                                                    step.found_, now, found_bytes.size())
                                   : replayed_found{io_status{}, replayed{}};
  if (!r) return {as_unreadable(r.status), std::nullopt};
  if (!last && step.journal_) {
    step.full_ = r->counted == kLastSequence;
    step.next_ = step.full_ ? kLastSequence : r->counted + 1;
  }
  if (r->replay.cut_short() != 0) step.add_void(r->replay.cut_short());
  const account_table& known = r->replay.table();
  step.yields_accounts_ = known.size() > 0 || !known.kept_rest().empty();

  std::vector<record_difference> found_differences = differences(known, now);
  // A record of the file that holds a clear password is journaled with the verifier the save
  // writes for it (or one made now, for a record the commit did not seal ahead): the journal
  // never holds a password in the clear.
  std::vector<password> verifiers;
  verifiers.reserve(found_differences.size());
  std::vector<password*> to_seal;
  for (const record_difference& d : found_differences) {
    password& p = verifiers.emplace_back(d.record->pass);
    if (d.kind == entry_kind::outside_removal || !p.clear_value()) continue;
    if (sealed != nullptr && d.position < sealed->size()) {
      const account& s = (*sealed)[d.position];
      if (s.number == d.record->number.view() && s.pass.verifier()) {
        p = s.pass;
        continue;
      }
    }
    to_seal.push_back(&p);
  }
  if (!seal_all(to_seal)) return {io_status::failed(io_status::write_failed, ENOMEM), std::nullopt};
  for (std::size_t i = 0; i < found_differences.size(); ++i) {
    const record_difference& d = found_differences[i];
    step.add_record(d.kind, d.position, *d.record, d.amount, password_token(verifiers[i]));
  }
  if (known.kept_rest() != now.kept_rest()) {
    pending rest;
    rest.kind = entry_kind::kept_rest;
    rest.rest = escape_rest(now.kept_rest());
    step.entries_.push_back(std::move(rest));
  }
  return opened;
}

void journal_step::add_record(entry_kind kind, int position, const account& record, money amount,
                              std::string_view password) {
  pending p;
  p.kind = kind;
  p.position = position;
  p.number = record.number.view();
  p.name = record.name.view();
  p.idcard = record.idcard.view();
  p.password = password.empty() ? password_token(record.pass) : std::string(password);
  p.amount = amount;
  p.balance = record.balance;
  entries_.push_back(std::move(p));
}

void journal_step::add_void(std::int64_t voided) {
  pending p;
  p.kind = entry_kind::void_entry;
  p.voided = voided;
  entries_.push_back(std::move(p));
}

void journal_step::add_rebuild() {
  pending p;
  p.kind = entry_kind::rebuild;
  entries_.push_back(std::move(p));
}

void journal_step::add_seal(int position, const account& sealed) {
  add_record(entry_kind::seal, position, sealed, {});
}

void journal_step::add_change(entry_kind kind, int position, const account& record, money amount) {
  add_record(kind, position, record, amount);
}

bool journal_step::room_for(std::size_t count) const {
  if (count == 0) return true;
  if (full_) return false;
  return static_cast<unsigned long long>(kLastSequence - next_) >= count - 1;
}

std::string journal_step::format_pending(const std::optional<digest>& written) {
  std::string lines;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const pending& p = entries_[i];
    journal_entry e;
    e.sequence = next_;
    e.time = time_;
    e.kind = p.kind;
    e.position = p.position;
    e.number = p.number;
    e.name = p.name;
    e.idcard = p.idcard;
    e.password = p.password;
    e.amount = p.amount;
    e.balance = p.balance;
    e.rest = p.rest;
    e.voided = p.voided;
    e.found_file = found_;
    // A void says the file as found; otherwise only the last entry of a commit names the file
    // it wrote, so that a commit whose entries were cut short while written is known as such.
    if (p.kind == entry_kind::void_entry) e.written_file = found_;
    if (i + 1 == entries_.size()) e.written_file = written;
    if (i + 1 == entries_.size() && e.is_change()) change_sequence_ = e.sequence;
    lines += format_entry(e, chain_);
    lines += text_line_end();
    chain_ = e.chain;
    // The last number taken stays the journal's last: no entry comes after it.
    if (next_ == kLastSequence) {
      full_ = true;
    } else {
      ++next_;
    }
  }
  entries_.clear();
  return lines;
}

bool journal_step::close_off_torn_line(std::string& before) {
  file_content tail = journal_bytes(*files_, *journal_, complete_, size_);
  if (!tail.status.ok() || tail.bytes.find('\n') != std::string::npos) return false;
  // A whole entry that lacks only its line end would be taken as written: it is not closed off.
  const std::string_view torn = without_cr(tail.bytes);
  if (parse_entry(torn) || !room_for(entries_.size() + 2)) return false;
  before = text_line_end();
  // The torn line counts one sequence number, as the check counts a line that is no entry.
  chain_ = chain_after(torn);
  pending named;
  named.kind = entry_kind::torn_line;
  named.voided = next_;
  ++next_;
  entries_.insert(entries_.begin(), std::move(named));
  return true;
}

io_status journal_step::write_first_entries(std::string_view lines) {
  if (!would_pass_largest_file(0, lines.size())) {
    return files_->replace(kJournalFile, lines, naming_);
  }
  // Written as a stream, with the same crash rule: no journal, or all of its first entries.
  return files_->replace_by_pieces(kJournalFile, naming_, [&](const disk::piece_writer& put) {
    for (std::size_t at = 0; at < lines.size(); at += kFirstEntriesPiece) {
      if (!put(lines.substr(at, kFirstEntriesPiece))) return false;
    }
    return true;
  });
}

io_status journal_step::write_ahead(const digest& written) {
  const std::int64_t first = next_;
  const bool was_full = full_;
  const digest chain_before = chain_;
  const std::int64_t change_before = change_sequence_;
  auto restore = [&] {
    next_ = first;
    full_ = was_full;
    chain_ = chain_before;
    change_sequence_ = change_before;
  };
  std::string before;
  if (journal_ && cut_needed_) {
    const io_status cut = files_->cut(*journal_, kJournalFile, complete_);
    if (cut.ok()) {
      cut_needed_ = false;
    } else if (!close_off_torn_line(before)) {
      // A journal that may only be appended to, with more at its end than a torn line.
      io_status failed = io_status::failed(io_status::write_failed, cut.sys_error);
      restore();
      return failed;
    }
  }
  if (!room_for(entries_.size())) {
    entries_.clear();
    restore();
    return io_status::failed(io_status::write_failed, EOVERFLOW);
  }
  std::string lines = before + format_pending(written);
  io_status io;
  if (!journal_) {
    // The first entries make the journal as a save makes a file, so that a crash leaves no
    // journal or the whole of them, never an empty or a torn one.
    io = write_first_entries(lines);
  } else {
    io = files_->append_log(*journal_, kJournalFile, lines);
    if (io.ok()) cut_needed_ = false;
  }
  if (!io.ok()) restore();
  return io;
}

void journal_step::confirm(const digest& written) {
  if (change_sequence_ == 0 || !room_for(1)) return;
  pending p;
  p.kind = entry_kind::confirmation;
  p.voided = change_sequence_;
  entries_.push_back(std::move(p));
  change_sequence_ = 0;
  // A journal this step made is opened now.
  if (!journal_) journal_ = std::move(open_existing_journal(*files_).f);
  std::string line = format_pending(written);
  if (journal_) files_->append_log_unflushed(*journal_, kJournalFile, line);
}

void journal_step::change_not_made() {
  if (change_sequence_ == 0 || !room_for(1)) return;
  add_void(change_sequence_);
  change_sequence_ = 0;
  // A journal this step made is opened now. Should this fail too, the next commit finds the file
  // as that change found it and voids it then.
  if (!journal_) journal_ = std::move(open_existing_journal(*files_).f);
  if (journal_) files_->append_log(*journal_, kJournalFile, format_pending(found_));
}

}  // namespace bank
