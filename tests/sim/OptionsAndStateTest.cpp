// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimOptions.h"
#include "SimTestHelpers.h"
#include "StateStore.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vardo::sim::test {
namespace {

// Tests the simulator's command line and the saving and loading of its state. The option tests go
// through this helper, which checks whether parsing succeeds as expected and hands the result back
// even after a failure. The state tests change one Simulator by commands, save it to a temporary
// folder and load it into a second one built with other options, so that each value checked
// afterwards shows whether it came from the file or from the options.
CommandLine parse(std::vector<std::string> args, bool expectOk = true) {
  CommandLine cl;
  std::string error;
  EXPECT_EQ(parseCommandLine(args, cl, error), expectOk) << error;
  return cl;
}

TEST(OptionsTest, EveryOptionReachesTheSimulatorOptions) {
  const CommandLine cl = parse({"--link", "/tmp/v", "--processor", "34", "--firmware-version", "60",
                                "--bootloader-version", "4", "--flash-code", "38", "--slots", "4",
                                "--identify", "162", "--bootloader", "--no-target", "--fixture", "7:20:3",
                                "--fixture", "8:35:1", "--pace", "--drop", "0.25", "--corrupt", "0.5",
                                "--delay-ms", "30", "--silent-after", "1000", "--seed", "9", "--log", "l.txt",
                                "--drop-in", "0.125", "--corrupt-in", "0.0625",
                                "--state", "st"});
  // Nearly all the values above differ from one another, so an option stored in the wrong field is
  // noticed.
  const Options& o = cl.options;
  EXPECT_EQ(cl.linkPath, "/tmp/v");
  EXPECT_EQ(o.processor, 34);
  EXPECT_TRUE(cl.processorGiven);
  EXPECT_EQ(o.firmwareVersion, 60);
  EXPECT_EQ(o.bootloaderVersion, 4);
  EXPECT_EQ(o.flashCode, 38);
  EXPECT_EQ(o.slotCount, 4);
  EXPECT_EQ(o.identity, Identity::OtherModel);
  EXPECT_TRUE(o.startInBootloader);
  EXPECT_FALSE(o.targetAttached);
  ASSERT_EQ(o.fixtures.size(), 2u);
  EXPECT_EQ(o.fixtures[1].deviceType, 8);
  EXPECT_EQ(o.fixtures[1].processor, 35);
  EXPECT_EQ(o.fixtures[1].version, 1);
  EXPECT_TRUE(o.pace);
  EXPECT_DOUBLE_EQ(o.faults.dropProbability, 0.25);
  EXPECT_DOUBLE_EQ(o.faults.corruptProbability, 0.5);
  EXPECT_EQ(o.faults.delayMs, 30);
  EXPECT_EQ(o.faults.silentAfter, 1000);
  EXPECT_EQ(o.faults.seed, 9u);
  EXPECT_DOUBLE_EQ(o.faults.dropInProbability, 0.125);
  EXPECT_DOUBLE_EQ(o.faults.corruptInProbability, 0.0625);
  EXPECT_EQ(cl.logFile, "l.txt");
  EXPECT_EQ(cl.stateDir, "st");
}

TEST(OptionsTest, RefusesBadValues) {
  // Each list is parsed by itself. Apart from the first two, a missing link value and a missing
  // link, the link is valid, so the refusal has to come from the option under test.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--link"},
           {},
           {"--link", "x", "--processor", "8"},  // no catalogue entry
           {"--link", "x", "--processor", "abc"},
           {"--link", "x", "--flash-code", "39"},
           {"--link", "x", "--identify", "165"},
           {"--link", "x", "--fixture", "7:20"},
           {"--link", "x", "--fixture", "7:999:1"},
           {"--link", "x", "--drop", "1.5"},
           {"--link", "x", "--corrupt-in", "-0.1"},
           {"--link", "x", "--delay-ms", "-1"},
           {"--link", "x", "--what"}}) {
    parse(args, false);
  }
  // Help is accepted without a link, which is otherwise required.
  EXPECT_TRUE(parse({"--help"}).help);
}

