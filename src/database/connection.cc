// The connection string's checks, the connection and its statements.
#include "database/connection.h"

#include <cstring>
#include <memory>

#include "platform/signals.h"
#include "platform/socket_wait.h"

namespace bank {
namespace {

// Why a wait was given up when the program was told to end while it waited.
constexpr const char* kEnding = "the program was told to end while it waited";

struct options_free {
  void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};

bool holds(const char* text, const char* part) {
  return text && std::strstr(text, part);
}

// A commit that waited for the synchronous standby and was cancelled, or whose backend was
// ended, meanwhile: the server kept it and says so in a warning, and the standby may not have
// it. (The server's texts, in English unless lc_messages says otherwise.) A FATAL or PANIC
// word is the server ending the session; an idle connection is given it as a notice.
void on_notice(void* seen, const PGresult* r) {
  connection::notices& flags = *static_cast<connection::notices*>(seen);
  const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (!severity) return;
  if (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0) {
    flags.session_ended = true;
    return;
  }
  if (std::strcmp(severity, "WARNING") != 0) return;
  if (holds(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL), "committed locally") ||
      holds(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY), "synchronous replication")) {
    flags.unconfirmed = true;
  }
}

struct connection_arrays {
  std::vector<const char*> keywords, values;
  explicit connection_arrays(const conninfo& where) {
    for (std::size_t i = 0; i < where.keywords.size(); ++i) {
      keywords.push_back(where.keywords[i].c_str());
      values.push_back(where.values[i].c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
  }
};

database_failure unreachable_by(PGconn* raw, std::string detail) {
  const char* host = raw ? PQhost(raw) : nullptr;
  const char* db = raw ? PQdb(raw) : nullptr;
  return {database_failure::unreachable, host ? host : "", db ? db : "", std::move(detail)};
}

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
  connection_arrays arrays(where);
  connection c;
  c.conn_.reset(PQconnectdbParams(arrays.keywords.data(), arrays.values.data(), 0));
  if (!c.ok()) {
    PGconn* raw = c.conn_.get();
    c.failure_ = unreachable_by(raw, raw ? first_line(PQerrorMessage(raw)) : "out of memory");
    return c;
  }
  c.take_notices();
  return c;
}

connection connection::open_by(const conninfo& where, deadline until) {
  connection_arrays arrays(where);
  connection c;
  c.conn_.reset(PQconnectStartParams(arrays.keywords.data(), arrays.values.data(), 0));
  PGconn* raw = c.conn_.get();
  if (!raw) {
    c.failure_ = unreachable_by(nullptr, "out of memory");
    return c;
  }
  // libpq's steps of a connection (each host of the string in turn), each wait bounded by the
  // program's deadline rather than by connect_timeout, which only the blocking form honours.
  PostgresPollingStatusType step =
      PQstatus(raw) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
    socket_state s = wait_for_socket(PQsocket(raw), step == PGRES_POLLING_READING,
                                     step == PGRES_POLLING_WRITING, until);
    if (s.timed_out || s.ended) {
      c.failure_ =
          unreachable_by(raw, s.ended ? kEnding : "no answer from the server in the time allowed");
      c.conn_.reset();
      return c;
    }
    step = PQconnectPoll(raw);
  }
  if (step == PGRES_POLLING_FAILED) {
    c.failure_ = unreachable_by(raw, first_line(PQerrorMessage(raw)));
    c.conn_.reset();
    return c;
  }
  c.take_notices();
  return c;
}

void connection::take_notices() {
  PQsetNoticeReceiver(conn_.get(), on_notice, notices_.get());
  // Writes that would block give the caller back its turn, to wait by its deadline.
  PQsetnonblocking(conn_.get(), 1);
}

timed_answer connection::ask(const char* sql, const std::vector<const char*>& params,
                             deadline until) {
  timed_answer a;
  PGconn* c = conn_.get();
  if (!c || PQstatus(c) != CONNECTION_OK) {
    a.detail = c ? first_line(PQerrorMessage(c)) : "no connection";
    return a;
  }
  // A program told to end sends nothing more: what it has not sent is known not to be made.
  if (end_requested()) {
    a.detail = kEnding;
    return a;
  }
  notices_->unconfirmed = false;
  if (!PQsendQueryParams(c, sql, static_cast<int>(params.size()), nullptr, params.data(), nullptr,
                         nullptr, 0)) {
    a.detail = first_line(PQerrorMessage(c));
    drop();
    return a;
  }
  // From here on some of it may have reached the server.
  a.sent = true;
  const auto given_up = [&](const char* why) {
    a.detail = why ? why : first_line(PQerrorMessage(c));
    drop();
    return std::move(a);
  };
  for (;;) {
    const int left = PQflush(c);
    if (left == 0) break;
    if (left < 0) return given_up(nullptr);
    socket_state s = wait_for_socket(PQsocket(c), true, true, until);
    if (s.timed_out) return given_up("no answer from the server in the time allowed");
    if (s.ended) return given_up(kEnding);
    // The server may answer (an error) before it has read everything.
    if (s.readable && !PQconsumeInput(c)) return given_up(nullptr);
  }
  for (;;) {
    while (!PQisBusy(c)) {
      PGresult* r = PQgetResult(c);
      if (!r) {
        // The whole answer, up to the server's word that it is ready for the next statement:
        // only then is a change known to be committed or rolled back.
        if (PQstatus(c) != CONNECTION_OK) return given_up(nullptr);
        a.answered = true;
        a.unconfirmed = notices_->unconfirmed;
        return a;
      }
      a.result.reset(r);
    }
    socket_state s = wait_for_socket(PQsocket(c), true, false, until);
    if (s.timed_out) return given_up("no answer from the server in the time allowed");
    if (s.ended) return given_up(kEnding);
    if (!PQconsumeInput(c)) return given_up(nullptr);
  }
}

void connection::notice_if_gone() {
  // The server's last word (why it ends the session) may come before the end of the connection
  // itself: either is enough.
  for (int reads = 0; ok() && reads < 4; ++reads) {
    PGconn* c = conn_.get();
    if (!poll_socket_once(PQsocket(c), true, false, 0).readable) break;
    if (!PQconsumeInput(c)) break;
    // Reading only buffers the bytes; this parses them, handing the notices to the receiver.
    PQisBusy(c);
  }
  if (ok() && notices_->session_ended) drop();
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
