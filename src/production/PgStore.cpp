// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/PgStore.h"

#include "production/PgConnection.h"
#include "production/PgSchema.h"
#include "production/Record.h"
#include "production/StoreSpool.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/SerialNumbers.h"

#include <algorithm>

namespace vardo::production {
namespace {

using CoVarStd::say;

// A reservation is one statement, so one transaction: the pool's row is locked by the UPDATE
// until the board's row is in. Its commit does not wait for the disk: the pool's row would stay
// locked for the whole flush, and the stations of a line would take their numbers one flush
// after the other. kConfirm makes it durable instead, in a commit of its own that shares its
// flush with those of the other stations.
constexpr const char* kReserve =
    "WITH quick AS (SELECT set_config('synchronous_commit', 'off', true)),"
    " taken AS (UPDATE vardo.pools SET next = next + 1 WHERE name = $1 AND next <= 999999"
    " RETURNING next - 1 AS number) "
    "INSERT INTO vardo.boards (board, pool, number, serial, station, port, device, host, operator, image,"
    " image_sha256, started) "
    "SELECT $2, $1, taken.number, to_char($3::integer, 'FM00') || to_char(taken.number, 'FM000000'),"
    " $3::integer, $4, $5, $6, $7, $8, $9, coalesce(nullif($10::text, '')::timestamptz, now()) FROM taken, quick "
    "RETURNING number";
// A commit that waits for the disk: the WAL is flushed past it, so past the board's reservation
// too. Locking the board's row writes to the WAL (so its commit waits) and leaves no dead row.
// No row: the reservation went with a server that stopped before it reached the disk.
constexpr const char* kConfirm = "SELECT number FROM vardo.boards WHERE board = $1 FOR KEY SHARE";
// A board whose image has no serial-number area takes no number.
constexpr const char* kStart =
    "INSERT INTO vardo.boards (board, pool, station, port, device, host, operator, image, image_sha256, started) "
    "VALUES ($2, $1, $3::integer, $4, $5, $6, $7, $8, $9, coalesce(nullif($10::text, '')::timestamptz, now()))";
// The result of a board: the same values whenever it comes again (from the spool).
constexpr const char* kFinish =
    "UPDATE vardo.boards SET finished = $2::timestamptz, result = $3, reason = nullif($4::text, ''), entry = $5::jsonb "
    "WHERE board = $1 RETURNING id";
// The result of a board whose row is missing (the database was restored from a backup older
// than the board): its row is made from the result.
constexpr const char* kFinishUnknown =
    "INSERT INTO vardo.boards AS b (board, pool, number, serial, station, started, finished, result, reason, entry) "
    "VALUES ($1, $6, $7::integer, $8, $9::integer, $2::timestamptz, $2::timestamptz, $3, nullif($4::text, ''),"
    " $5::jsonb) "
    "ON CONFLICT (board) DO UPDATE SET finished = excluded.finished, result = excluded.result,"
    " reason = excluded.reason, entry = excluded.entry";
constexpr const char* kPoolNext = "SELECT next FROM vardo.pools WHERE name = $1";
constexpr const char* kPoolCreate =
    "INSERT INTO vardo.pools (name, next) VALUES ($1, $2::integer) ON CONFLICT (name) DO NOTHING";
constexpr const char* kSetNext =
    "INSERT INTO vardo.pools AS p (name, next) VALUES ($1, $2::integer) "
    "ON CONFLICT (name) DO UPDATE SET next = excluded.next WHERE $3::boolean OR p.next <= excluded.next "
    "RETURNING next";
constexpr const char* kBoardNumber = "SELECT number FROM vardo.boards WHERE board = $1";
constexpr const char* kHighest = "SELECT max(number) FROM vardo.boards WHERE pool = $1";
// Started and result entries of a pool in time order; a board's start before its result.
constexpr const char* kEntries =
    "SELECT kind, id, board, number, station, port, device, host, operator, image, image_sha256,"
    " to_char(at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), result, reason, entry::text FROM ("
    " SELECT 0 AS kind, id, started AS at, board, number, station, port, device, host, operator, image,"
    "  image_sha256, NULL::text AS result, NULL::text AS reason, NULL::jsonb AS entry"
    "  FROM vardo.boards WHERE pool = $1 AND ($2::timestamptz IS NULL OR started >= $2::timestamptz)"
    " UNION ALL"
    " SELECT 1, id, finished, board, number, station, NULL, NULL, NULL, NULL, NULL, NULL, result, reason, entry"
    "  FROM vardo.boards WHERE pool = $1 AND finished IS NOT NULL"
    "  AND ($2::timestamptz IS NULL OR finished >= $2::timestamptz)"
    ") e ORDER BY at, id, kind";

const std::string kNoNumberUniqueViolation = "boards_number_once";

class PgStore final : public Store {
 public:
  PgStore(const std::string& conninfo, const std::string& pool, const std::string& recordPath)
      : conn_(conninfo), masked_(maskedConninfo(conninfo)), pool_(pool.empty() ? kDefaultPool : pool),
        recordPath_(recordPath) {}

