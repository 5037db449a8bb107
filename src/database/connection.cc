// The connection string's checks, the connection and its statements.
#include "database/connection.h"

#include <memory>

namespace bank {
namespace {

struct options_free {
  void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};

}  // namespace

std::optional<conninfo> check_conninfo(std::string_view given, database_failure& why) {
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, options_free> options(
      PQconninfoParse(std::string(given).c_str(), &error));
  if (!options) {
    why = {database_failure::malformed_conninfo, {}, {}, first_line(error)};
    PQfreemem(error);
    return std::nullopt;
  }
  conninfo checked;
  bool timeout_set = false;
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (!o->val) continue;
    const std::string_view keyword = o->keyword;
    // Written in the string, a password is in the program's arguments or environment, where
    // other users and logs see it; libpq's own files keep it from them.
    if (keyword == "password" && *o->val) {
      why = {database_failure::password_in_conninfo, {}, {}, {}};
      return std::nullopt;
    }
    // The texts are kept as UTF-8 on the server and converted by each counter for its own
    // console, so the connection always speaks UTF-8, whatever the string or PGCLIENTENCODING
    // say.
    if (keyword == "client_encoding") continue;
    if (keyword == "connect_timeout") timeout_set = true;
    checked.keywords.push_back(o->keyword);
    checked.values.push_back(o->val);
  }
  checked.keywords.push_back("client_encoding");
  checked.values.push_back("UTF8");
  // The server's views of its sessions (pg_stat_activity) name the program, unless the string
  // gives another name.
  checked.keywords.push_back("fallback_application_name");
  checked.values.push_back("bank");
  // A counter whose server does not answer says so within seconds instead of hanging.
  if (!timeout_set) {
    checked.keywords.push_back("connect_timeout");
    checked.values.push_back("10");
  }
  return checked;
}

connection connection::open(const conninfo& where) {
  std::vector<const char*> keywords, values;
  for (std::size_t i = 0; i < where.keywords.size(); ++i) {
    keywords.push_back(where.keywords[i].c_str());
    values.push_back(where.values[i].c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  connection c;
  c.conn_.reset(PQconnectdbParams(keywords.data(), values.data(), 0));
  if (!c.ok()) {
    PGconn* raw = c.conn_.get();
    const char* host = raw ? PQhost(raw) : nullptr;
    const char* db = raw ? PQdb(raw) : nullptr;
    c.failure_ = {database_failure::unreachable, host ? host : "", db ? db : "",
                  raw ? first_line(PQerrorMessage(raw)) : "out of memory"};
  }
  return c;
}

bool connection::make_good() {
  if (!conn_) return false;
  if (PQstatus(conn_.get()) != CONNECTION_OK) PQreset(conn_.get());
  return ok();
}

pg_result connection::run(const char* sql, const std::vector<const char*>& params) {
  if (!conn_) return nullptr;
  // Results come back as text: libpq's own conversion of every value, one form to read.
  return pg_result(PQexecParams(conn_.get(), sql, static_cast<int>(params.size()), nullptr,
                                params.data(), nullptr, nullptr, 0));
}

pg_result connection::run_script(const char* sql) {
  if (!conn_) return nullptr;
  return pg_result(PQexec(conn_.get(), sql));
}

bool went_through(const PGresult* r) {
  if (!r) return false;
  ExecStatusType s = PQresultStatus(r);
  return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
}

std::string sql_state(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

std::string first_line(const char* message) {
  if (!message) return "";
  std::string_view text = message;
  // libpq's messages begin with "connection to server ... failed: " or "ERROR:  " and may run
  // over several lines; the first says what happened.
  text = text.substr(0, text.find('\n'));
  return std::string(text);
}

database_failure failure_of(const connection& c, const PGresult* r, bool change_sent) {
  if (!c.raw() || PQstatus(c.raw()) != CONNECTION_OK) {
    return {change_sent ? database_failure::outcome_unknown : database_failure::lost,
            {},
            {},
            first_line(c.raw() ? PQerrorMessage(c.raw()) : nullptr)};
  }
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  return {database_failure::refused,
          {},
          {},
          primary ? std::string(primary) : first_line(PQerrorMessage(c.raw()))};
}

}  // namespace bank
