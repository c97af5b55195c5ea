// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PostgreSQL store of a production line: the serial pools and the boards of every PC of the
// line in one database (the tables of the PostgreSQL schema "vardo", which `vardo-cli store init`
// creates or upgrades). One connection per process; every call ends within the time-out (the
// connect_timeout of the connection string, at most 15 s; 10 s without one). Results that
// cannot be delivered wait in StoreSpool.jsonl in the program folder and go out at the next
// board or start (check()), keyed by the board, so delivering one twice changes nothing.
#include "production/Store.h"

#include <memory>
#include <string>
#include <vector>

namespace vardo::production {

// The version of the tables this program writes; it refuses newer ones and upgrades older ones
// only through initPgStore().
inline constexpr int kPgSchemaVersion = 2;

// The store for `conninfo` (libpq connection string or URI); nothing is contacted here.
std::unique_ptr<Store> makePgStore(const std::string& conninfo, const std::string& pool, const std::string& recordPath);

// Creates the tables, or upgrades older ones to kPgSchemaVersion, in one transaction (any number
// of PCs may run it at once). `found` gets the version the database held (0: none). Empty on
// success, else why (a newer version is refused and left alone).
std::string initPgStore(const std::string& conninfo, int& found);

struct PgStoreStatus {
  std::string server;           // the server's version, "15.4"
  int schema = 0;               // the tables' version; 0: none yet
  std::vector<PoolStatus> pools;
};

// What the database holds, for `vardo-cli store status`. Empty on success, else why.
std::string pgStoreStatus(const std::string& conninfo, PgStoreStatus& status);

}  // namespace vardo::production
