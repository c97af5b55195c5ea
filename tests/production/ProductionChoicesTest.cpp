// SPDX-License-Identifier: GPL-3.0-or-later
// The production window's choices in Production.txt: written whole, read back, bad lines skipped.
#include "production/ProductionChoices.h"

#include "settings/ProgramFolder.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

namespace vardo::test {
namespace {

using production::BayChoice;
using production::ProductionChoices;

// The program folder points to the test's temporary folder while the fixture lives, so
// Production.txt is read and written there and not in a real installation. The destructor resets
// the global path.
class ProductionChoicesTest : public ::testing::Test {
 protected:
  ProductionChoicesTest() { setProgramFolder(dir.path()); }
  ~ProductionChoicesTest() override { setProgramFolder(""); }
  TempDir dir;
};

TEST_F(ProductionChoicesTest, WrittenChoicesComeBackAndUnusableLinesAreSkipped) {
  // Without a file there are no choices at all, which differs from choices that are empty.
  EXPECT_FALSE(production::readProductionChoices());
  ProductionChoices c;
  c.image = "/fw/board v2.hex";
  c.expectSha256 = std::string(64, 'a');
  // Three kinds of bay: a plain port with a station, a port whose own name ends in a colon and a
  // digit, and a port without a station.
  c.bays = {{"COM3", 7}, {"/dev/serial/by-id/usb-x:1", 12}, {"/dev/ttyUSB2", std::nullopt}};
  c.conninfo = "host=db dbname=line";
  c.pool = "night";
  c.record = "line.jsonl";
  c.operatorName = "Ann\nB";  // a line break would start another key
  ASSERT_TRUE(production::writeProductionChoices(c));
  const auto back = production::readProductionChoices();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->image, c.image);
  EXPECT_EQ(back->expectSha256, c.expectSha256);
  ASSERT_EQ(back->bays.size(), 3U);
  EXPECT_EQ(back->bays[1].port, "/dev/serial/by-id/usb-x:1");
  EXPECT_EQ(back->bays[1].station, 12);
  EXPECT_EQ(back->bays[2].station, std::nullopt);
  EXPECT_EQ(back->conninfo, c.conninfo);
  EXPECT_EQ(back->pool, "night");
  EXPECT_EQ(back->record, "line.jsonl");
  // The line break comes back as a space.
  EXPECT_EQ(back->operatorName, "Ann B");

  // Only the last line survives, trimmed of its blanks. The others fail in turn: station 100 is
  // too high, the port is empty, there is no "=", and the key is unknown.
  dir.write("Production.txt", "# comment\nport=COM1:100\nport=:3\nnonsense\nfoo=bar\n port = COM2:5 \n");
  const auto edited = production::readProductionChoices();
  ASSERT_TRUE(edited);
  ASSERT_EQ(edited->bays.size(), 1U);
  EXPECT_EQ(edited->bays[0].port, "COM2");
  EXPECT_EQ(edited->bays[0].station, 5);
}

TEST(BayChoice, AStationFollowsTheLastColonWhenAllDigits) {
  // "/dev/x:5:12" splits at its last colon into "/dev/x:5" and 12, while "/dev/x:" has no digits
  // after the colon and stays whole. Stations 0 and 100 make the text invalid instead of becoming
  // part of the port.
  const struct {
    const char* text;
    const char* port;
    std::optional<int32_t> station;
    bool ok;
  } cases[] = {
      {"COM3", "COM3", std::nullopt, true},      {"COM3:7", "COM3", 7, true},
      {"/dev/x:5:12", "/dev/x:5", 12, true},    {"/dev/x:", "/dev/x:", std::nullopt, true},
      {"/dev/x:0", "", std::nullopt, false},    {"/dev/x:100", "", std::nullopt, false},
      {":4", "", std::nullopt, false},          {"", "", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto bay = production::parseBayChoice(c.text);
    ASSERT_EQ(bay.has_value(), c.ok);
    // A refused text has no bay to compare.
    if (!bay) continue;
    EXPECT_EQ(bay->port, c.port);
    EXPECT_EQ(bay->station, c.station);
  }
}

}  // namespace
}  // namespace vardo::test
