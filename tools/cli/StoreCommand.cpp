// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli store init|status: the line's PostgreSQL database. init creates its tables or
// upgrades older ones (any PC may run it, any number of times); status shows the server, the
// tables' version and every serial pool with its next number. The database is the one of
// --store, else of VARDO_STORE.
#include "Command.h"
#include "Options.h"
#include "Report.h"

#include "production/PgStore.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

using production::kPgSchemaVersion;

// Runs the store command against a PostgreSQL database, from flag parsing to text lines and report
// fields. runStore accepts one action word, finds the connection string and passes it to runInit
// or runStatus. Both send their findings two ways: report fields for JSON and printLine for text,
// which stays silent in JSON mode so that stdout holds just the one object main prints. The
// registration object at the end enters the command into the table that main searches.
void printLine(const std::string& text) {
  if (!jsonOutput()) std::printf("%s\n", text.c_str());
}

int runInit(const std::string& conninfo) {
  int found = 0;
  const std::string error = production::initPgStore(conninfo, found);
  // Stored before the error check, so a failed init also reports the version it found, or 0 if
  // none was set.
  report().fields["schema_found"] = found;
  if (!error.empty()) return fail(error);
  report().fields["schema_version"] = kPgSchemaVersion;
  const std::string to = std::to_string(kPgSchemaVersion), from = std::to_string(found);
  // Version 0 stands for a database without production tables, as in runStatus, and so means
  // created rather than upgraded.
  if (found == 0) {
    printLine(say("production tables created (version " + to + ")", "Produktionstabellen angelegt (Version " + to + ")"));
  } else if (found < kPgSchemaVersion) {
    printLine(say("production tables upgraded from version " + from + " to " + to,
                  "Produktionstabellen von Version " + from + " auf " + to + " gehoben"));
  } else {
    printLine(say("production tables already at version " + to, "Produktionstabellen schon auf Version " + to));
  }
  return kExitOk;
}

// Fills the report and prints the server and pools before judging the schema version. A missing or
// differing schema therefore still shows what was found, and only then gives the failure exit
// code.
int runStatus(const std::string& conninfo) {
  production::PgStoreStatus status;
  const std::string error = production::pgStoreStatus(conninfo, status);
  if (!error.empty()) return fail(error);
  Json pools = Json::array();
  for (const production::PoolStatus& p : status.pools) {
    // A pool without a next number becomes JSON null here and "-" in the text line below.
    pools.push_back(Json{{"pool", p.pool}, {"next", p.next ? Json(*p.next) : Json(nullptr)}});
  }
  report().fields["server_version"] = status.server;
  report().fields["schema_version"] = status.schema;
  report().fields["pools"] = pools;
  printLine(say("server PostgreSQL ", "Server PostgreSQL ") + status.server);
  printLine(say("schema version ", "Schemaversion ") + std::to_string(status.schema));
  for (const production::PoolStatus& p : status.pools) {
    printLine(say("pool ", "Bereich ") + p.pool + say(": next number ", ": nächste Nummer ") +
              (p.next ? std::to_string(*p.next) : "-"));
  }
  // Tested before the comparison below: 0 is also less than kPgSchemaVersion and would otherwise
  // get the message about upgrading.
  if (status.schema == 0) {
    return fail(say("the database holds no production tables yet: vardo-cli store init creates them",
                    "die Datenbank hat noch keine Produktionstabellen: vardo-cli store init legt sie an"));
  }
  if (status.schema < kPgSchemaVersion) {
    return fail(say("the production tables are of version " + std::to_string(status.schema) +
                        ": vardo-cli store init upgrades them",
                    "die Produktionstabellen haben Version " + std::to_string(status.schema) +
                        ": vardo-cli store init hebt sie an"));
  }
  if (status.schema > kPgSchemaVersion) {
    return fail(say("the production tables are newer than this vardo knows (" + std::to_string(kPgSchemaVersion) +
                        "): update vardo",
                    "die Produktionstabellen sind neuer als dieses vardo kennt (" +
                        std::to_string(kPgSchemaVersion) + "): vardo aktualisieren"));
  }
  return kExitOk;
}

int runStore(const Command& self, const std::vector<std::string>& args) {
  FlagArgs a;
  std::string error;
  if (!parseFlags(args, {"--store"}, {}, a, error)) return usageError(self, error);
  if (a.positional.size() != 1 || (a.positional[0] != "init" && a.positional[0] != "status")) {
    // usageText finds the German by this exact English wording, so a change here needs the same
    // change in kPhrases. The longer text below is bound in the same way; its two literals join
    // into one phrase.
    return usageError(self, "expected init or status");
  }
  const std::string conninfo = production::storeFromEnvironment(flagValue(a.values, "--store"));
  if (conninfo.empty()) {
    return usageError(self, "a database is needed: --store CONNINFO or VARDO_STORE (the program folder needs no store "
                            "command)");
  }
  // A libpq connection string may carry a password, so the report and the text line get only what
  // maskedConninfo returns, while the actions get the full string.
  report().fields["store"] = "PostgreSQL " + production::maskedConninfo(conninfo);
  printLine(say("store PostgreSQL ", "Speicher PostgreSQL ") + production::maskedConninfo(conninfo));
  // The check above let only two words through, so anything but init is status here.
  return a.positional[0] == "init" ? runInit(conninfo) : runStatus(conninfo);
}

// Leaves run unset; the registration below adds it. Kept apart so that the run function can build
// the same description again for its usage errors.
Command storeCommand() {
  Command c;
  c.name = "store";
  c.usage = "init|status [--store CONNINFO]";
  c.summary = "the line's PostgreSQL database: init creates its tables or upgrades older ones (safe to run again); "
              "status shows the server, the tables' version and each serial pool with its next number (exit 1 when "
              "the tables are missing or of another version)";
  c.options =
      "  --store CONNINFO    the database: a libpq connection string or URI (default: the environment's VARDO_STORE)\n";
  return c;
}

const CommandRegistration registration{[] {
  Command c = storeCommand();
  // Captures nothing and builds its own Command, because the local c is gone by the time the
  // command runs.
  c.run = [](const std::vector<std::string>& args) { return runStore(storeCommand(), args); };
  return c;
}()};

}  // namespace
}  // namespace vardo::cli
