// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestHelpers.h"

#include <gtest/gtest.h>

namespace vardo::sim::test {
namespace {

// Sends raw command bytes to a Simulator and compares the bytes that come back, covering identify,
// version data, slot count, argument handling, time-out and RAM reads. State lives in the
// Simulator between exchanges, so several tests set something in one call and read it in the next.
// The helper builds the full connect sequence: fillers, the sync pattern, more fillers and then
// the identify command 0xC1.
Bytes initProgrammer() { return repeat(0xC0, 4) + syncPattern() + repeat(0xC0, 5) + Bytes{0xC1}; }

struct IdentityCase {
  const char* name;
  Identity identity;
  Bytes expect;
};

class IdentifyTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentifyTest, AnswersTheConfiguredIdentity) {
  Options o;
  o.identity = GetParam().identity;
  Simulator sim(o);
  EXPECT_EQ(sim.exchange(initProgrammer()), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Sim, IdentifyTest,
                         ::testing::Values(IdentityCase{"vardo", Identity::Vardo, {164}},
                                           IdentityCase{"other", Identity::OtherModel, {162}},
                                           IdentityCase{"silent", Identity::Silent, {}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AppCommandsTest, VersionDataComesFromTheOptions) {
  Options o;
  o.firmwareVersion = 30;
  o.bootloaderVersion = 2;
  o.flashCode = 38;
  o.slotCount = 4;
  Simulator sim(o);
  EXPECT_EQ(sim.exchange({0xC2}), (Bytes{30, 2, 38, 4}));
  // A Simulator without options pins the defaults, which the slot scheme test below also expects
  // in its answers.
  EXPECT_EQ(Simulator().exchange({0xC2}), (Bytes{50, 3, 40, 16}));
}

TEST(AppCommandsTest, SlotSchemeCommandChangesTheReportedCountAndIgnoresOtherValues) {
  Simulator sim;
  EXPECT_EQ(sim.exchange({0xE5, 4, 0xC2}), (Bytes{50, 3, 40, 4}));
  // The 5 is taken as the argument but not accepted, so the count stays at the 4 set by the
  // exchange before.
  EXPECT_EQ(sim.exchange({0xE5, 5, 0xC2}), (Bytes{50, 3, 40, 4}));
  EXPECT_EQ(sim.exchange({0xE5, 16, 0xC2}), (Bytes{50, 3, 40, 16}));
}

TEST(AppCommandsTest, ArgumentBytesMayLookLikeCommands) {
  Simulator sim;
  // 0xC1 as the low address byte is an argument, not an identify command.
  EXPECT_EQ(sim.exchange({0xF0, 0xC1, 0xF1, 0xC2}), Bytes{});
  // The low byte comes first: 0xC1 and then 0xC2 give 0xC2C1.
  EXPECT_EQ(sim.target().address(), 0xC2C1u);
}

TEST(AppCommandsTest, BytesBelowC0AndUnknownCommandsAreIgnored) {
  Simulator sim;
  EXPECT_EQ(sim.exchange({0x00, 0x41, 0xBF, 0xC6, 0xC8, 0xFA, 0xFF, 0xC1}), Bytes{164});
}

TEST(AppCommandsTest, FillersCompleteAHalfReceivedCommandBeforeIdentify) {
  Simulator sim;
  // A page load cut short after 3 of its 8 bytes: the fillers and the pattern fill it up, its
  // checksum answer comes first, and the identify still gets through.
  const Bytes answers = sim.exchange(Bytes{0xF5, 1, 2, 3} + initProgrammer());
  // The checksum also covers filler and pattern bytes, so only its presence is checked, not its
  // value.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], 164);
}

TEST(AppCommandsTest, ACommandWhoseArgumentsStopIsDroppedAfterATimeOut) {
  Simulator sim;
  sim.write(Bytes{0xE7, 1, 2, 3}.data(), 4, 0);
  const Bytes c1{0xC1};
  sim.write(c1.data(), 1, 100 * kMs);  // still an argument
  EXPECT_EQ(sim.readAll(), Bytes{});
  // The 100 ms pause before was too short to drop the command; these 600 ms since the last byte
  // are enough, so 0xC1 counts as identify again.
  sim.write(c1.data(), 1, 700 * kMs);
  EXPECT_EQ(sim.readAll(), Bytes{164});
}

TEST(AppCommandsTest, RamReadsAutoIncrementAcross14BitAddresses) {
  Simulator sim;
  sim.ram()[300] = 0x11;
  sim.ram()[301] = 0x22;
  sim.ram()[16383] = 0x33;
  // SETRAMADR(300) sends 224, 44, 225, 2.
  EXPECT_EQ(sim.exchange({0xE0, 44, 0xE1, 2, 0xC3, 0xC3}), (Bytes{0x11, 0x22}));
  // Each address byte carries 7 bits: 127 + 127 * 128 = 16383, the last cell. The second read
  // wraps round to cell 0.
  EXPECT_EQ(sim.exchange({0xE0, 0x7F, 0xE1, 0x7F, 0xC3, 0xC3}), (Bytes{0x33, sim.ram()[0]}));
}

TEST(AppCommandsTest, RamMirrorsTheDmxChannels) {
  Simulator sim;
  sim.exchange(dmxWrite(5, 200));
  // 5 + 0x20 * 128 = 0x1005, so channel 5 is seen at 0x1000 plus its number.
  EXPECT_EQ(sim.exchange({0xE0, 0x05, 0xE1, 0x20, 0xC3}), Bytes{200});  // 0x1005
}

}  // namespace
}  // namespace vardo::sim::test
