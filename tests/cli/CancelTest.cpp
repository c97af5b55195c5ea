// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C and SIGTERM during vardo-cli's programmer commands: the first signal cancels the run at
// its next safe point (exit 130), a second one ends the process at once; either way the serial
// device is left free for the next run.
#include "cli/CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>

#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;

// Waits up to 60 s until the file `path` holds `text`.
bool waitForText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 6000; ++i) {
    if (readFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The exit status of a process that a signal ended: the signal, else -1.
int killedBy(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status)) return -1;
  return WTERMSIG(status);
}

class CancelTest : public StationTest {
 protected:
  std::string bytes(int n) const {
    std::string image;
    for (int i = 0; i < n; ++i) image.push_back(char((i * 5 + 3) & 0xFF));
    return image;
  }
};

TEST_F(CancelTest, CtrlCCancelsProgrammingAndReleasesTheReset) {
  SimProcess sim(dir.path(), {"--pace", "--log", dir.file("traffic.log")});
  station.write("fw.bin", bytes(64 * 1024));
  const pid_t pid = station.start({"program", "--lang", "de", "fw.bin", "--format", "bin", "--processor", "25", "--port", sim.link});
  ASSERT_TRUE(waitForText(station.file("cli.err"), "Programmieren läuft"));
  kill(pid, SIGINT);
  const CliResult r = station.finish(pid);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Fehler beim Programmieren / Progr. abgebrochen !!!"));
  EXPECT_THAT(r.err, HasSubstr("vardo-cli: abgebrochen"));
  EXPECT_FALSE(exclusive(sim.link));
  // The reset release (D1) is the last command the programmer received.
  sim.stop();
  const std::string log = readFile(dir.file("traffic.log"));
  ASSERT_NE(log.rfind("PC>SIM "), std::string::npos);
  EXPECT_EQ(log.substr(log.rfind("PC>SIM ")), "PC>SIM D1\n");
}

// The fixtures' five-second erase lets events through but is no safe point: a run asked to
// cancel there goes on, so a second signal meets it still running.
TEST_F(CancelTest, ASecondSignalEndsTheRunAtOnceAndLeavesThePortFree) {
  SimProcess sim(dir.path(), {"--fixture", "7:25:1"});
  station.write("fx.bin", imageWithBlock(1024, 64, 7, 9, 25, "FIXTURE"));
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const pid_t pid = station.start({"dmx-program", "--lang", "de", "fx.bin", "--format", "bin", "--port", sim.link});
    ASSERT_TRUE(waitForText(station.file("cli.err"), "Speicher im AVR loeschen"));
    kill(pid, sig);
    ASSERT_TRUE(waitForText(station.file("cli.err"), "naechsten sicheren Punkt"));
    kill(pid, sig);
    EXPECT_EQ(killedBy(pid), sig);
    EXPECT_FALSE(exclusive(sim.link));
  }
}

TEST_F(CancelTest, CtrlCStopsFixturesSlotStoreAndFirmwareUpdateAtTheirSafePoints) {
  Station dmxStation(dir.file("dmx")), slotStation(dir.file("slot"));
  SimProcess dmxSim(dir.file("dmx"), {"--fixture", "7:25:1", "--pace"});
  dmxStation.write("fx.bin", imageWithBlock(8 * 1024, 64, 7, 9, 25, "FIXTURE"));
  SimProcess updateSim(dir.path(), {"--state", dir.file("state")});
  station.write("VARDO2_V51.hex", intelHex(imageWithBlock(4096, 64, 1, 51, 25, "VARDO")));

  const std::string slotLog = dir.file("slot/traffic.log");
  SimProcess slotSim(dir.file("slot"), {"--pace", "--log", slotLog});
  slotStation.write("big.bin", bytes(60 * 1024));

  const pid_t dmx = dmxStation.start({"dmx-program", "--lang", "de", "fx.bin", "--format", "bin", "--port", dmxSim.link});
  const pid_t update = station.start({"update-firmware", "--lang", "de", "VARDO2_V51.hex", "--port", updateSim.link});
  const pid_t slot = slotStation.start({"slot-store", "1", "big.bin", "--format", "bin", "--port", slotSim.link});
  // The store shows no steps: it is cancelled once some 4000 bytes of it went over the link.
  for (int i = 0; i < 6000 && readFile(slotLog).size() < 100000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(slot, SIGINT);
  ASSERT_TRUE(waitForText(dmxStation.file("cli.err"), "Speicher im AVR programmieren"));
  kill(dmx, SIGINT);
  ASSERT_TRUE(waitForText(station.file("cli.err"), "Speicher im VARDO2 programmieren"));
  kill(update, SIGINT);

  const CliResult d = dmxStation.finish(dmx);
  EXPECT_EQ(d.exitCode, 130) << d.err;
  EXPECT_THAT(d.err, HasSubstr("Programmierung abgebrochen !"));
  EXPECT_FALSE(exclusive(dmxSim.link));

  const CliResult st = slotStation.finish(slot);
  EXPECT_EQ(st.exitCode, 130) << st.err;
  EXPECT_THAT(st.err, HasSubstr("Error during data transfer"));
  EXPECT_FALSE(exclusive(slotSim.link));

  const CliResult u = station.finish(update);
  EXPECT_EQ(u.exitCode, 130) << u.err;
  EXPECT_THAT(u.err, HasSubstr("VARDO neu gestartet !!!"));  // the start command followed
  updateSim.stop();
  EXPECT_THAT(readFile(dir.file("state/firmware.txt")), HasSubstr("bootloader 0\n"));
}

}  // namespace
}  // namespace vardo::test
