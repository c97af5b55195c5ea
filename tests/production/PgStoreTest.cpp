// SPDX-License-Identifier: GPL-3.0-or-later
// The PostgreSQL store against a real server of the test's own: numbers shared by racing
// processes, a server that dies, hangs or ends the session with a board in hand, wrong places,
// passwords, and tables of an older and a newer version.
#include "production/PgStore.h"
#include "production/Record.h"
#include "production/StoreSpool.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "support/PgServer.h"
#include "support/ScriptedUi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace vardo::production {
namespace {

using test::PgServer;
using ::testing::HasSubstr;
using ::testing::Not;

// The time-out of the stores under test: connect_timeout=2.
constexpr auto kTimeout = std::chrono::seconds(2);

// One server serves the whole suite, while each test gets a database and a program folder of its
// own, so boards, pool numbers and spooled results of one test never reach the next. Tests may
// stop, pause or restart the shared server, but must leave it running, since the next SetUp()
// creates its database on it.
class PgStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new PgServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  // The server is checked first because the SQL below needs it. Pools start at BLSERNR, so the
  // 1000 set here is the first number the tests expect unless they set another.
  void SetUp() override {
    ASSERT_TRUE(server->ok()) << server->error();
    setProgramFolder(folder.path());
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
    CoTypVar::BLSERNR = 1000;
    // The counter is static and outlives each fixture object, so the names run line1, line2 and so
    // on, and CREATE DATABASE never meets an existing name.
    database = "line" + std::to_string(++databases);
    server->sql("CREATE DATABASE " + database);
    conninfo = server->conninfo(database) + " connect_timeout=2";
  }

  // The program folder and the settings are global to the process; what a test changed there would
  // otherwise leak into the next one.
  void TearDown() override {
    setProgramFolder("");
    CoVarStd::resetState();
  }

  // Starting at -1 proves that initPgStore() sets the version it found: 0 stands for a database
  // without tables. A failed ASSERT leaves only this helper, not the calling test.
  void init() {
    int found = -1;
    ASSERT_EQ(initPgStore(conninfo, found), "");
    ASSERT_EQ(found, 0);
  }

  // Reads conninfo at the time of the call, so a test can point it elsewhere first. Each call
  // makes a separate store.
  std::unique_ptr<Store> store(const std::string& record = "") { return makePgStore(conninfo, "default", record); }

  // Every call draws a new board id, so two boards with otherwise equal data stay distinct.
  // Station 7 shows up as the 07 at the front of the serial numbers.
  static BoardStart board(int32_t station = 7) {
    BoardStart s;
    s.board = newBoardId();
    s.station = station;
    s.port = "COM3";
    s.host = "bench-pc";
    s.operatorName = "Ada";
    s.image = "fw.hex";
    s.imageSha256 = std::string(64, 'a');
    s.time = utcTimeText();
    s.serialArea = true;
    return s;
  }

  // Ties the result to its begun board through the id. The entry carries a serial only if a number
  // was given, and any outcome but "pass" gets a reason.
  static BoardEnd result(const BoardStart& s, const std::optional<int32_t>& number, const std::string& outcome = "pass") {
    BoardEnd e;
    e.board = s.board;
    e.result = outcome;
    e.reason = outcome == "pass" ? "" : "verify failed";
    e.number = number;
    e.entry = Json{{"board", s.board}, {"result", outcome}, {"station", s.station}, {"time", utcTimeText()}};
    if (number) e.entry["serial"] = serialText(s.station, *number);
    return e;
  }

  // begin() that must succeed; the number it gave.
  static int32_t begun(Store& st, const BoardStart& s) {
    std::optional<int32_t> number;
    // Starts true so that the check below holds only if begin() itself clears it.
    bool unreachable = true;
    const std::string why = st.begin(s, number, unreachable);
    EXPECT_EQ(why, "");
    EXPECT_FALSE(unreachable);
    EXPECT_TRUE(number.has_value());
    // The -1 lets a caller without gtest assertions of its own, such as the forked loop, see the
    // failure and stop.
    return number.value_or(-1);
  }

