// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the line's PostgreSQL server through libpq's asynchronous API, so that every
// wait has a deadline of our own: a server that stops answering (a hung host, a stopped
// postmaster, a pulled cable) ends the call as "lost" within the time-out instead of blocking the
// station. Statements take their values as parameters only, never pasted into the SQL text.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace vardo::production {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
using Param = std::optional<std::string>;  // nullopt: SQL NULL

// The outcome of one statement (or of the connection attempt before it).
class PgResult {
 public:
  bool ok() const { return ok_; }
  // The server could not be reached, did not answer in time, or the connection dropped: worth
  // trying again later, never a refusal.
  bool lost() const { return lost_; }
  const std::string& sqlstate() const { return sqlstate_; }
  // The server's or libpq's text, on one line.
  const std::string& message() const { return message_; }
  int rows() const;
  bool isNull(int row, int column) const;
  std::string text(int row, int column) const;

  static PgResult success();
  static PgResult failure(std::string message, bool lost, std::string sqlstate = {});
  // A refusal worded completely by the store (no server text to add to).
  static PgResult ownFailure(std::string message);
  bool own() const { return own_; }

 private:
  friend class PgConnection;
  std::shared_ptr<PGresult> result_;
  bool ok_ = false, lost_ = false, own_ = false;
  std::string sqlstate_, message_;
};

class PgConnection {
 public:
  explicit PgConnection(std::string conninfo);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Connects (after closing any connection held) and sets the server's statement time-out to
  // timeout(). A failure is lost() when the server was not reached or did not answer, else a
  // refusal (no such database, authentication).
  PgResult open(Deadline deadline);
  // A connection is held and nothing says it died while idle (a server that ended it has sent
  // its farewell or closed the socket by now).
  bool isOpen();
  void close();

  PgResult exec(const std::string& sql, const std::vector<Param>& params, Deadline deadline);
  // The statement prepared once per connection under `name`, then executed.
  PgResult execPrepared(const std::string& name, const std::string& sql, const std::vector<Param>& params,
                        Deadline deadline);
  // Prepared statements, each a transaction of its own, sent together and answered in one round
  // trip (libpq's pipeline mode); their results in order. A statement runs whatever became of the
  // one before it.
  struct Prepared {
    std::string name, sql;
    std::vector<Param> params;
  };
  std::vector<PgResult> pipeline(const std::vector<Prepared>& statements, Deadline deadline);
  // Rows one at a time (libpq's single-row mode), each to `row`; the server may take up to
  // timeout() for each row, so a long record streams as long as it keeps coming.
  PgResult stream(const std::string& sql, const std::vector<Param>& params,
                  const std::function<void(const PgResult& row)>& row);

  // The time-out of every connection attempt and statement: the connect_timeout of the
  // connection string when it has one (1 .. 15 s), else 10 s.
  std::chrono::milliseconds timeout() const { return timeout_; }
  Deadline deadline() const { return Clock::now() + timeout_; }
  // For messages: the database, host and port last tried (libpq's defaults filled in).
  const std::string& database() const { return database_; }
  const std::string& host() const { return host_; }
  const std::string& port() const { return port_; }
  // PostgreSQL's version number (150004 for 15.4); 0 when not connected.
  int serverVersion() const;

  // For messages, in the language of the messages: 'database "line" on host db1 port 5432'.
  std::string place() const;
  // The message for a failed statement or connection attempt: the store is away (lost()) or
  // refuses, with the place and what the server or libpq said. A result made by ownFailure()
  // is its message as it is.
  std::string failureText(const PgResult& result) const;

 private:
  PgResult run(const std::function<int(PGconn*)>& send, Deadline deadline, bool singleRow,
               const std::function<void(const PgResult&)>& row);
  PgResult prepare(const std::string& name, const std::string& sql, size_t params, Deadline deadline);
  // The result `raw` of a statement (taken over), with the error fields of a failure.
  PgResult resultOf(PGresult* raw);
  PgResult timedOut();
  PgResult lostConnection();
  void noteWhere();

  std::string conninfo_;
  PGconn* conn_ = nullptr;
  std::set<std::string> prepared_;
  std::chrono::milliseconds timeout_;
  std::string database_, host_, port_;
  bool readable_ = false;  // libpq can read the connection string
};

// `text` with every password of `conninfo` replaced by "***" (a libpq message may quote a part of
// the connection string it could not read).
std::string withoutSecrets(const std::string& text, const std::string& conninfo);

}  // namespace vardo::production
