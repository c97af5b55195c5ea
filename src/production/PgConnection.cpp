// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/PgConnection.h"

#include "production/Store.h"
#include "settings/CoVarStd.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <regex>

namespace vardo::production {
namespace {

using std::chrono::milliseconds;

using CoVarStd::say;

// Stands in when the connection string gives no usable connect_timeout; a longer one is cut to the
// limit below.
constexpr milliseconds kDefaultTimeout{10000};
constexpr milliseconds kLongestTimeout{15000};

// libpq's multi-line texts on one line.
std::string oneLine(const char* text) {
  // A blank is only remembered here and written before the next visible character, so runs shrink
  // to one space and leading and trailing blanks vanish: "a\n\tb \n" becomes "a b". A null text
  // gives an empty string.
  std::string out;
  bool blank = false;
  for (const char* p = text ? text : ""; *p; ++p) {
    const bool space = *p == '\n' || *p == '\r' || *p == '\t' || *p == ' ';
    if (space) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += *p;
  }
  return out;
}

// What libpq makes of a connection string, be it keywords or a URI. With readable false the values
// are empty because parsing failed, not because no option was given.
struct ConninfoOptions {
  std::vector<std::pair<std::string, std::string>> values;  // keyword, value, as libpq read them
  bool readable = false;
};

ConninfoOptions parseConninfo(const std::string& conninfo) {
  ConninfoOptions out;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  // libpq allocates the error text, so it has to be released here even though nobody reads it; a
  // failed parse shows as null options.
  if (error) PQfreemem(error);
  if (!options) return out;
  out.readable = true;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    // Options the string does not mention have a null value and are left out, so defaults are not
    // seen here. noteWhere() fills those in once a connection attempt exists.
    if (o->val) out.values.emplace_back(o->keyword, o->val);
  }
  PQconninfoFree(options);
  return out;
}

// An absent keyword and an empty value both come back as an empty string.
std::string optionValue(const ConninfoOptions& options, const std::string& keyword) {
  for (const auto& [key, value] : options.values) {
    if (key == keyword) return value;
  }
  return {};
}

// Reads connect_timeout as whole seconds: "7" gives 7000 ms and "60" is cut to 15000 ms. Text with
// a sign or a letter, or of more than six digits, gives the default, which also keeps the
// multiplication by 1000 small.
milliseconds timeoutOf(const ConninfoOptions& options) {
  const std::string text = optionValue(options, "connect_timeout");
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6) {
    return kDefaultTimeout;
  }
  const long seconds = std::atol(text.c_str());
  if (seconds <= 0) return kDefaultTimeout;  // libpq's 0: wait for ever; a station never does
  return std::min(milliseconds(seconds * 1000), kLongestTimeout);
}

// A value as a connection string writes it: quoted when it holds a blank, a quote or a backslash.
std::string quotedValue(const std::string& value) {
  // An empty value is quoted too, because keyword= followed by a blank would be hard to read as a
  // value. Example: it's becomes 'it\'s'.
  if (!value.empty() && value.find_first_of(" '\\") == std::string::npos) return value;
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Until the socket is ready for `events` or the deadline passes (false then).
bool waitFor(int socket, short events, Deadline deadline) {
  for (;;) {
    // The time left is worked out anew in each round, so signals that interrupt poll() do not
    // extend the wait.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{socket, events, 0};
    // duration_cast drops the fraction of a millisecond, so one is added to sleep past the
    // deadline rather than wake just before it. The cap keeps the value within an int; after a
    // capped sleep the loop simply goes on.
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left + 1, 60000)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return true;  // libpq finds and reports the socket's fault
  }
}

// A server that is starting, shutting down, recovering or full turns connections away for a
// while: the store is away, not refusing. The server words these in its own language (English
// or German on a line of this program).
bool passingServerState(const std::string& message) {
  // Matched anywhere in the text: "FATAL:  the database system is starting up" has the form of a
  // refusal, but open() reports it as lost because of this list.
  static const char* const kPhrases[] = {"the database system is", "too many clients", "connection slots are reserved",
                                         "das Datenbanksystem", "zu viele Verbindungen"};
  return std::any_of(std::begin(kPhrases), std::end(kPhrases),
                     [&](const char* p) { return message.find(p) != std::string::npos; });
}