  // Runs in the test's own database. Columns come back joined by "|", as in "3|2".
  std::string query(const std::string& sql) { return server->sql(sql, database); }

  static PgServer* server;
  static int databases;
  test::TempDir folder;
  std::string database, conninfo;
};

PgServer* PgStoreTest::server = nullptr;
int PgStoreTest::databases = 0;

// Both streams are flushed first, or text still buffered would be copied into the child and could
// be printed twice. A failed EXPECT in the child is known only to the child's copy of gtest, so
// the exit code carries it back: 0 if the work returned true and nothing failed, else 1. _exit()
// skips the exit handlers and static destructors inherited from the parent.
pid_t forkChild(const std::function<bool()>& work) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() && !::testing::Test::HasFailure() ? 0 : 1);
  return pid;
}

// Gives -1 if the wait fails or the child was killed by a signal, so a crash cannot pass for the
// expected 0.
int exitStatus(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(PgStoreTest, TwoProcessesRacingForNumbersGetEachNumberOnceWithoutGaps) {
  init();
  constexpr int kBoards = 200;
  // Returns the work for one child. The number is captured by value because the parameter is gone
  // by the time the work runs, and the store is made inside the work so that each process has a
  // connection of its own.
  auto station = [&](int32_t number) {
    return [this, number] {
      auto st = store();
      for (int i = 0; i < kBoards; ++i) {
        const BoardStart s = board(number);
        const int32_t n = begun(*st, s);
        if (n < 0 || st->finish(result(s, n)) != "") return false;
      }
      return true;
    };
  };
  // Both children are started before either is waited for; waiting in between would run them one
  // after the other, without a race.
  const pid_t a = forkChild(station(1)), b = forkChild(station(2));
  EXPECT_EQ(exitStatus(a), 0);
  EXPECT_EQ(exitStatus(b), 0);
  // 1000 .. 1399, each once, all passed; the pool goes on at 1400.
  EXPECT_EQ(query("SELECT count(*), count(DISTINCT number), min(number), max(number) FROM vardo.boards "
                  "WHERE result = 'pass'"),
            "400|400|1000|1399");
  EXPECT_EQ(query("SELECT count(*) FROM vardo.boards WHERE result IS NULL"), "0");
  // The first two digits of a serial are the station, so this shows that no board got a serial
  // with the other process's station.
  EXPECT_EQ(query("SELECT string_agg(DISTINCT station::text || ':' || left(serial, 2), ',') FROM vardo.boards"),
            "1:01,2:02");
  EXPECT_EQ(store()->pool().next, 1400);
}

TEST_F(PgStoreTest, AServerStoppedWithABoardInHandGetsItsResultAtTheNextBoard) {
  init();
  const std::string record = folder.file("record.jsonl");
  auto st = store(record);
  const BoardStart first = board();
  const int32_t n = begun(*st, first);
  ASSERT_TRUE(server->stop());

  // The result waits in the spool and the record has it; the next board waits for the store.
  EXPECT_EQ(st->finish(result(first, n)), "");
  EXPECT_THAT(folder.read("StoreSpool.jsonl"), HasSubstr(first.board));
  EXPECT_THAT(folder.read("record.jsonl"), HasSubstr("\"result\":\"pass\""));
  std::optional<int32_t> number;
  bool unreachable = false;
  // A number can come only from the database, so unlike a result, a new board cannot go ahead
  // while the server is away.
  const std::string away = st->begin(board(), number, unreachable);
  EXPECT_TRUE(unreachable);
  EXPECT_FALSE(number.has_value());
  EXPECT_THAT(away, HasSubstr(server->socketFolder()));
  EXPECT_THAT(away, HasSubstr("\"" + database + "\""));

  ASSERT_TRUE(server->start());
  const BoardStart second = board();
  // The attempt while the server was away used up no number: n is 1000 and this board gets 1001.
  // The same begin() also delivers the waiting result, which leaves the spool empty.
  EXPECT_EQ(begun(*st, second), n + 1);
  EXPECT_EQ(folder.read("StoreSpool.jsonl"), "");
  EXPECT_EQ(query("SELECT result FROM vardo.boards WHERE board = '" + first.board + "'"), "pass");
  // Delivering the same result again changes nothing; a result whose board the database lost
  // (restored from an older backup) brings its row back; one the tables refuse stays in the
  // spool without holding up the rest.
  auto spooled = [&](const BoardStart& s, int32_t given, const std::string& outcome) {
    // Station and serial stand only inside the entry, so a row rebuilt from this line must take
    // them from there.
    const Json line{{"store", maskedConninfo(conninfo)}, {"pool", "default"}, {"board", s.board},
                    {"result", outcome}, {"reason", ""}, {"number", given}, {"finished", utcTimeText()},
                    {"entry", result(s, given).entry}};
    std::string error;
    EXPECT_TRUE(spoolResult(line, error));
    return line.dump() + "\n";
  };
  const BoardStart lost = board(), odd = board();
  // The refused line is spooled first, so the two behind it arrive only if delivery goes on past a
  // refusal.
  const std::string refused = spooled(odd, 18, "smoke");
  spooled(first, n, "pass");
  spooled(lost, 17, "pass");
  EXPECT_EQ(st->check(), "");
  // Three rows: the first board, the second, which has no result yet, and the lost one. That makes
  // two results; the refused board leaves no row.
  EXPECT_EQ(query("SELECT count(*), count(result) FROM vardo.boards"), "3|2");
  EXPECT_EQ(query("SELECT number, serial, station, result FROM vardo.boards WHERE board = '" + lost.board + "'"),
            "17|07000017|7|pass");
  EXPECT_EQ(folder.read("StoreSpool.jsonl"), refused);
}

TEST_F(PgStoreTest, ASessionEndedByTheServerIsReplacedAtTheNextBoard) {
  init();
  auto st = store();
  const int32_t n = begun(*st, board());
  // The filter on database and application name picks the store's session, and the count of 1
  // shows that exactly one was ended.
  EXPECT_EQ(query("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" + database +
                  "' AND application_name = 'vardo'"),
            "1");
  // The store still holds the dead connection here; begin() must notice, connect again and give
  // the next number within the one call.
  EXPECT_EQ(begun(*st, board()), n + 1);
}

TEST_F(PgStoreTest, AHungServerEndsAsUnreachableWithinTheTimeOut) {
  init();
  auto held = store();
  begun(*held, board());  // a connection held while the server hangs
  auto fresh = store();
  server->pause();
  // The two stores hang at different points: the held one waits for an answer on an open
  // connection, the fresh one while connecting. libpq's connect_timeout covers only connecting, so
  // the first case needs a time limit in the store itself.
  for (Store* st : {held.get(), fresh.get()}) {
    const auto t0 = std::chrono::steady_clock::now();
    std::optional<int32_t> number;
    bool unreachable = false;
    EXPECT_THAT(st->begin(board(), number, unreachable), HasSubstr("no answer within 2 s"));
    EXPECT_TRUE(unreachable);
    // One second of slack on the time-out: each call must end in under 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kTimeout + std::chrono::seconds(1));
  }
  // Both stores must recover by themselves, without being made anew.
  server->resume();
  begun(*held, board());
  begun(*fresh, board());
}

// One wrong place and the answer expected for it. The unreachable flag separates a server that
// gives no answer, where the board waits, from one that answers but cannot serve the board.
struct PlaceCase {
  std::string label, database, host;  // "" : the test's own
  bool init;
  int32_t language;
  bool unreachable;
  std::string says;
};

// gtest treats this as a suite of its own, so SetUpTestSuite() runs again and it gets its own
// server, while the database counter goes on.
class PgStorePlaceTest : public PgStoreTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PgStorePlaceTest, ABoardIsRefusedOrWaitsNamingHostAndDatabase) {
  const PlaceCase& c = GetParam();
  // Must run before conninfo is replaced below, as the tables are made in the test's own database.
  if (c.init) init();
  CoVarStd::LANGUAGE = c.language;
  const std::string db = c.database.empty() ? database : c.database;
  const std::string host = c.host.empty() ? server->socketFolder() : c.host;
  conninfo = "host=" + host + " port=5432 user=postgres dbname=" + db + " connect_timeout=2";
  auto st = store();
  std::optional<int32_t> number;
  // Starts as the opposite of the expected value, so begin() has to set it in every case.
  bool unreachable = !c.unreachable;
  const std::string why = st->begin(board(), number, unreachable);
  EXPECT_EQ(unreachable, c.unreachable);
  EXPECT_FALSE(number.has_value());
  EXPECT_THAT(why, HasSubstr(c.says));
  EXPECT_THAT(why, HasSubstr("\"" + db + "\""));
  EXPECT_THAT(why, HasSubstr(host));
  // The check made ahead of a board must give the same words as the refusal of the board itself.
  EXPECT_EQ(st->check(), why);
}

