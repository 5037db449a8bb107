// The reports' side of a database's journal: its rows as movements, which the same report
// writers as the folder's take, so that a statement, a day and the balances read the same on
// either store. A row's time is the server's; its chain is verified by the server
// (database_store::chain_faults), beside the reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/local_days.h"
#include "commands/movement.h"
#include "database/database_store.h"

namespace bank {

// The movements' number and name are the database's UTF-8 (texts()): the report writers show them
// in the console's bytes, and give them to a spreadsheet as they are.
class database_movements : public movement_source {
 public:
  explicit database_movements(database_store& store) : store_(store) {}
  // Only the rows of local day `day` and the holders' names matter to the reader: the server
  // sends no other row of a time that no zone puts in that day (a day either side of it).
  database_movements(database_store& store, day_number day);
  bool each(const movement_filter& filter,
            const std::function<void(const movement&)>& take) override;
  // The database keeps its texts in UTF-8, whatever the console of the counter that typed them.
  text_origin texts() const override { return text_origin::utf8; }
  // Why the last pass could not be read, when it could not.
  const database_failure& failure() const { return failure_; }

 private:
  database_store& store_;
  std::int64_t from_micros_ = 0;
  std::int64_t to_micros_ = 0;
  database_failure failure_;
};

// The movement a journal row shows; its views point into the row, its texts as the database
// keeps them.
movement movement_of_row(const journal_row& row);

// An account as the journal yields it at the end of a day, its texts as the database keeps them.
struct day_end_account {
  std::string number;
  std::string name;
  money balance;
  std::int64_t opened = 0;  // the row that opened it, which orders the listing
  bool closed = false;
};

// The accounts as the journal yields them at the end of local day `day`, in the order they
// were opened: each open account's last row of that day or before. False, with the failure in
// `why`, when the journal could not be read.
bool accounts_at_day_end(database_store& store, day_number day, local_zone& zone,
                         std::vector<day_end_account>& accounts, database_failure& why);

}  // namespace bank
