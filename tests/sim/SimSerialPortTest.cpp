// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimSerialPort.h"

#include "SimTestHelpers.h"
#include "link/ComRt.h"
#include "link/MemoryBridge.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vardo::sim::test {
namespace {

using namespace vardo::ComRt;

// ComRt with the simulator behind it, on virtual time. The link log of the bridge search goes
// to a temporary working folder.
class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    resetState();
  }
  void TearDown() override {
    CLOSECOM();
    resetState();
    setSerialPortFactory({});
    std::filesystem::current_path(oldDir_);
  }
  void openSerial(Simulator& sim, const std::string& name = {}) {
    installSimSerialPort(sim, name);
    CREATECOM();
    OPENCOM(1, 115200);
  }

  vardo::test::TempDir dir_;
  std::filesystem::path oldDir_;
  vardo::test::VirtualClock clock_;
  MemoryBridge bridge_;  // no devices unless a test adds one: the COM port serves
};

TEST_F(LinkFixture, SerialPortAnswersAtOnceAndATimeOutCostsItsTime) {
  Simulator sim;
  openSerial(sim);
  OUTCOM(0xC1);
  EXPECT_EQ(INCOM(), 164);
  EXPECT_EQ(clock_.now, 0);
  EXPECT_EQ(INCOMFST(), -1);
  EXPECT_EQ(clock_.now, 30);
  OUTCOM(0xC2);
  EXPECT_EQ(INCOM(), 50);
  CLEARINCOM();
  EXPECT_EQ(INCOMFST(), -1);
}

TEST_F(LinkFixture, PacedAnswersComeAfterTheDeviceTime) {
  Options o;
  o.pace = true;
  o.flashCode = 38;
  Simulator sim(o);
  openSerial(sim);
  OUTCOM(0xE4);
  OUTCOM(0);
  OUTCOM(0xD5);
  EXPECT_EQ(INCOMFST(), -1);
  EXPECT_EQ(INCOMDLY(10000), 6);
  // Three bytes there, the 400 ms sector erase, one byte back (rounded up to whole ms).
  EXPECT_EQ(clock_.now, 401);
}

TEST_F(LinkFixture, OnlyTheNamedPortReachesTheSimulator) {
  Simulator sim;
  openSerial(sim, "COM3");
  OUTCOM(0xC1);
  EXPECT_EQ(INCOM(), -1);
  CLOSECOM();
  OPENCOM(3, 115200);
  OUTCOM(0xC1);
  EXPECT_EQ(INCOM(), 164);
  OPENCOM(3, 9600);  // wrong rate: nothing gets through
  OUTCOM(0xC1);
  EXPECT_EQ(INCOM(), -1);
}

TEST_F(LinkFixture, TunnelLevelPollingEndsOnVirtualTime) {
  Simulator sim;
  openSerial(sim);
  OUTCOM(0xCE);
  for (int i = 0; i < 150; ++i) OUTCOM8BT(238, 1, 238, 2, 238, 3, 238, 4);
  int polls = 0;
  for (;;) {
    OUTCOM(199);
    const int level = INCOM();
    ASSERT_GE(level, 0);
    if (level * 100 / 127 < 3) break;
    ASSERT_LT(++polls, 5000);
  }
  EXPECT_EQ(sim.dmx().tunnelOverflows(), 0);
}

TEST_F(LinkFixture, BridgeDeviceWiredToTheSimulator) {
  Simulator sim;
  const size_t dev = bridge_.addDevice("VARDO2");
  attachToBridge(bridge_, dev, sim);
  CREATECOM();
  OPENCOM(1, 115200);
  ASSERT_TRUE(D2XXAKT);
  OUTCOM(0xC2);
  EXPECT_EQ(INCOM(), 50);
  EXPECT_EQ(INCOM(), 3);
  EXPECT_EQ(INCOM(), 40);
  EXPECT_EQ(INCOM(), 16);
  EXPECT_EQ(INCOMFST(), -1);
  // Unplugged, the bridge fails; plugged in again, the next OPENCOM reaches the programmer.
  bridge_.unplug(dev);
  OUTCOM(0xC1);
  EXPECT_EQ(INCOM(), -1);
  EXPECT_FALSE(D2XXRUN);
  CLOSECOM();
  bridge_.plug(dev);
  OPENCOM(1, 115200);
  OUTCOM(0xC1);
  EXPECT_EQ(INCOM(), 164);
}

}  // namespace
}  // namespace vardo::sim::test