// A missing database counts as a refusal because the server answered; a socket folder that does
// not exist counts as unreachable. The label becomes part of the test's name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Places, PgStorePlaceTest,
    ::testing::Values(PlaceCase{"NoSuchDatabase", "nosuchdb", "", true, CoVarStd::ENGLISH, false, "refuses"},
                      PlaceCase{"NoTables", "", "", false, CoVarStd::ENGLISH, false, "vardo-cli store init creates"},
                      PlaceCase{"NoTablesGerman", "", "", false, CoVarStd::DEUTSCH, false, "store init legt sie an"},
                      PlaceCase{"NoServer", "", "/nonexistent", true, CoVarStd::ENGLISH, true, "cannot be reached"},
                      PlaceCase{"NoServerGerman", "", "/nonexistent", true, CoVarStd::DEUTSCH, true,
                                "nicht erreichbar"}),
    [](const ::testing::TestParamInfo<PlaceCase>& c) { return c.param.label; });

TEST_F(PgStoreTest, APasswordInTheConnectionStringIsNeverShownOrKept) {
  init();
  const std::string secret = "Sekret-4711";
  const std::string record = folder.file("record.jsonl");
  // Trust authentication takes any password, so the store works with one.
  for (const std::string& withPassword :
       {conninfo + " password=" + secret,
        "postgresql://postgres:" + secret + "@/" + database + "?host=" + server->socketFolder() + "&connect_timeout=2"}) {
    SCOPED_TRACE(withPassword);
    EXPECT_THAT(maskedConninfo(withPassword), Not(HasSubstr(secret)));
    EXPECT_THAT(maskedConninfo(withPassword), HasSubstr("password=***"));
    auto st = makePgStore(withPassword, "default", record);
    EXPECT_THAT(st->name(), Not(HasSubstr(secret)));
    EXPECT_THAT(st->name(), HasSubstr("dbname=" + database));
    const BoardStart s = board();
    const int32_t n = begun(*st, s);
    // With the server away, the result goes to the spool and begin() has to word a connection
    // error, two places where the password could slip out.
    ASSERT_TRUE(server->stop());
    EXPECT_EQ(st->finish(result(s, n)), "");
    std::optional<int32_t> number;
    bool unreachable = false;
    EXPECT_THAT(st->begin(board(), number, unreachable), Not(HasSubstr(secret)));
    ASSERT_TRUE(server->start());
    // The first letter tells the two forms apart: the URI starts with "p" and takes another
    // parameter after "&", the keyword form after a space. The dbname added last overrides the
    // earlier one.
    auto wrong = makePgStore(withPassword + (withPassword[0] == 'p' ? "&dbname=nosuchdb" : " dbname=nosuchdb"),
                             "default", record);
    EXPECT_THAT(wrong->check(), AllOf(HasSubstr("nosuchdb"), Not(HasSubstr(secret))));
    // This check also delivers the result spooled above, which is why two passed boards, one per
    // connection string, are counted after the loop.
    EXPECT_EQ(st->check(), "");
  }
  EXPECT_THAT(folder.read("record.jsonl"), AllOf(HasSubstr("\"result\":\"pass\""), Not(HasSubstr(secret))));
  EXPECT_EQ(query("SELECT count(*) FROM vardo.boards WHERE result = 'pass'"), "2");
  EXPECT_EQ(query("SELECT count(*) FROM vardo.boards WHERE entry::text LIKE '%" + secret + "%'"), "0");
  // The spool held both results while the server was away; none of its lines named the secret.
  EXPECT_EQ(folder.read("StoreSpool.jsonl"), "");
  // A connection string libpq cannot read: its password is hidden all the same.
  const std::string unreadable = "host=db1 password=" + secret + " junk";
  EXPECT_THAT(maskedConninfo(unreadable), AllOf(HasSubstr("password=***"), Not(HasSubstr(secret))));
  EXPECT_THAT(makePgStore(unreadable, "default", "")->check(), AllOf(HasSubstr("junk"), Not(HasSubstr(secret))));
}