// Statements that failed because the connection or the server is going away, or the server
// did not finish in time.
bool lostState(const std::string& sqlstate) {
  // Class 08 holds the connection exceptions, 57P01 to 57P03 shutdown, crash and not accepting
  // connections yet, 53300 too many connections. 57014 is a cancelled query, which is also what
  // the statement_timeout set in open() raises.
  return sqlstate.rfind("08", 0) == 0 || sqlstate == "57P01" || sqlstate == "57P02" || sqlstate == "57P03" ||
         sqlstate == "53300" || sqlstate == "57014";
}

// Replaces libpq's default processor, which would print the server's notices on stderr.
void ignoreNotice(void*, const char*) {}

}  // namespace

std::string maskedConninfo(const std::string& conninfo) {
  if (conninfo.empty()) return {};
  const ConninfoOptions options = parseConninfo(conninfo);
  if (!options.readable) {
    // Unreadable for libpq too: whatever follows a password keyword or sits between "user:" and
    // "@" in a URI is hidden.
    std::string text = std::regex_replace(conninfo, std::regex(R"((password\s*=\s*)('[^']*'?|[^\s&]*))",
                                                               std::regex::icase), "$1***");
    return std::regex_replace(text, std::regex(R"((://[^:/@?]*:)[^@/?]*@)"), "$1***@");
  }
  // The place first (host, port, database, user), then the rest in libpq's order.
  static const char* const kFirst[] = {"host", "hostaddr", "port", "dbname", "user"};
  // Two passes: the keywords of kFirst in their own order, then what is left. "user=bob
  // sslmode=require host=db1" comes out as "host=db1 user=bob sslmode=require".
  std::vector<std::pair<std::string, std::string>> ordered;
  for (const char* key : kFirst) {
    for (const auto& kv : options.values) {
      if (kv.first == key) ordered.push_back(kv);
    }
  }
  for (const auto& kv : options.values) {
    if (std::find(std::begin(kFirst), std::end(kFirst), kv.first) == std::end(kFirst)) ordered.push_back(kv);
  }
  std::string out;
  for (const auto& [key, value] : ordered) {
    out += (out.empty() ? "" : " ") + key + "=" + (key == "password" ? std::string("***") : quotedValue(value));
  }
  return out;
}

std::string withoutSecrets(const std::string& text, const std::string& conninfo) {
  std::string out = text;
  for (const auto& [key, value] : parseConninfo(conninfo).values) {
    // Replacing an empty value would match at each position, so it is skipped.
    if (key != "password" || value.empty()) continue;
    for (size_t at; (at = out.find(value)) != std::string::npos;) out.replace(at, value.size(), "***");
  }
  return out;
}

// Results made by success() or failure() hold no PGresult and count as having no rows.
int PgResult::rows() const { return result_ ? PQntuples(result_.get()) : 0; }

bool PgResult::isNull(int row, int column) const {
  // Without a PGresult each field counts as NULL, which lets text() be called on a failed result.
  return !result_ || PQgetisnull(result_.get(), row, column) != 0;
}

std::string PgResult::text(int row, int column) const {
  // NULL and an empty string look the same to the caller here; isNull() tells them apart.
  if (isNull(row, column)) return {};
  return std::string(PQgetvalue(result_.get(), row, column),
                     static_cast<size_t>(PQgetlength(result_.get(), row, column)));
}

PgResult PgResult::success() {
  PgResult r;
  r.ok_ = true;
  return r;
}

PgResult PgResult::failure(std::string message, bool lost, std::string sqlstate) {
  PgResult r;
  r.message_ = std::move(message);
  r.lost_ = lost;
  r.sqlstate_ = std::move(sqlstate);
  return r;
}

PgResult PgResult::ownFailure(std::string message) {
  // Not lost, so callers do not take it for an outage; own_ makes failureText() pass the message
  // on without adding the place.
  PgResult r = failure(std::move(message), false);
  r.own_ = true;
  return r;
}

std::string PgConnection::place() const {
  const std::string db = database_.empty() ? "?" : database_;
  const std::string host = host_.empty() ? "?" : host_;
  const std::string port = port_.empty() ? "" : say(" port ", " Port ") + port_;
  return say("database \"" + db + "\" on host " + host + port, "Datenbank \"" + db + "\" auf Host " + host + port);
}

