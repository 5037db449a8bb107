// The database's store behind the store's face.
#include "database/database_face.h"

#include <algorithm>

#include "platform/charset.h"
#include "text/token.h"
#include "text/utf8.h"

namespace bank {

namespace {

// The folder's field holds this many bytes, and a database's text as many in GB18030.
constexpr std::size_t kTextBytes = 19;

}  // namespace

std::string database_text(std::string_view console_text, console_charset console) {
  if (console == console_charset::gbk) return gbk_to_utf8(console_text);
  return std::string(console_text);
}

std::string console_text(std::string_view database_text, console_charset console) {
  if (console == console_charset::gbk) return to_gbk(database_text);
  // A UTF-8 console shows every character the database keeps.
  return std::string(database_text);
}

std::optional<std::size_t> gb18030_size(std::string_view utf8) {
  std::size_t size = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t value = 0;
    const std::size_t length = utf8_character(utf8, at, value);
    if (length == 0) return std::nullopt;
    if (length == 1) {
      size += 1;
    } else {
      // GB18030 gives GBK's characters their two bytes and every other one four.
      const std::string gbk = to_gbk(utf8.substr(at, length));
      size += gbk.find('?') == std::string::npos ? 2 : 4;
    }
    at += length;
  }
  return size;
}

held_account database_face::held_of(const stored_account& stored) const {
  held_account held;
  held.number = console_text(stored.number, console_);
  held.name = console_text(stored.name, console_);
  held.idcard = console_text(stored.idcard, console_);
  if (std::optional<password> pass = password::from_token(stored.verifier)) held.pass = *pass;
  held.balance = stored.balance;
  return held;
}

stored_account database_face::stored_of(const held_account& held) const {
  stored_account stored;
  stored.number = database_text(held.number, console_);
  stored.name = database_text(held.name, console_);
  stored.idcard = database_text(held.idcard, console_);
  if (std::optional<std::string_view> verifier = held.pass.verifier()) stored.verifier = *verifier;
  stored.balance = held.balance;
  return stored;
}

load_result database_face::load() {
  database_accounts got = db_->load();
  accounts_.clear();
  if (got.failure.failed()) return {{io_status::cannot_open, 0}, 0};
  accounts_.reserve(got.accounts.size());
  for (const stored_account& a : got.accounts) accounts_.push_back(held_of(a));
  return {};
}

std::optional<held_account> database_face::account_numbered(std::string_view number) const {
  for (const held_account& a : accounts_) {
    if (a.number == number) return a;
  }
  return std::nullopt;
}

login_lookup database_face::find_login(std::string_view number, float typed) const {
  // Found afresh, so that an account another counter opened since the last load logs in too.
  database_login got = db_->login(database_text(number, console_), typed);
  if (got.failure.failed()) return {std::nullopt, true};
  if (!got.account) return {};
  return {logged_in{held_of(*got.account), typed}};
}

bool database_face::takes_text(std::string_view text) const {
  if (text.empty()) return false;
  if (std::any_of(text.begin(), text.end(), [](char c) { return c == '\0' || is_blank(c); }))
    return false;
  const std::string kept = database_text(text, console_);
  // A GBK byte that begins no character became "?": the text would not come back as typed.
  if (console_ == console_charset::gbk && console_text(kept, console_) != text) return false;
  const std::optional<std::size_t> size = gb18030_size(kept);
  return size && *size <= kTextBytes;
}

opening_room database_face::room_for_opening() {
  // A look that changes nothing: whether the database answers at all.
  database_credential got = db_->load_credential();
  return got.failure.failed() ? opening_room::cannot_open : opening_room::room;
}

void database_face::follow(const std::string& number, const held_account* now) {
  auto at = std::find_if(accounts_.begin(), accounts_.end(),
                         [&](const held_account& a) { return a.number == number; });
  if (now == nullptr) {
    if (at != accounts_.end()) accounts_.erase(at);
  } else if (at != accounts_.end()) {
    *at = *now;
  } else {
    accounts_.push_back(*now);
  }
}

commit_result database_face::result_of(const database_commit& made, const held_account& asked) {
  commit_result result{made.what, {}, asked};
  if (made.failure.what == database_failure::outcome_unknown) {
    result.what = commit_result::outcome_unknown;
    return result;
  }
  if (made.what == commit_result::not_saved) {
    result.io = {io_status::write_failed, 0};
    result.cause = database_cause(made.failure);
    return result;
  }
  if (made.ok()) result.after = held_of(made.after);
  return result;
}

commit_result database_face::commit(const logged_in& who, const account_change& change,
                                    const commit_scope& scope) {
  // From the moment the change may be sent, no signal ends the program until its result is on
  // the screen: a person told nothing could make it again.
  scope.held.begin();
  database_change asked = database_change::from(change);
  asked.name = database_text(change.name, console_);
  asked.idcard = database_text(change.idcard, console_);
  database_commit made = db_->commit(stored_of(who.record), asked);
  commit_result result = result_of(made, who.record);
  if (result.ok()) {
    follow(who.record.number, change.what == account_change::close ? nullptr : &result.after);
  }
  return result;
}

commit_result database_face::commit_opening(const held_account& opened, const commit_scope& scope) {
  scope.held.begin();
  const std::optional<float> typed = opened.pass.clear_value();
  stored_account record = stored_of(opened);
  database_commit made = db_->commit_opening(record, typed.value_or(0));
  commit_result result = result_of(made, opened);
  if (result.ok()) follow(opened.number, &result.after);
  return result;
}

credential database_face::load_credential() const {
  database_credential got = db_->load_credential();
  return got.cred;
}

credential_saved database_face::save_credential(std::string_view new_password,
                                                const commit_scope& scope) {
  scope.held.begin();
  database_credential_saved got = db_->save_credential(new_password);
  if (got.failure.failed()) {
    got.saved.what = credential_saved::not_written;
    got.saved.io = {io_status::write_failed, 0};
    // It may have been set: the administrator menu's next use finds out, asking for the
    // password that was set or to set one.
    got.saved.cause = got.failure.what == database_failure::outcome_unknown
                          ? "\t管理员密码已提交，但未收到答复，不能确定是否设置成功：请再次进入"
                            "管理员功能查看。"
                          : database_cause(got.failure);
  }
  return got.saved;
}

std::string database_cause(const database_failure& why) {
  switch (why.what) {
    case database_failure::unreachable:
      return "无法连接数据库服务器。";
    case database_failure::lost:
      return "与数据库服务器的连接中断。";
    case database_failure::outcome_unknown:
      return "数据库服务器没有回答。";
    case database_failure::refused:
      return "数据库拒绝了本次操作。";
    case database_failure::no_schema:
    case database_failure::other_version:
      return "数据库中没有本程序这一版本的账户表。";
    case database_failure::none:
    case database_failure::password_in_conninfo:
    case database_failure::malformed_conninfo:
      break;
  }
  return "数据库操作失败。";
}

}  // namespace bank