TEST_F(PgStoreTest, OlderTablesAreUpgradedByInitAndNewerOnesRefused) {
  // The tables as the first release of the database store left them, with a board in them.
  query("CREATE SCHEMA vardo;"
        "CREATE TABLE vardo.version (version integer NOT NULL);"
        "INSERT INTO vardo.version VALUES (1);"
        "CREATE TABLE vardo.pools (name text PRIMARY KEY, next integer NOT NULL);"
        "CREATE TABLE vardo.boards (id bigserial PRIMARY KEY, board text NOT NULL UNIQUE,"
        " pool text NOT NULL REFERENCES vardo.pools (name), number integer, serial text, station integer NOT NULL,"
        " port text, device text, host text, operator text, image text, image_sha256 text,"
        " started timestamptz NOT NULL, finished timestamptz, result text, reason text, entry jsonb);"
        "INSERT INTO vardo.pools VALUES ('default', 42);"
        "INSERT INTO vardo.boards (board, pool, number, serial, station, started, finished, result, entry)"
        " VALUES ('b1', 'default', 41, '07000041', 7, now(), now(), 'pass', '{\"board\":\"b1\",\"result\":\"pass\"}')");
  auto st = store();
  // Without init, old tables are only reported, not changed.
  EXPECT_THAT(st->check(), HasSubstr("version 1: vardo-cli store init upgrades them to version 2"));
  int found = 0;
  EXPECT_EQ(initPgStore(conninfo, found), "");
  // The version reported is the one found before the upgrade, so the first run gives 1 and the
  // second 2.
  EXPECT_EQ(found, 1);
  EXPECT_EQ(initPgStore(conninfo, found), "");  // once more: nothing left to do
  EXPECT_EQ(found, 2);
  EXPECT_EQ(st->check(), "");
  // The upgrade keeps the pool's place: the board gets 42 from the old table, not the 1000 of the
  // settings.
  EXPECT_EQ(begun(*st, board()), 42);
  EXPECT_EQ(query("SELECT version FROM vardo.version"), "2");
  EXPECT_EQ(query("SELECT count(*) FROM vardo.boards WHERE board = 'b1' AND result = 'pass'"), "1");
  // Version 2 itself refuses a number given twice in a pool.
  EXPECT_EQ(query("SELECT count(*) FROM pg_constraint WHERE conname = 'boards_number_once'"), "1");

  query("UPDATE vardo.version SET version = 3");
  // A store made after the change meets version 3 at its first use. Newer tables are a refusal,
  // not an outage, so unreachable must turn false.
  auto later = store();
  std::optional<int32_t> number;
  bool unreachable = true;
  EXPECT_THAT(later->begin(board(), number, unreachable), HasSubstr("version 3, newer than this vardo knows (2)"));
  EXPECT_FALSE(unreachable);
  EXPECT_THAT(initPgStore(conninfo, found), HasSubstr("newer than this vardo knows"));
  EXPECT_EQ(found, 3);
  // A refused init leaves the version as it was.
  EXPECT_EQ(query("SELECT version FROM vardo.version"), "3");
}

