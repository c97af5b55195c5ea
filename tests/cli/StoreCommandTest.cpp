// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli store init|status against a PostgreSQL server of the test's own.
#include "cli/CliProcess.h"
#include "support/PgServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using StoreCommandTest = StationTest;

// One server carries the whole sequence, and each step relies on the state the one before left: a
// database without tables, the tables made, the tables found, two pools, then a wrong database and
// no store at all.
TEST_F(StoreCommandTest, StoreInitCreatesTheTablesOnceAndStatusShowsThePools) {
  PgServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.sql("CREATE DATABASE line");
  // The password is a recognisable text so that the status output can be searched for it further
  // down.
  const std::string store = server.conninfo("line") + " password=Sekret-4711";

  CliResult r = station.run({"store", "status", "--store", store});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("vardo-cli store init creates them"));

  r = station.run({"store", "init", "--store", store});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("production tables created (version 2)"));
  // VARDO_STORE names the database when --store does not.
  ::setenv("VARDO_STORE", store.c_str(), 1);
  // The second init runs on tables that exist, so it must succeed and report the version it finds
  // instead of failing.
  r = station.run({"store", "init"});
  ::unsetenv("VARDO_STORE");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("already at version 2"));

  server.sql("INSERT INTO vardo.pools VALUES ('default', 1400), ('repair', 7)", "line");
  r = station.run({"store", "status", "--json", "--store", store});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["schema_version"], 2);
  EXPECT_THAT(j["server_version"].get<std::string>(), HasSubstr("."));
  EXPECT_EQ(j["pools"], nlohmann::json::parse(R"([{"pool":"default","next":1400},{"pool":"repair","next":7}])"));
  EXPECT_THAT(j["store"].get<std::string>(), HasSubstr("password=***"));
  // Both streams are searched, since a password masked in the JSON could still show in a message.
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Sekret-4711")));

  r = station.run({"store", "status", "--store", server.conninfo("nosuchdb")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("database \"nosuchdb\" on host " + server.socketFolder()));
  // This needs VARDO_STORE unset again after the second init. Naming no store gives exit code 2, a
  // database that can't be used gives 1.
  r = station.run({"store", "status"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.err, HasSubstr("--store CONNINFO or VARDO_STORE"));
}

}  // namespace
}  // namespace vardo::test
