// The journal's part of a commit.
#include "store/journal_step.h"

#include <algorithm>

#include "platform/clock.h"
#include "store/account_file.h"
#include "store/file_names.h"
#include "store/journal_file.h"
#include "store/journal_replay.h"

namespace bank {
namespace {

// The journal replayed from its start to `end`, and the highest sequence number in it; or why it
// could not be read.
struct replayed {
  io_status status;
  journal_replay replay;
  std::int64_t highest = 0;
};

replayed replay_journal(disk& files, const file& f, long long end,
                        const std::optional<digest>& file_now) {
  replayed r;
  journal_lines lines(files, f, end);
  while (std::optional<std::string_view> line = lines.next()) {
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) continue;  // a damaged line, which the check reports
    r.highest = std::max(r.highest, e->sequence);
    r.replay.add(*e);
  }
  if (lines.failed()) {
    r.status = lines.failure();
    return r;
  }
  r.replay.finish(file_now);
  return r;
}

}  // namespace

journal_step_begun journal_step::begin(disk& files, std::string_view found_bytes,
                                       const std::optional<digest>& found, temp_naming naming) {
  // The journal is made with its first entry, so that a change that fails before leaves none.
  opened_file opened = open_existing_journal(files);
  if (!opened.f && !opened.status.not_there()) return {opened.status, std::nullopt};
  // Another user's journal is not added to, as another user's account file is not replaced.
  if (opened.f && !may_change_as_its_owner(*opened.f)) {
    return {io_status::failed(io_status::cannot_open, EPERM), std::nullopt};
  }
  journal_step step(files);
  step.naming_ = naming;
  journal_end_found read_end = {io_status{}, journal_end{}};
  if (opened.f) {
    step.journal_ = std::move(opened.f);
    read_end = find_journal_end(files, *step.journal_);
  }
  if (!read_end.end) return {read_end.status, std::nullopt};
  const std::optional<journal_end>& end = read_end.end;
  step.complete_ = end->complete;
  step.cut_needed_ = end->complete < end->size;
  step.found_ = found ? *found : file_digest(found_bytes);
  step.time_ = local_time_now();
  if (!end->empty()) {
    step.chain_ = chain_after(end->last_line);
    if (end->last) step.next_ = end->last->sequence + 1;
  }

  const std::optional<journal_entry>& last = end->last;
  // The file as the journal says.
  if (last && last->written_file == step.found_) return {io_status{}, std::move(step)};
  if (last && last->is_change() && last->found_file == step.found_) {
    // That change's entry was written and the file never replaced: a crash came in between.
    step.add_void(last->sequence);
    return {io_status{}, std::move(step)};
  }
  // The file was changed outside the program (or has no journal yet): what differs from the
  // file the journal yields, record by record.
  replayed r = step.journal_ ? replay_journal(files, *step.journal_, end->complete, step.found_)
                             : replayed{};
  if (!r.status.ok()) return {r.status, std::nullopt};
  if (!last) step.next_ = r.highest + 1;
  account_table now;
  load_accounts_from(found_bytes, now);
  const account_table& known = r.replay.table();
  for (const record_difference& d : differences(known, now)) {
    step.add_record(d.kind, d.position, *d.record, d.amount);
  }
  if (known.kept_rest() != now.kept_rest()) {
    pending rest;
    rest.kind = entry_kind::kept_rest;
    rest.rest = escape_rest(now.kept_rest());
    step.entries_.push_back(std::move(rest));
  }
  return {io_status{}, std::move(step)};
}

void journal_step::add_record(entry_kind kind, int position, const account& record, money amount) {
  pending p;
  p.kind = kind;
  p.position = position;
  p.number = record.number.view();
  p.name = record.name.view();
  p.idcard = record.idcard.view();
  p.password = password_token(record.pass);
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

void journal_step::add_seal(int position, const account& sealed) {
  add_record(entry_kind::seal, position, sealed, {});
}

void journal_step::add_change(entry_kind kind, int position, const account& record, money amount) {
  add_record(kind, position, record, amount);
}

std::string journal_step::format_pending(const std::optional<digest>& written) {
  std::string lines;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const pending& p = entries_[i];
    journal_entry e;
    e.sequence = next_++;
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
    if (p.kind != entry_kind::void_entry && i + 1 == entries_.size() && e.is_change()) {
      change_sequence_ = e.sequence;
    }
    lines += format_entry(e, chain_);
    lines += text_line_end();
    chain_ = e.chain;
  }
  entries_.clear();
  return lines;
}

io_status journal_step::write_ahead(const digest& written) {
  const std::int64_t first = next_;
  const digest chain_before = chain_;
  const std::int64_t change_before = change_sequence_;
  std::string lines = format_pending(written);
  io_status io;
  if (!journal_) {
    // The first entries make the journal as a save makes a file, so that a crash leaves no
    // journal or the whole of them, never an empty or a torn one.
    io = files_->replace(kJournalFile, lines, naming_);
  } else {
    if (cut_needed_) io = files_->cut(*journal_, kJournalFile, complete_);
    if (io.ok()) {
      cut_needed_ = false;
      io = files_->append_log(*journal_, kJournalFile, lines);
    }
  }
  if (!io.ok()) {
    next_ = first;
    chain_ = chain_before;
    change_sequence_ = change_before;
  }
  return io;
}

void journal_step::change_not_made() {
  if (change_sequence_ == 0) return;
  add_void(change_sequence_);
  change_sequence_ = 0;
  // A journal this step made is opened now. Should this fail too, the next commit finds the file
  // as that change found it and voids it then.
  if (!journal_) journal_ = std::move(open_existing_journal(*files_).f);
  if (journal_) files_->append_log(*journal_, kJournalFile, format_pending(found_));
}

}  // namespace bank
