// The store's face: what a store does for the screens, the login and the menus, and nothing of
// how it keeps the accounts. A store is opened by the program's start and handed to every screen
// as `store&`; the folder's store (store/folder_store.h) and a database server's
// (database/database_face.h) stand behind it side by side, and no screen knows which. Its values
// hold texts as strings of any length the store takes, and no table's capacity: whether an opening
// has room, and whether a field takes a text, are the store's answers. Silent: each call gives back
// what happened, and the screens say it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "store/commit.h"
#include "store/commit_scope.h"
#include "store/credential.h"
#include "store/held_account.h"
#include "store/load_result.h"

namespace bank {

// Whether an opening may begin its prompts, asked before them; the commit asks again.
enum class opening_room {
  room,
  cannot_open,  // the accounts cannot be reached to be added to
  full,         // the store holds as many accounts as it can
  malformed,    // the store holds a record no load can read, after which none could be read
};

class store {
 public:
  store() = default;
  store(const store&) = delete;
  store& operator=(const store&) = delete;
  virtual ~store() = default;

  // Reads the accounts afresh; the look-ups below then answer from what it loaded (nothing when
  // they could not be read).
  virtual load_result load() = 0;

  // The accounts as the store last read or changed them, in the order a listing shows them.
  virtual std::vector<held_account> listing() const = 0;
  // The first account of that number, byte for byte.
  virtual std::optional<held_account> account_numbered(std::string_view number) const = 0;
  // The first account of that number whose password matches `typed`. A number that no account
  // holds costs one verifier test too, so that the time tells nothing. A store that looks afresh
  // says when it could not be read.
  virtual login_lookup find_login(std::string_view number, float typed) const = 0;

  // True when a holder's field (number, name, ID-card number) can keep `text` as typed.
  virtual bool takes_text(std::string_view text) const = 0;
  // Whether an opening has room, before its prompts.
  virtual opening_room room_for_opening() = 0;

  // Applies `change` to the account `who` logged in to, as it stands now: the account found
  // again (the same number with the same stored password), the change checked and applied and
  // kept, or nothing changed. What another copy changed meanwhile is kept. The result holds the
  // account as the store now holds it, and the look-ups follow it.
  virtual commit_result commit(const logged_in& who, const account_change& change,
                               const commit_scope& scope) = 0;
  // Adds a newly opened account (its password in the clear, given a verifier first), checked
  // again against the accounts as they stand: room, and the number not in use.
  virtual commit_result commit_opening(const held_account& opened, const commit_scope& scope) = 0;

  // The administrator's credential as the store holds it now.
  virtual credential load_credential() const = 0;
  // Makes the verifier of a first password and keeps it, provided no copy has set one meanwhile.
  virtual credential_saved save_credential(std::string_view new_password,
                                           const commit_scope& scope) = 0;
};

}  // namespace bank
