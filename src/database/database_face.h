// The database's store behind the store's face (store/store.h), so that the screens, the login
// and the menus run on a database as they run on the folder. It keeps the accounts as the last
// load or change gave them, for the look-ups, and converts each text between the console's
// bytes and the database's UTF-8: the console's are the locale's (GBK under a GBK locale, code
// page 936 at a Windows console) and the database's are every counter's, so that a name typed at
// one counter lists right at every other; a character the console cannot show is shown as "?".
// A field takes 1 to 19 bytes counted in GB18030, as the database's constraints count them,
// whatever the console: what one counter takes, every counter takes. Silent, like the stores.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_store.h"
#include "store/store.h"

namespace bank {

// The bytes a console's texts are in.
enum class console_charset { utf8, gbk };

// The console's texts as the database keeps them, and back.
std::string database_text(std::string_view console_text, console_charset console);
std::string console_text(std::string_view database_text, console_charset console);

// How many bytes a UTF-8 text takes in GB18030; nothing when it is not UTF-8.
std::optional<std::size_t> gb18030_size(std::string_view utf8);

class database_face final : public store {
 public:
  database_face(std::unique_ptr<database_store> db, console_charset console)
      : db_(std::move(db)), console_(console) {}

  // The store underneath, for what the face does not give (the commands, the tests).
  database_store& database() { return *db_; }

  // Every account, in the order they were opened: no table's limit.
  load_result load() override;

  std::vector<held_account> listing() const override { return accounts_; }
  std::optional<held_account> account_numbered(std::string_view number) const override;
  // Looked up on the server afresh; unreadable when the server could not be asked.
  login_lookup find_login(std::string_view number, float typed) const override;
  // 1 to 19 bytes in GB18030 once converted, no whitespace or zero byte, and every character
  // one the console's charset has (a byte that begins none would be kept as "?").
  bool takes_text(std::string_view text) const override;
  // A database has no table to fill: room, unless it cannot be reached.
  opening_room room_for_opening() override;

  commit_result commit(const logged_in& who, const account_change& change,
                       const commit_scope& scope) override;
  commit_result commit_opening(const held_account& opened, const commit_scope& scope) override;

  credential load_credential() const override;
  credential_saved save_credential(std::string_view new_password,
                                   const commit_scope& scope) override;

 private:
  held_account held_of(const stored_account& stored) const;
  stored_account stored_of(const held_account& held) const;
  // The screens' result of a database's commit; the look-ups follow a change made.
  commit_result result_of(const database_commit& made, const held_account& asked);
  // Replaces (or, for a closing, takes out) the account of that number in the accounts known.
  void follow(const std::string& number, const held_account* now);

  std::unique_ptr<database_store> db_;
  console_charset console_;
  std::vector<held_account> accounts_;
};

// The line the screens say before the failed-save line when a database failed a change.
std::string database_cause(const database_failure& why);

}  // namespace bank