std::string PgConnection::failureText(const PgResult& r) const {
  // Asked first: such a message is complete, and the wording below would wrap it a second time.
  if (r.own()) return r.message();
  if (r.lost()) {
    return say("The store (PostgreSQL " + place() + ") cannot be reached: " + r.message(),
               "Der Speicher (PostgreSQL " + place() + ") ist nicht erreichbar: " + r.message());
  }
  return say("The store (PostgreSQL " + place() + ") refuses: " + r.message(),
             "Der Speicher (PostgreSQL " + place() + ") verweigert: " + r.message());
}

PgConnection::PgConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {
  // Only parses; no connection is made before open(). Place fields the string does not name stay
  // empty, and place() shows "?" for a missing database or host until noteWhere() learns them.
  const ConninfoOptions options = parseConninfo(conninfo_);
  timeout_ = timeoutOf(options);
  readable_ = options.readable;
  database_ = optionValue(options, "dbname");
  host_ = optionValue(options, "host");
  port_ = optionValue(options, "port");
}

PgConnection::~PgConnection() { close(); }

void PgConnection::close() {
  if (conn_) PQfinish(conn_);  // non-blocking by now: a hung server cannot hold it up
  conn_ = nullptr;
  // Prepared statements live in the server's session and end with it. Were the names kept,
  // prepare() would skip them on the next connection and their execution would fail.
  prepared_.clear();
}

// Must run while conn_ is still held, so before close(). Empty answers leave the earlier values in
// place.
void PgConnection::noteWhere() {
  if (!conn_) return;
  if (const char* db = PQdb(conn_); db && *db) database_ = db;
  if (const char* host = PQhost(conn_); host && *host) host_ = host;
  if (const char* port = PQport(conn_); port && *port) port_ = port;
}

int PgConnection::serverVersion() const { return conn_ ? PQserverVersion(conn_) : 0; }

PgResult PgConnection::open(Deadline deadline) {
  close();
  const char* keys[] = {"dbname", "fallback_application_name", "client_encoding", nullptr};
  // With the last argument 1, libpq expands the connection string given as dbname. Later keywords
  // override it, so client_encoding stays UTF8 whatever the string says, while the fallback name
  // yields to an application_name in it.
  const char* values[] = {conninfo_.c_str(), "vardo", "UTF8", nullptr};
  conn_ = PQconnectStartParams(keys, values, 1);
  if (!conn_) return PgResult::failure(say("out of memory", "kein Speicher frei"), false);
  noteWhere();
  // libpq asks that the first round act as if PQconnectPoll had wanted to write.
  PostgresPollingStatusType state = PQstatus(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK) {
    if (state == PGRES_POLLING_FAILED) {
      noteWhere();
      const std::string raw = PQerrorMessage(conn_);
      close();
      // A connection string libpq cannot read is refused; so is what the server refused, which
      // libpq writes as "SEVERITY:  text" (two blanks). libpq's own faults (no socket, refused,
      // closed) never have that form: the server was not reached.
      const bool serverSaidNo = raw.find(":  ") != std::string::npos && !passingServerState(raw);
      return PgResult::failure(withoutSecrets(oneLine(raw.c_str()), conninfo_), readable_ && !serverSaidNo);
    }
    // The socket is fetched in each round because libpq may open another one while it tries
    // further addresses.
    if (!waitFor(PQsocket(conn_), state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
      // timedOut() closes the connection, so the place is noted before.
      noteWhere();
      return timedOut();
    }
    state = PQconnectPoll(conn_);
  }
  noteWhere();
  PQsetnonblocking(conn_, 1);
  PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
  // The false makes the setting last for the session, not just one transaction; a bare number
  // means milliseconds, for example 10000. If this fails the connection is given up, so an open
  // one has the server-side limit too.
  const PgResult set = exec("SELECT set_config('statement_timeout', $1, false)",
                            {std::to_string(timeout_.count())}, deadline);
  if (!set.ok()) close();
  return set;
}

bool PgConnection::isOpen() {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    close();
    return false;
  }
  // Nothing is due on an idle connection: anything readable is the server's farewell (a
  // terminated session, a shutdown) or the socket's end.
  pollfd p{PQsocket(conn_), POLLIN, 0};
  // A zero time-out only looks and does not wait. An error of poll() itself also counts as a dead
  // connection.
  if (::poll(&p, 1, 0) != 0) {
    close();
    return false;
  }
  return true;
}