TEST(StateStoreTest, RoundTripsTargetStorageFixturesAndFirmware) {
  vardo::test::TempDir dir;
  Options o;
  o.fixtures = {{7, 20, 3}};
  o.slotCount = 4;
  {
    Simulator sim(o);
    // Puts 1 to 8 into the first flash bytes and sets the low fuse, so both kinds of target memory
    // are covered.
    sim.exchange(Bytes{0xD0} + avrAddress(0) + Bytes{0xF5, 1, 2, 3, 4, 5, 6, 7, 8, 0xD8} +
                 isp(0xAC, 0xA0, 0x00, 0x3F));
    // Fills 32 bytes in slot 2, so the check below also depends on the slot size being restored
    // correctly.
    sim.exchange(Bytes{0xE4, 2, 0xD9, 0xE7} + repeat(0x42, 32) + Bytes{0xDA, 0xDC});
    sim.fixtures()[0].flash[10] = 0x55;
    // This must come last: 0xCA switches to the bootloader, which no longer answers the
    // application's commands.
    sim.exchange({0xCA, 245, 247, 245});  // an update that stopped after the erase
    std::string error;
    ASSERT_TRUE(saveState(sim, dir.path(), error)) << error;
  }
  Options fresh;
  // No fixtures and the default slot count here, so one fixture and 4 slots can only come from the
  // saved state.
  fresh.fixtures = {};
  Simulator sim(fresh);
  std::string error;
  ASSERT_TRUE(loadState(sim, dir.path(), false, error)) << error;
  EXPECT_EQ(sim.target().flash[7], 8);
  EXPECT_EQ(sim.target().fuseLow, 0x3F);
  EXPECT_EQ(sim.storage().slotCount(), 4);
  // The last of the 32 bytes written at the start of slot 2.
  EXPECT_EQ(sim.storage().at(2 * sim.storage().slotBytes() + 31), 0x42);
  ASSERT_EQ(sim.fixtures().size(), 1u);
  EXPECT_EQ(sim.fixtures()[0].flash[10], 0x55);
  EXPECT_EQ(sim.fixtures()[0].version(), 3);
  // The erased application cannot start: the programmer comes up in its bootloader.
  EXPECT_EQ(sim.mode(), Simulator::Mode::Bootloader);
}

TEST(StateStoreTest, StateOfAnotherChipOrFlashIsLeftAlone) {
  vardo::test::TempDir dir;
  {
    Simulator sim;
    sim.exchange(Bytes{0xD0} + avrAddress(0) + Bytes{0xF5, 1, 2, 3, 4, 5, 6, 7, 8, 0xD8});
    sim.exchange(Bytes{0xE4, 0, 0xD9, 0xE7} + repeat(0x42, 32) + Bytes{0xDA, 0xDC});
    std::string error;
    ASSERT_TRUE(saveState(sim, dir.path(), error));
  }
  Options o;
  // Processor, flash code and fixtures all differ from the saved simulator, so none of its memory
  // fits.
  o.processor = 20;
  o.flashCode = 38;
  o.fixtures = {{9, 20, 1}};
  Simulator sim(o);
  std::string error;
  ASSERT_TRUE(loadState(sim, dir.path(), true, error));
  // Both memories were written before saving; 0xFF shows that the stored contents were not taken
  // over.
  EXPECT_EQ(sim.target().flash[0], 0xFF);
  EXPECT_EQ(sim.storage().at(0), 0xFF);
  ASSERT_EQ(sim.fixtures().size(), 1u);
  // The configured fixture stays, although the saved simulator was built without one in its
  // options.
  EXPECT_EQ(sim.fixtures()[0].deviceType(), 9);
  // A state folder that does not exist counts as success, so a first start needs no preparation.
  EXPECT_TRUE(loadState(sim, dir.file("missing"), false, error));
}

}  // namespace
}  // namespace vardo::sim::test
