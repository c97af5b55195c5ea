// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of the line's database and their versions. Each step takes the tables from one
// version to the next; `store init` applies the steps a database still lacks, all in one
// transaction under an advisory lock, so a half-upgraded database never exists.
#include "production/PgSchema.h"

#include "production/PgStore.h"
#include "settings/CoVarStd.h"

namespace vardo::production {
namespace {

using CoVarStd::say;

// Step n takes the tables from version n to n + 1.
const std::vector<std::vector<const char*>> kSteps = {
    // Version 1: the pools and one row per board.
    {"CREATE SCHEMA IF NOT EXISTS vardo",
     "CREATE TABLE vardo.version (version integer NOT NULL)",
     "INSERT INTO vardo.version (version) VALUES (1)",
     "CREATE TABLE vardo.pools (name text PRIMARY KEY, next integer NOT NULL)",
     "CREATE TABLE vardo.boards ("
     " id bigserial PRIMARY KEY,"
     " board text NOT NULL UNIQUE,"
     " pool text NOT NULL REFERENCES vardo.pools (name),"
     " number integer,"
     " serial text,"
     " station integer NOT NULL,"
     " port text, device text, host text, operator text, image text, image_sha256 text,"
     " started timestamptz NOT NULL,"
     " finished timestamptz,"
     " result text,"  // NULL: started, outcome unknown
     " reason text,"
     " entry jsonb)"},
    // Version 2: the database itself refuses a number given twice in a pool, a number beyond
    // the six digits of the serial text and an unknown result; the record reads by time.
    {"ALTER TABLE vardo.pools ADD CONSTRAINT pools_next_in_range CHECK (next BETWEEN 0 AND 1000000)",
     "ALTER TABLE vardo.boards ADD CONSTRAINT boards_number_once UNIQUE (pool, number)",
     "ALTER TABLE vardo.boards ADD CONSTRAINT boards_known_result "
     "CHECK (result IS NULL OR result IN ('pass', 'fail', 'cancelled'))",
     "CREATE INDEX boards_pool_started ON vardo.boards (pool, started)",
     "CREATE INDEX boards_pool_finished ON vardo.boards (pool, finished)",
     "UPDATE vardo.version SET version = 2"},
};
static_assert(kPgSchemaVersion == 2, "one step per version");

// Any number of `store init` at once: the second waits for the first and then finds its work done.
constexpr const char* kInitLock = "SELECT pg_advisory_xact_lock(7361727664)";

}  // namespace

PgResult readSchemaVersion(PgConnection& conn, Deadline deadline, int& version) {
  version = 0;
  PgResult exists = conn.exec("SELECT to_regclass('vardo.version') IS NOT NULL", {}, deadline);
  if (!exists.ok() || exists.text(0, 0) != "t") return exists;
  PgResult r = conn.exec("SELECT max(version) FROM vardo.version", {}, deadline);
  if (r.ok() && !r.isNull(0, 0)) version = std::stoi(r.text(0, 0));
  return r;
}

std::string schemaProblem(const PgConnection& conn, int version) {
  const std::string place = conn.place(), found = std::to_string(version), known = std::to_string(kPgSchemaVersion);
  if (version == 0) {
    return say("The store (PostgreSQL " + place + ") holds no production tables yet: vardo-cli store init creates them.",
               "Der Speicher (PostgreSQL " + place + ") hat noch keine Produktionstabellen: vardo-cli store init "
               "legt sie an.");
  }
  if (version < kPgSchemaVersion) {
    return say("The store (PostgreSQL " + place + ") holds production tables of version " + found +
                   ": vardo-cli store init upgrades them to version " + known + ".",
               "Der Speicher (PostgreSQL " + place + ") hat Produktionstabellen der Version " + found +
                   ": vardo-cli store init hebt sie auf Version " + known + ".");
  }
  if (version > kPgSchemaVersion) {
    return say("The store (PostgreSQL " + place + ") holds production tables of version " + found +
                   ", newer than this vardo knows (" + known + "): update vardo on this PC.",
               "Der Speicher (PostgreSQL " + place + ") hat Produktionstabellen der Version " + found +
                   ", neuer als dieses vardo kennt (" + known + "): vardo auf diesem PC aktualisieren.");
  }
  return {};
}

std::string initPgStore(const std::string& conninfo, int& found) {
  found = 0;
  PgConnection conn(conninfo);
  const Deadline deadline = conn.deadline();
  PgResult r = conn.open(deadline);
  if (!r.ok()) return conn.failureText(r);
  for (const char* sql : {"BEGIN", kInitLock}) {
    if (r = conn.exec(sql, {}, deadline); !r.ok()) return conn.failureText(r);
  }
  if (r = readSchemaVersion(conn, deadline, found); !r.ok()) return conn.failureText(r);
  if (found > kPgSchemaVersion) return schemaProblem(conn, found);
  for (int step = found; step < kPgSchemaVersion; ++step) {
    for (const char* sql : kSteps[static_cast<size_t>(step)]) {
      if (r = conn.exec(sql, {}, deadline); !r.ok()) {
        const std::string to = std::to_string(step + 1);
        return conn.failureText(r) + say(" (the tables stay as they were; step to version " + to + ")",
                                         " (die Tabellen bleiben, wie sie waren; Schritt zu Version " + to + ")");
      }
    }
  }
  if (r = conn.exec("COMMIT", {}, deadline); !r.ok()) return conn.failureText(r);
  return {};
}

std::string pgStoreStatus(const std::string& conninfo, PgStoreStatus& status) {
  status = {};
  PgConnection conn(conninfo);
  const Deadline deadline = conn.deadline();
  PgResult r = conn.open(deadline);
  if (!r.ok()) return conn.failureText(r);
  if (r = conn.exec("SELECT current_setting('server_version')", {}, deadline); !r.ok()) return conn.failureText(r);
  status.server = r.text(0, 0);
  if (r = readSchemaVersion(conn, deadline, status.schema); !r.ok()) return conn.failureText(r);
  if (status.schema == 0) return {};
  if (r = conn.exec("SELECT name, next FROM vardo.pools ORDER BY name", {}, deadline); !r.ok()) {
    return conn.failureText(r);
  }
  for (int i = 0; i < r.rows(); ++i) status.pools.push_back(PoolStatus{r.text(i, 0), std::stoi(r.text(i, 1))});
  return {};
}

}  // namespace vardo::production
