// The table in which an operation holds the accounts while it runs: at most kCapacity records
// in file order, in one block allocated with the table, and the file's bytes it did not load.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "store/account.h"

namespace bank {

// No more records than this are ever held in a table.
inline constexpr int kCapacity = 200;

class account_table {
 public:
  account_table();

  int size() const { return count_; }
  bool full() const { return count_ == kCapacity; }

  account& operator[](int position) { return records_[position]; }
  const account& operator[](int position) const { return records_[position]; }
  std::span<account> records() { return {records_.get(), static_cast<std::size_t>(count_)}; }
  std::span<const account> records() const {
    return {records_.get(), static_cast<std::size_t>(count_)};
  }

  // Adds a record at the end; false when the table is full.
  bool push_back(const account& record);
  // Takes the record at `position` out, moving the later ones up, and gives it.
  account remove(int position);
  // Puts a record back at `position`, moving the later ones down (the undo of remove).
  void put_back(int position, const account& record);
  // Empties the table and forgets the kept rest.
  void clear();

  // The bytes of the file after the last record loaded (records past the capacity, or a
  // malformed or unfinished record and what follows it), written back unchanged so that no
  // record is lost.
  const std::string& kept_rest() const { return rest_; }
  void keep_rest(std::string_view bytes) { rest_.assign(bytes); }

 private:
  std::unique_ptr<account[]> records_;
  int count_ = 0;
  std::string rest_;
};

}  // namespace bank