  std::string name() const override { return "PostgreSQL " + masked_; }

  std::string check() override {
    std::string why;
    if (!recordPath_.empty() && !recordUsable(recordPath_, why)) return why;
    const Deadline deadline = conn_.deadline();
    bool unreachable = false;
    deliverWaiting(deadline, why, unreachable);
    return why;
  }

  std::string begin(const BoardStart& start, std::optional<int32_t>& number, bool& unreachable) override;
  std::string finish(const BoardEnd& end) override;
  void giveBack(int32_t) override {}  // a database never gives a number back
  PoolStatus pool() override;
  std::string setNext(int32_t number, bool force) override;
  std::string readEntries(const std::optional<std::string>& since, RecordReader& reader) override;

 private:
  PgResult ready(Deadline deadline);
  PgResult statement(const char* name, const char* sql, const std::vector<Param>& params, Deadline deadline);
  std::vector<PgResult> statements(const std::vector<PgConnection::Prepared>& list, Deadline deadline);
  bool deliverWaiting(Deadline deadline, std::string& why, bool& unreachable);
  PgResult deliver(const Json& line, Deadline deadline);
  Json spoolLine(const BoardEnd& end) const;
  int32_t firstNumberOfNewPool() const;
  std::string numberGivenText(const PgResult& r, Deadline deadline);
  std::string startBoard(const BoardStart& start, std::optional<int32_t>& number, bool& unreachable,
                         Deadline deadline);

