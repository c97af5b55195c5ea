// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli's programmer commands (path in VARDO_CLI) against vardo-sim (VARDO_SIM) on a
// pseudo-terminal, in real time.
#include "cli/CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using ProgrammerCommandsTest = StationTest;

TEST_F(ProgrammerCommandsTest, ProgramVerifyReadAndDumpTheChip) {
  SimProcess sim(dir.path(), {"--processor", "20"});  // ATMEGA 8: 8 KiB
  std::string image;
  for (int i = 0; i < 300; ++i) image.push_back(char((i * 7 + 3) & 0xFF));
  station.write("fw.bin", image);
  const std::vector<std::string> chip{"--format", "bin", "--processor", "20", "--port", sim.link};

  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), chip.begin(), chip.end());
    return args;
  };
  CliResult r = station.run(with({"program", "fw.bin", "--verify", "--no-lock"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Programming finished with no errors !!!"));
  EXPECT_THAT(station.read("HistoryW.TXT"), HasSubstr("fw.bin"));

  r = station.run(with({"verify", "fw.bin"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = station.run(with({"read", "back.bin"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string back = station.read("back.bin");
  ASSERT_EQ(back.size(), 8192u);
  EXPECT_EQ(back.substr(0, 300), image);
  EXPECT_EQ(back.substr(300), std::string(8192 - 300, '\xFF'));

  r = station.run({"dump", "--source", "flash", "--block", "0", "--port", sim.link});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("  000000      03 0A 11 18 1F 26 2D 34 3B 42 49 50 57 5E 65 6C    .....&-4;BIPW^el\n"));

  // Another image no longer matches.
  image[100] = char(image[100] ^ 1);
  station.write("other.bin", image);
  r = station.run(with({"verify", "other.bin"}));
  EXPECT_EQ(r.exitCode, 1) << r.err;
}

// The verify after programming compares up to and including the image's last byte, whether the
// programmer reads the chip back byte by byte (firmware 43) or in blocks of 16 (firmware 50).
TEST_F(ProgrammerCommandsTest, TheVerifyComparesUpToTheImagesLastByte) {
  // Bit 0 is set in every byte but the last, at 0x12B: only there does a board that does not
  // take bit 0 differ from the image.
  std::string image;
  for (int i = 0; i < 300; ++i) image.push_back(char(i * 6 + 1));
  image.back() = '\x5A';
  station.write("fw.bin", image);
  for (const char* firmware : {"43", "50"}) {
    SCOPED_TRACE(firmware);
    SimProcess sim(dir.file(std::string("sim") + firmware),
                   {"--processor", "20", "--firmware-version", firmware, "--faulty-board", "1"});
    const CliResult r = station.run({"program", "fw.bin", "--format", "bin", "--processor", "20", "--port", sim.link});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("first difference at 0x00012B: expected 0x5A, read 0x5B; 1 byte differs\n"));
  }
}

// A read with a processor smaller than the chip whose data name it fails unless --force, and
// says how much was read.
TEST_F(ProgrammerCommandsTest, AReadOfDataThatNameALargerChipNeedsForce) {
  SimProcess sim(dir.path(), {"--processor", "25"});  // ATMEGA 128
  std::string image(1024, '\x11');
  const std::string block = std::string("\x00\x00\x01\x01\x02\x00\x05\x07\xA5\x55\x07\x02\x19\xE2\xD1\xFD", 16) + "Dimmer";
  image.replace(24, block.size() + 1, block + std::string(1, '\0'));
  station.write("fw.bin", image);
  CliResult r = station.run({"program", "fw.bin", "--format", "bin", "--no-lock", "--port", sim.link});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  r = station.run({"read", "part.bin", "--processor", "20", "--format", "bin", "--port", sim.link});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Only 8192 bytes were read (processor ATMEGA 8), but the information block of the data "
                               "names ATMEGA 128 with 131072 bytes"));
  EXPECT_THAT(r.err, HasSubstr("(--force saves them all the same)"));
  EXPECT_FALSE(std::filesystem::exists(station.file("part.bin")));

  r = station.run({"read", "part.bin", "--processor", "20", "--format", "bin", "--force", "--port", sim.link});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(station.read("part.bin").substr(0, 1024), image);
}

// dmx-program, update-firmware and slot-store are long by the workflows' own waits (about 15, 16
// and 4 s), so they run side by side, each with its own station and programmer.
TEST_F(ProgrammerCommandsTest, DmxProgramFirmwareUpdateAndSlotStoreSideBySide) {
  Station dmxStation(dir.file("dmx")), updateStation(dir.file("update"));
  SimProcess dmxSim(dir.file("dmx"), {"--fixture", "7:25:1", "--fixture", "8:25:1", "--state", dir.file("state")});
  SimProcess updateSim(dir.file("update"), {"--firmware-version", "50"});
  SimProcess slotSim(dir.path(), {"--slots", "4", "--flash-code", "38"});
  const std::string fixtureImage = imageWithBlock(256, 64, 7, 9, 25, "FIXTURE");
  dmxStation.write("fx.bin", fixtureImage);
  updateStation.write("VARDO2_V51.hex", intelHex(imageWithBlock(512, 64, 1, 51, 25, "VARDO")));
  station.write("slot.bin", imageWithBlock(2048, 32, 9, 1, 25, "BENCH"));

  const pid_t dmx = dmxStation.start({"dmx-program", "fx.bin", "--format", "bin", "--port", dmxSim.link});
  const pid_t update = updateStation.start({"update-firmware", "VARDO2_V51.hex", "--port", updateSim.link});
  const CliResult stored = station.run({"slot-store", "3", "slot.bin", "--format", "bin", "--port", slotSim.link});

  EXPECT_EQ(stored.exitCode, 0) << stored.err;
  const std::string directory = "P.: 1 --> Empty\nP.: 2 --> Empty\nP.: 3 --> BENCH / Vers.: 1\nP.: 4 --> Empty\n";
  EXPECT_EQ(stored.out, directory);
  const CliResult listed = station.run({"slot-list", "--port", slotSim.link});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, directory);
  // A slot the 4-slot scheme does not have.
  const CliResult beyond = station.run({"slot-store", "5", "slot.bin", "--format", "bin", "--port", slotSim.link});
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_THAT(beyond.err, HasSubstr("the programmer has 4 slots; slot 5 does not exist"));

  const CliResult d = dmxStation.finish(dmx);
  EXPECT_EQ(d.exitCode, 0) << d.err;
  EXPECT_THAT(d.err, HasSubstr("Start Main-CPU..."));
  dmxSim.stop();  // saves the fixtures
  const std::string fixture0 = readFile(dir.file("state/fixture-0.bin"));
  const std::string fixture1 = readFile(dir.file("state/fixture-1.bin"));
  EXPECT_EQ(fixture0.substr(0, 256), fixtureImage);
  EXPECT_NE(fixture1.substr(0, 256), fixtureImage) << "the fixture of device type 8 was programmed";

  const CliResult u = updateStation.finish(update);
  EXPECT_EQ(u.exitCode, 0) << u.err;
  EXPECT_THAT(u.err, HasSubstr("programmer firmware version now 51"));
  EXPECT_THAT(u.err, HasSubstr("status: VARDO restarted !!!"));
  EXPECT_THAT(u.err, Not(HasSubstr("neu gestartet")));
}

struct FailureCase {
  const char* what;
  std::vector<std::string> args;  // "LINK": a path where no programmer answers
  int exitCode;
  const char* message;
};

TEST_F(ProgrammerCommandsTest, UsageErrorsAndNoProgrammer) {
  const FailureCase cases[] = {
      {"no image", {"program", "--port", "COM1"}, 2, "one image FILE is required"},
      {"port out of range", {"slot-list", "--port", "COM11"}, 2, "--port takes COM1..COM10 or a device path"},
      {"no port", {"dmx-program", "fx.bin"}, 2, "--port is required"},
      {"unknown source", {"dump", "--source", "disk"}, 2, "--source takes flash, ram, storage or buffer"},
      {"no programmer", {"verify", "fx.bin", "--format", "bin", "--port", "LINK"}, 1,
       "No connection to the programmer --> check the COM port"},
      {"no programmer for the slots", {"slot-list", "--port", "LINK"}, 1,
       "No connection to the programmer --> check the COM port"},
      // The page size comes from the processor: one that contradicts the image is refused.
      {"processor against the image",
       {"dmx-program", "fx.bin", "--format", "bin", "--port", "LINK", "--processor", "20"}, 1,
       "--processor 20 (ATMEGA 8) contradicts the image's information block, which names 25 (ATMEGA 128)"},
      {"processor against the image, forced",
       {"dmx-program", "fx.bin", "--format", "bin", "--port", "LINK", "--processor", "20", "--force"}, 1,
       "No connection to the programmer --> check the COM port"},
  };
  station.write("fx.bin", imageWithBlock(256, 64, 7, 9, 25, "FIXTURE"));
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "LINK") a = dir.file("nothing");
    }
    const CliResult r = station.run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace vardo::test