PgResult PgConnection::timedOut() {
  const std::string seconds = std::to_string((timeout_.count() + 999) / 1000);
  close();  // what the server does with the statement now is unknown: the connection is spent
  return PgResult::failure(say("no answer within " + seconds + " s", "keine Antwort innerhalb von " + seconds + " s"),
                           true);
}

PgResult PgConnection::lostConnection() {
  // The text belongs to the connection and has to be copied before close() frees it.
  const std::string message = withoutSecrets(oneLine(PQerrorMessage(conn_)), conninfo_);
  close();
  return PgResult::failure(message.empty() ? say("the connection was lost", "die Verbindung ging verloren") : message,
                           true);
}

// The common path of exec(), prepare(), execPrepared() and stream(): send, flush, then read
// results until libpq returns null, which it requires before the next statement. Time-outs and
// lost connections close the connection, so the caller must open() again.
PgResult PgConnection::run(const std::function<int(PGconn*)>& send, Deadline deadline, bool singleRow,
                           const std::function<void(const PgResult&)>& row) {
  if (!conn_) return PgResult::failure(say("not connected", "nicht verbunden"), true);
  if (!send(conn_)) return lostConnection();
  // libpq accepts this only right after the send and before the first result is fetched.
  if (singleRow) PQsetSingleRowMode(conn_);
  const int socket = PQsocket(conn_);
  for (int f; (f = PQflush(conn_)) != 0;) {
    if (f < 0) return lostConnection();
    // Waits for reading as well: a server blocked on sending its own output would not take ours
    // until that is read.
    if (!waitFor(socket, POLLIN | POLLOUT, deadline)) return timedOut();
    if (!PQconsumeInput(conn_)) return lostConnection();
  }
  PgResult outcome;
  bool failed = false;
  for (;;) {
    while (PQisBusy(conn_)) {
      if (!waitFor(socket, POLLIN, deadline)) return timedOut();
      if (!PQconsumeInput(conn_)) return lostConnection();
    }
    PGresult* raw = PQgetResult(conn_);
    if (!raw) break;
    const PgResult r = resultOf(raw);
    if (PQresultStatus(raw) == PGRES_SINGLE_TUPLE) {
      if (row && !failed) row(r);
      // The limit applies per row, not to the whole stream. After the last row libpq sends a final
      // result without rows, which becomes the outcome.
      deadline = Clock::now() + timeout_;
      continue;
    }
    // Reading goes on after an error, so the connection is left ready for the next statement.
    if (failed) continue;  // the first error is the one that counts
    outcome = r;
    failed = !outcome.ok();
  }
  if (PQstatus(conn_) == CONNECTION_BAD) {
    // A dead connection overrides an apparently good outcome; an error already received keeps its
    // text and code and is only marked as lost.
    if (!failed) return lostConnection();
    outcome.lost_ = true;
    close();
  } else if (outcome.lost_) {
    close();
  }
  return outcome;
}

PgResult PgConnection::resultOf(PGresult* raw) {
  PgResult r;
  // Copies of the result share the PGresult and the last one clears it. It stays valid after the
  // connection is closed, so callers may read rows later.
  r.result_.reset(raw, PQclear);
  const ExecStatusType status = PQresultStatus(raw);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
    r.ok_ = true;
    return r;
  }
  // Null when the failure arose in libpq rather than on the server; the code is then empty.
  const char* state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
  r.sqlstate_ = state ? state : "";
  r.message_ = withoutSecrets(oneLine(PQresultErrorMessage(raw)), conninfo_);
  r.lost_ = PQstatus(conn_) == CONNECTION_BAD || lostState(r.sqlstate_);
  return r;
}

namespace {

// The pointers lead into `params`, which must outlive the send call. A null pointer is how libpq
// takes SQL NULL.
std::vector<const char*> paramPointers(const std::vector<Param>& params) {
  std::vector<const char*> p;
  for (const Param& v : params) p.push_back(v ? v->c_str() : nullptr);
  return p;
}

}  // namespace

PgResult PgConnection::exec(const std::string& sql, const std::vector<Param>& params, Deadline deadline) {
  const std::vector<const char*> values = paramPointers(params);
  return run([&](PGconn* c) {
    return PQsendQueryParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                             nullptr, 0);
  }, deadline, false, {});
}