  PgConnection conn_;
  std::string masked_, pool_, recordPath_;
  bool schemaKnown_ = false;  // the tables of the connection held were checked
};

// Connected to a database with the tables this program writes.
PgResult PgStore::ready(Deadline deadline) {
  if (conn_.isOpen() && schemaKnown_) return PgResult::success();
  schemaKnown_ = false;
  PgResult r = conn_.open(deadline);
  if (!r.ok()) return r;
  int version = 0;
  if (r = readSchemaVersion(conn_, deadline, version); !r.ok()) return r;
  if (const std::string problem = schemaProblem(conn_, version); !problem.empty()) {
    conn_.close();
    return PgResult::ownFailure(problem);
  }
  schemaKnown_ = true;
  return r;
}

// One statement; a connection found dead at its start (a server restarted since the last board,
// a session ended by the administrator) is replaced once within the same deadline.
PgResult PgStore::statement(const char* name, const char* sql, const std::vector<Param>& params, Deadline deadline) {
  for (int attempt = 0;; ++attempt) {
    const bool fresh = !(conn_.isOpen() && schemaKnown_);
    if (PgResult r = ready(deadline); !r.ok()) return r;
    PgResult r = conn_.execPrepared(name, sql, params, deadline);
    if (r.ok() || !r.lost() || fresh || attempt > 0) return r;
  }
}

// Several statements in one round trip, each its own transaction; replaced once like statement().
std::vector<PgResult> PgStore::statements(const std::vector<PgConnection::Prepared>& list, Deadline deadline) {
  for (int attempt = 0;; ++attempt) {
    const bool fresh = !(conn_.isOpen() && schemaKnown_);
    if (PgResult r = ready(deadline); !r.ok()) return std::vector<PgResult>(list.size(), r);
    std::vector<PgResult> results = conn_.pipeline(list, deadline);
    if (results[0].ok() || !results[0].lost() || fresh || attempt > 0) return results;
  }
}

Json PgStore::spoolLine(const BoardEnd& end) const {
  return Json{{"store", masked_}, {"pool", pool_}, {"board", end.board}, {"result", end.result},
              {"reason", end.reason}, {"number", end.number ? Json(*end.number) : Json(nullptr)},
              {"finished", utcTimeText()}, {"entry", end.entry.is_object() ? end.entry : Json::object()}};
}

PgResult PgStore::deliver(const Json& line, Deadline deadline) {
  const Json& entry = line["entry"];
  std::vector<Param> params{line.value("board", ""), line.value("finished", utcTimeText()), line.value("result", ""),
                            line.value("reason", ""), entry.dump(-1, ' ', false, Json::error_handler_t::replace)};
  PgResult r = statement("finish", kFinish, params, deadline);
  if (!r.ok() || r.rows() == 1) return r;
  const auto station = entry.find("station");
  const auto serial = entry.find("serial");
  params.push_back(line.value("pool", pool_));
  params.push_back(line["number"].is_number_integer() ? Param(std::to_string(line["number"].get<int64_t>())) : Param());
  params.push_back(serial != entry.end() && serial->is_string() ? Param(serial->get<std::string>()) : Param());
  params.push_back(std::to_string(station != entry.end() && station->is_number_integer() ? station->get<int>() : 0));
  return statement("finish-unknown", kFinishUnknown, params, deadline);
}

// The results waiting in the spool go first: the line learns what happened to earlier boards
// as soon as the store answers again.
bool PgStore::deliverWaiting(Deadline deadline, std::string& why, bool& unreachable) {
  PgResult failed;
  bool stopped = false;
  const bool all = deliverSpool(masked_, [&](const Json& line) {
    const PgResult r = deliver(line, deadline);
    if (r.ok()) return Delivery::delivered;
    // A line the tables can never take (a value they refuse) stays in the file for a person to
    // look at; it does not hold up the line.
    const std::string& state = r.sqlstate();
    if (state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0) return Delivery::kept;
    failed = r;
    stopped = true;
    return Delivery::stopped;
  });
  if (stopped) {
    unreachable = failed.lost();
    why = conn_.failureText(failed);
    return false;
  }
  if (!all) {
    why = say("The results waiting in " + spoolPath() + " cannot be read.",
              "Die wartenden Ergebnisse in " + spoolPath() + " sind nicht lesbar.");
    return false;
  }
  // Nothing waited (or all went): the connection and the tables are checked all the same.
  if (PgResult r = ready(deadline); !r.ok()) {
    unreachable = r.lost();
    why = conn_.failureText(r);
    return false;
  }
  return true;
}

// A pool that does not exist yet starts at the next serial number of the program's settings, so
// that a PC moving its numbering into the database continues where it was.
int32_t PgStore::firstNumberOfNewPool() const {
  return std::clamp<int32_t>(CoTypVar::BLSERNR, 0, CoTypVar::MAXBLSERNR + 1);
}

std::string PgStore::numberGivenText(const PgResult& r, Deadline deadline) {
  std::string highest = "?";
  if (const PgResult h = statement("highest", kHighest, {pool_}, deadline); h.ok() && !h.isNull(0, 0)) {
    highest = h.text(0, 0);
  }
  return say("The next number of serial pool \"" + pool_ + "\" was already given (the highest given is " + highest +
                 "): set the next number above it. Nothing is programmed. (" + r.message() + ")",
             "Die nächste Nummer des Seriennummernbereichs \"" + pool_ + "\" wurde schon vergeben (die höchste ist " +
                 highest + "): die nächste Nummer darüber setzen. Es wird nichts programmiert. (" + r.message() + ")");
}

// The board's row, with the pool's next number when it takes one, durable on the server's disk.
std::string PgStore::startBoard(const BoardStart& start, std::optional<int32_t>& number, bool& unreachable,
                                Deadline deadline) {
  const std::vector<Param> params{pool_, start.board, std::to_string(start.station), start.port, start.device,
                                  start.host, start.operatorName, start.image, start.imageSha256, start.time};
  PgResult durable = PgResult::success();
  // A pool missing at the first round is made (or made meanwhile by another station) for the
  // second; a third finds it.
  for (int round = 0;; ++round) {
    PgResult r;
    if (start.serialArea) {
      // The reservation and the commit that makes it durable in one round trip.
      const std::vector<PgResult> both =
          statements({{"reserve", kReserve, params}, {"confirm", kConfirm, {start.board}}}, deadline);
      r = both[0];
      durable = both[1];
    } else {
      r = statement("start", kStart, params, deadline);
    }
    const bool poolMissing = r.sqlstate() == "23503" || (r.ok() && start.serialArea && r.rows() == 0);
    if (r.ok() && !poolMissing) {
      if (start.serialArea) number = std::stoi(r.text(0, 0));
      break;
    }
    if (r.sqlstate() == "23505" && r.message().find(kNoNumberUniqueViolation) != std::string::npos) {
      return numberGivenText(r, deadline);
    }
    if (r.sqlstate() == "23505") {
      // The board's row is in already: an earlier attempt went through although its answer was
      // lost. That reservation is the board's.
      const PgResult known = statement("board-number", kBoardNumber, {start.board}, deadline);
      if (!known.ok() || known.rows() != 1) return conn_.failureText(known.ok() ? r : known);
      if (!known.isNull(0, 0)) number = std::stoi(known.text(0, 0));
      durable = statement("confirm", kConfirm, {start.board}, deadline);
      break;
    }
    const PgResult next = poolMissing ? statement("pool-next", kPoolNext, {pool_}, deadline) : r;
    if (!next.ok()) {
      unreachable = next.lost();
      return conn_.failureText(next);
    }
    if (next.rows() == 1 && std::stoi(next.text(0, 0)) > CoTypVar::MAXBLSERNR) {  // all six digits used up
      return say("Serial pool \"" + pool_ + "\" has given its last number (999999): the serial text holds six "
                 "digits. Continue with another pool (--pool). Nothing is programmed.",
                 "Der Seriennummernbereich \"" + pool_ + "\" hat seine letzte Nummer (999999) vergeben: die "
                 "Seriennummer hat sechs Stellen. Mit einem anderen Bereich weitermachen (--pool). Es wird "
                 "nichts programmiert.");
    }
    if (round == 2) {
      return conn_.failureText(r.ok() ? PgResult::failure(say("serial pool \"" + pool_ + "\" cannot be made",
                                                              "Seriennummernbereich \"" + pool_ +
                                                                  "\" kann nicht angelegt werden"),
                                                          false)
                                      : r);
    }
    if (next.rows() == 1) continue;  // made by another station since
    const PgResult made =
        statement("pool-create", kPoolCreate, {pool_, std::to_string(firstNumberOfNewPool())}, deadline);
    if (!made.ok()) {
      unreachable = made.lost();
      return conn_.failureText(made);
    }
  }
  if (durable.ok() && (!start.serialArea || durable.rows() == 1)) return {};
  number.reset();
  unreachable = durable.ok() || durable.lost();
  return conn_.failureText(durable.ok() ? PgResult::failure(say("the server restarted before the reservation was on "
                                                                "its disk",
                                                                "der Server startete neu, bevor die Reservierung auf "
                                                                "seiner Platte war"),
                                                            true)
                                        : durable);
}

std::string PgStore::begin(const BoardStart& start, std::optional<int32_t>& number, bool& unreachable) {
  number.reset();
  unreachable = false;
  if (start.station < 0 || start.station > CoTypVar::MAXBLPGNR) {
    return say("Programmer number " + std::to_string(start.station) + " is outside 0 .. 99. Nothing is programmed.",
               "Programmer-Nr. " + std::to_string(start.station) + " liegt nicht in 0 .. 99. Es wird nichts "
               "programmiert.");
  }
  std::string why;
  if (!recordPath_.empty() && !recordUsable(recordPath_, why)) return why;
  const Deadline deadline = conn_.deadline();
  if (!deliverWaiting(deadline, why, unreachable)) return why;
  if (why = startBoard(start, number, unreachable, deadline); !why.empty()) return why;

  if (!recordPath_.empty() && !appendRecord(recordPath_, startedEntry(start, number), why)) {
    // The number stays taken; the board is marked as never touched.
    BoardEnd cancelled;
    cancelled.board = start.board;
    cancelled.result = "cancelled";
    cancelled.reason = why;
    cancelled.number = number;
    cancelled.entry = Json{{"board", start.board}, {"result", "cancelled"}, {"reason", why}};
    deliver(spoolLine(cancelled), deadline);
    number.reset();
    return why;
  }
  return {};
}

std::string PgStore::finish(const BoardEnd& end) {
  const Json line = spoolLine(end);
  std::string why;
  const PgResult r = deliver(line, conn_.deadline());
  if (!r.ok() && r.lost()) {
    std::string error;
    if (!spoolResult(line, error)) {
      why = conn_.failureText(r) +
            say(" The result cannot be kept to be delivered later either: " + error,
                " Das Ergebnis kann auch nicht für später aufbewahrt werden: " + error);
    }
  } else if (!r.ok()) {
    why = conn_.failureText(r);
  }
  std::string recordError;
  if (!recordPath_.empty() && !appendRecord(recordPath_, end.entry, recordError)) {
    why += (why.empty() ? "" : " ") + recordError;
  }
  return why;
}

PoolStatus PgStore::pool() {
  PoolStatus status{pool_, std::nullopt};
  const PgResult r = statement("pool-next", kPoolNext, {pool_}, conn_.deadline());
  if (r.ok()) status.next = r.rows() == 1 ? std::stoi(r.text(0, 0)) : firstNumberOfNewPool();
  return status;
}

std::string PgStore::setNext(int32_t number, bool force) {
  const std::string n = std::to_string(number);
  if (number < 0 || number > CoTypVar::MAXBLSERNR) {
    return say("Serial number " + n + " is outside 0 .. 999999.", "Seriennummer " + n + " liegt nicht in 0 .. 999999.");
  }
  const Deadline deadline = conn_.deadline();
  const PgResult r = statement("set-next", kSetNext, {pool_, n, force ? "true" : "false"}, deadline);
  if (!r.ok()) return conn_.failureText(r);
  if (r.rows() == 1) return {};
  const PgResult now = statement("pool-next", kPoolNext, {pool_}, deadline);
  const std::string current = now.ok() && now.rows() == 1 ? now.text(0, 0) : "?";
  return say("The next number of serial pool \"" + pool_ + "\" is " + current + ": going back to " + n +
                 " would give numbers again (only when forced).",
             "Die nächste Nummer des Seriennummernbereichs \"" + pool_ + "\" ist " + current + ": zurück auf " + n +
                 " würde Nummern erneut vergeben (nur erzwungen).");
}

std::string PgStore::readEntries(const std::optional<std::string>& since, RecordReader& reader) {
  if (PgResult r = ready(conn_.deadline()); !r.ok()) return conn_.failureText(r);
  const PgResult r = conn_.stream(kEntries, {pool_, since ? Param(*since) : Param()}, [&](const PgResult& row) {
    const int64_t id = std::stoll(row.text(0, 1));
    const std::optional<int32_t> number =
        row.isNull(0, 3) ? std::nullopt : std::optional<int32_t>(std::stoi(row.text(0, 3)));
    if (row.text(0, 0) == "0") {
      BoardStart s;
      s.board = row.text(0, 2);
      s.pool = pool_;
      s.station = std::stoi(row.text(0, 4));
      s.port = row.text(0, 5);
      s.device = row.text(0, 6);
      s.host = row.text(0, 7);
      s.operatorName = row.text(0, 8);
      s.image = row.text(0, 9);
      s.imageSha256 = row.text(0, 10);
      s.time = row.text(0, 11);
      s.serialArea = number.has_value();
      reader.add(startedEntry(s, number), id);
      return;
    }
    Json entry = row.isNull(0, 14) ? Json() : Json::parse(row.text(0, 14), nullptr, false);
    if (!entry.is_object()) {
      entry = Json{{"board", row.text(0, 2)}, {"result", row.text(0, 12)}, {"reason", row.text(0, 13)}};
    }
    reader.add(entry, id);
  });
  return r.ok() ? std::string() : conn_.failureText(r);
}

}  // namespace

std::unique_ptr<Store> makePgStore(const std::string& conninfo, const std::string& pool,
                                   const std::string& recordPath) {
  return std::make_unique<PgStore>(conninfo, pool, recordPath);
}

}  // namespace vardo::production