TEST_F(PgStoreTest, APoolStartsAtTheSettingsNumberMovesUpOnlyAndEndsAtSixDigits) {
  init();
  // Set before the pool exists, since the setting matters only until the pool has its first
  // number.
  CoTypVar::BLSERNR = 500;
  auto st = store();
  EXPECT_EQ(st->pool().next, 500);  // not there yet: where it would start
  EXPECT_EQ(begun(*st, board()), 500);
  // 500 has been given, so the pool stands at 501, and without force it cannot go back to 400.
  EXPECT_THAT(st->setNext(400, false), HasSubstr("is 501"));
  EXPECT_EQ(st->setNext(600, false), "");
  EXPECT_EQ(begun(*st, board()), 600);
  // Forced back, the database still never gives a number twice.
  EXPECT_EQ(st->setNext(500, true), "");
  std::optional<int32_t> number;
  bool unreachable = true;
  EXPECT_THAT(st->begin(board(), number, unreachable), HasSubstr("the highest given is 600"));
  EXPECT_FALSE(unreachable);
  EXPECT_FALSE(number.has_value());

  // Force lifts the rule against going back, not the range: six digits end at 999999.
  EXPECT_THAT(st->setNext(1000000, true), HasSubstr("outside 0 .. 999999"));
  EXPECT_EQ(st->setNext(999999, false), "");
  EXPECT_EQ(begun(*st, board()), 999999);
  // The next number would be 1000000, whose seven digits do not fit behind the two of the station.
  EXPECT_THAT(st->begin(board(), number, unreachable), HasSubstr("has given its last number (999999)"));
  EXPECT_FALSE(unreachable);
  EXPECT_EQ(query("SELECT serial FROM vardo.boards WHERE number = 999999"), "07999999");
  // A board without a serial-number area takes no number.
  BoardStart plain = board();
  plain.serialArea = false;
  // This works although the pool is used up, because the board asks for no number.
  EXPECT_EQ(st->begin(plain, number, unreachable), "");
  EXPECT_FALSE(number.has_value());
}