PgResult PgConnection::prepare(const std::string& name, const std::string& sql, size_t params, Deadline deadline) {
  // Known by name alone: a name used again with other SQL on the same connection would run the
  // first text, so each name must stand for one statement.
  if (prepared_.count(name)) return PgResult::success();
  PgResult prepared = run([&](PGconn* c) {
    return PQsendPrepare(c, name.c_str(), sql.c_str(), static_cast<int>(params), nullptr);
  }, deadline, false, {});
  if (prepared.ok()) prepared_.insert(name);
  return prepared;
}

PgResult PgConnection::execPrepared(const std::string& name, const std::string& sql, const std::vector<Param>& params,
                                    Deadline deadline) {
  // Preparing and executing share one deadline, so a first call gets no more time than later ones.
  if (PgResult prepared = prepare(name, sql, params.size(), deadline); !prepared.ok()) return prepared;
  const std::vector<const char*> values = paramPointers(params);
  return run([&](PGconn* c) {
    return PQsendQueryPrepared(c, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
  }, deadline, false, {});
}

std::vector<PgResult> PgConnection::pipeline(const std::vector<Prepared>& statements, Deadline deadline) {
  std::vector<PgResult> results(statements.size());
  // Gives each statement the same failure, replacing answers already read. After a lost connection
  // or a time-out the caller cannot tell from this which statements took effect.
  auto allFailed = [&](const PgResult& why) {
    std::fill(results.begin(), results.end(), why);
    return results;
  };
  for (const Prepared& p : statements) {
    // Done before pipeline mode starts, because run() reads until null and expects the plain
    // sequence of results. Statements already prepared cost no round trip.
    if (PgResult prepared = prepare(p.name, p.sql, p.params.size(), deadline); !prepared.ok()) return allFailed(prepared);
  }
  if (!conn_ || !PQenterPipelineMode(conn_)) return allFailed(lostConnection());
  for (const Prepared& p : statements) {
    const std::vector<const char*> values = paramPointers(p.params);
    if (!PQsendQueryPrepared(conn_, p.name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr,
                             0) ||
        !PQpipelineSync(conn_)) {
      return allFailed(lostConnection());
    }
  }
  const int socket = PQsocket(conn_);
  for (int f; (f = PQflush(conn_)) != 0;) {
    if (f < 0) return allFailed(lostConnection());
    if (!waitFor(socket, POLLIN | POLLOUT, deadline)) return allFailed(timedOut());
    if (!PQconsumeInput(conn_)) return allFailed(lostConnection());
  }
  // Each statement's results, then the end of its transaction (PGRES_PIPELINE_SYNC).
  std::vector<bool> answered(statements.size(), false);
  // `at` moves on at a sync, not at a null. For two statements the order is result, null, sync,
  // result, null, sync, and `at` goes 0, 1, 2.
  for (size_t at = 0; at < statements.size();) {
    while (PQisBusy(conn_)) {
      if (!waitFor(socket, POLLIN, deadline)) return allFailed(timedOut());
      if (!PQconsumeInput(conn_)) return allFailed(lostConnection());
    }
    PGresult* raw = PQgetResult(conn_);
    if (!raw) continue;  // the end of one statement's results
    if (PQresultStatus(raw) == PGRES_PIPELINE_SYNC) {
      PQclear(raw);
      ++at;
      continue;
    }
    if (answered[at] && !results[at].ok()) {
      PQclear(raw);  // the first error is the one that counts
      continue;
    }
    results[at] = resultOf(raw);
    answered[at] = true;
  }
  // Possible only now that the results and syncs are read; it returns the connection to normal
  // use.
  PQexitPipelineMode(conn_);
  for (const PgResult& r : results) {
    // One lost result spends the whole connection, but the results keep their own data and stay
    // readable.
    if (r.lost()) {
      close();
      break;
    }
  }
  return results;
}

PgResult PgConnection::stream(const std::string& sql, const std::vector<Param>& params,
                              const std::function<void(const PgResult& row)>& row) {
  const std::vector<const char*> values = paramPointers(params);
  // `row` runs while the statement is still being read, so it must not use this connection. The
  // returned result tells how the stream ended; rows delivered before a failure have already
  // reached `row`.
  return run([&](PGconn* c) {
    return PQsendQueryParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                             nullptr, 0);
  }, deadline(), true, row);
}

}  // namespace vardo::production