TEST_F(PgStoreTest, TheRecordIsReadBackInTimeOrderWithBoardsOfUnknownOutcome) {
  init();
  const std::string record = folder.file("record.jsonl");
  auto st = store(record);
  const BoardStart a = board(), b = board(), c = board();
  const int32_t na = begun(*st, a), nb = begun(*st, b);
  begun(*st, c);  // never finished: a power cut
  EXPECT_EQ(st->finish(result(a, na)), "");
  EXPECT_EQ(st->finish(result(b, nb, "fail")), "");
  RecordReader reader;
  EXPECT_EQ(st->readEntries(std::nullopt, reader), "");
  const RecordSummary summary = reader.summary();
  // The three boards split into one passed, one failed and one of unknown outcome.
  EXPECT_EQ(summary.boards, 3);  // the board of unknown outcome counts, never as passed
  EXPECT_EQ(summary.passed, 1);
  EXPECT_EQ(summary.failed, 1);
  ASSERT_EQ(summary.unknown.size(), 1u);
  EXPECT_EQ(summary.unknown[0].board, c.board);
  // The record file holds the same lines: three started entries, two results.
  const std::string lines = folder.read("record.jsonl");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 5);
  // A new reader, because the first already holds the boards read above.
  RecordReader later;
  EXPECT_EQ(st->readEntries(std::string("2999-01-01T00:00:00Z"), later), "");
  EXPECT_EQ(later.summary().boards, 0);
  // Text that is no time must come back as an error, not as an empty record.
  EXPECT_THAT(st->readEntries(std::string("yesterday-ish"), later), HasSubstr("refuses"));
}

}  // namespace
}  // namespace vardo::production
