// SPDX-License-Identifier: GPL-3.0-or-later
// The programmer commands end to end against the in-process simulated programmer.
#include "SimLink.h"

#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "link/MemoryBridge.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardo::test {

// Runs the programmer routines against a simulated device on virtual time and checks both what
// they return and the state they leave in the simulation. start() builds the simulator, makes the
// port factory hand out a TamperPort on it and ties the test clock to simulated time. The routines
// share globals such as PGFILEANZ, PROZTYP and RDBLK, so one call's results feed the next, and
// identification or INITPROGMODE has to come before the commands that depend on it. The storage
// tests push a SlotImage through store(), while the fault tests compare elapsed virtual time with
// the sum of the waits.
void SimLinkTest::start(const sim::Options& options) {
  // Must come before the simulator is replaced: a port from an earlier start() was built on a
  // reference to the old one, and some tests call start() in a loop.
  ComRt::DESTROYCOM();
  sim = std::make_unique<sim::Simulator>(options);
  // The lambda looks up sim when a port is made, so a reopened port gets the current simulator.
  // The plan goes in by reference, which lets a test fill corruptFrames after start().
  setSerialPortFactory([this] { return std::make_unique<TamperPort>(*sim, plan); });
  // Milliseconds are turned into nanoseconds: a 30 ms wait moves the simulator on by 30,000,000.
  clock.onAdvance = [this](int64_t nowMs) { sim->advanceTo(nowMs * 1000000); };
  ComRt::CREATECOM();
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
}

void SimLinkTest::TearDown() {
  // The hook dereferences sim, so it is cleared before sim goes away. The simulator is released
  // last because ports made by the factory refer to it.
  clock.onAdvance = nullptr;
  ProtocolTest::TearDown();
  sim.reset();
}

namespace {

using namespace progrout;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(SimLinkTest, IdentityAndVersionData) {
  sim::Options o;
  o.firmwareVersion = 51;
  o.bootloaderVersion = 4;
  o.flashCode = 38;
  o.slotCount = 4;
  start(o);
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  // 164 is the type in normal operation; the same device reports 165 while its bootloader runs.
  EXPECT_EQ(PROGRTYP, 164);
  EXPECT_EQ(PGVERS, 51);
  EXPECT_EQ(PGBLVERS, 4);
  EXPECT_EQ(FLASHCODE, 38);
  EXPECT_EQ(PGFILEANZ, 4);
}

TEST_F(SimLinkTest, OtherModelAndSilentProgrammerAreNotAccepted) {
  // A foreign model is refused but its type number stays in PROGRTYP; silence leaves -1 there.
  // Either way the attempt may take at most 230 ms of virtual time.
  for (auto [identity, type] : {std::pair{sim::Identity::OtherModel, 162}, {sim::Identity::Silent, -1}}) {
    sim::Options o;
    o.identity = identity;
    start(o);
    const int64_t t0 = clock.now;
    EXPECT_FALSE(TESTPROGRAMMERREADY());
    EXPECT_EQ(PROGRTYP, type);
    EXPECT_LE(clock.now - t0, 4 * 50 + 30);
  }
}

TEST_F(SimLinkTest, ProgramsAndReadsBackAnAvrPage) {
  start();  // ATMEGA128, 256-byte pages
  CoTypVar::PROZTYP = CoTypVar::ATMEGA128;
  ASSERT_TRUE(INITPROGMODE());
  ERASEAVR();
  // 32 moves of 8 bytes fill the 256-byte page buffer; nothing is programmed until the single
  // PROGAVRPAGE after the loop.
  for (int32_t adr = 0x100; adr < 0x200; adr += 8) {
    TDATARY da{};
    // Evaluated as ((adr + i) * 7) & 0xFF, so 0x180 gives 2688 & 0xFF = 0x80. As 7 is odd, no
    // value repeats within the page and a shifted or swapped byte is noticed.
    for (int i = 0; i < 8; ++i) da[i] = (adr + i) * 7 & 0xFF;
    ASSERT_TRUE(MOVEAVRPAGE(adr, da)) << adr;
  }
  PROGAVRPAGE();
  for (int32_t adr = 0x100; adr < 0x200; adr += 16) {
    ASSERT_EQ(READAVRBLOCK(adr), 0);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(RDBLK[i], (adr + i) * 7 & 0xFF) << adr + i;
  }
  // The last byte of the page, 0xF9, and then the first byte after it, which must still be erased.
  EXPECT_EQ(READAVRBYTE(0x1FF), 0x1FF * 7 & 0xFF);
  EXPECT_EQ(READAVRBYTE(0x200), 0xFF);
  EXPECT_EQ(sim->target().flash.at(0x180), 0x180 * 7 & 0xFF);
  RELEASERESET();
  EXPECT_FALSE(sim->target().inProgrammingMode());
}

TEST_F(SimLinkTest, ProgramsAnAt90sByteByByte) {
  sim::Options o;
  o.processor = CoTypVar::AT90S8515;
  start(o);
  // The simulated chip and the processor the routines work for are set separately and have to
  // agree.
  CoTypVar::PROZTYP = CoTypVar::AT90S8515;
  ASSERT_TRUE(INITPROGMODE());
  ERASEAVR();
  // The routine returns the programmed value, for example 0x40 ^ 0x5A = 0x1A, and -1 on failure.
  for (int32_t adr = 0x40; adr < 0x48; ++adr) EXPECT_EQ(PROGAVRBYTE(adr, adr ^ 0x5A), adr ^ 0x5A);
  EXPECT_EQ(READAVRBYTE(0x43), 0x43 ^ 0x5A);
}

TEST_F(SimLinkTest, WritesFusesAndLockThenReadsTheRightAddressAgain) {
  start();
  CoTypVar::PROZTYP = CoTypVar::ATMEGA128;
  ASSERT_TRUE(INITPROGMODE());
  ERASEAVR();
  TDATARY da{};
  for (int i = 0; i < 8; ++i) da[i] = 0x10 + i;
  ASSERT_TRUE(MOVEAVRPAGE(0, da));
  PROGAVRPAGE();
  EXPECT_EQ(READAVRBYTE(2), 0x12);
  // The arguments run extended, high, low: 0xFD, 0xD8, 0xE0.
  PROGFUSEBITS(0xFD, 0xD8, 0xE0);
  EXPECT_EQ(sim->target().fuseLow, 0xE0);
  EXPECT_EQ(sim->target().fuseHigh, 0xD8);
  EXPECT_EQ(sim->target().fuseExt, 0xFD);
  // The instructions went through the address registers; the next read addresses anew.
  EXPECT_EQ(READAVRBYTE(3), 0x13);
  PROGAVRLOCK(0xFC);
  EXPECT_EQ(sim->target().lock, 0xFC);
  // Byte 4 was programmed with 0x14, so 0xFF here comes from the lock and not from an empty cell.
  EXPECT_EQ(READAVRBYTE(4), 0xFF);  // read-locked now
}

TEST_F(SimLinkTest, NoTargetMeansNoProgrammingMode) {
  sim::Options o;
  o.targetAttached = false;
  start(o);
  EXPECT_FALSE(INITPROGMODE());
}

// A slot as the storing sequence lays it out: a 40-byte header, then the image and fill bytes.
struct SlotImage {
  std::vector<int> bytes;
  explicit SlotImage(int length, int version, const std::string& name) {
    // The 64 extra bytes of 255 leave room for the rounding below, which cuts off at most 31 bytes
    // and so never reaches the image.
    std::vector<int> image(size_t(length) + 64, 255);
    for (int i = 0; i < length; ++i) image[size_t(i)] = (i * 13 + 1) & 0xFF;
    int sum = 0;
    // The loop includes i == length, so one fill byte of 255 counts towards the sum; the header
    // keeps only the low byte.
    for (int i = 0; i <= length; ++i) sum += image[size_t(i)];
    // The length is stored low byte first: 300 becomes 44, 1, 0. These 16 bytes and the 24 of the
    // name field make up the 40-byte header.
    bytes = {sum & 0xFF, length & 0xFF, (length >> 8) & 0xFF, length >> 16, 0xE1, 0xD9, 0xFF, 25, version,
             255, 255, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 24; ++i) bytes.push_back(i < 20 ? (i < name.size() ? name[i] : ' ') : 0);
    bytes.insert(bytes.end(), image.begin(), image.end());
    // Rounds down to whole 32-byte blocks. With length 200, 40 + 264 = 304 bytes become 288, and
    // the erased block brings them to 320, or 10 blocks.
    bytes.resize(bytes.size() / 32 * 32);
    // An erased block at the end, which goes as the single byte 221.
    bytes.insert(bytes.end(), 32, 255);
  }
  // k must be below blocks(); block 2 covers bytes 64 to 95.
  TDATARY block(size_t k) const {
    TDATARY da;
    std::copy(bytes.begin() + long(32 * k), bytes.begin() + long(32 * k + 32), da.begin());
    return da;
  }
  size_t blocks() const { return bytes.size() / 32; }
};

class SimStorageTest : public SimLinkTest {
 protected:
  // The storing sequence for one slot of the 16-slot scheme.
  bool store(int slot, const SlotImage& img) {
    // The sector is erased with the slot count set to 16, then the programmer's own count is
    // restored for writing. PGFILEANZ must therefore already be filled by TESTPROGRAMMERREADY.
    SENDPRFILEANZ(16);
    SENDFLASHSECT(slot);
    CLRFLASHSEKTOR();
    SENDPRFILEANZ(PGFILEANZ);
    SENDFLASHSECT(slot);
    RESETFLASHPROG();
    SENDFLASHSECT(slot);
    for (size_t k = 0; k < img.blocks(); ++k) {
      if (!WRITEVARDOBYTEINFLASH(img.block(k))) return false;
    }
    if (!PROGFLASHPAGEREST()) return false;
    SENDFLASHSECT(slot);
    RESETFLASHPROG();
    return TESTFLASH(slot);
  }
};

TEST_F(SimStorageTest, StoresWithARepairedChecksumMismatchAndReadsBack) {
  start();
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  const SlotImage img(200, 7, "TESTIMAGE");
  // The answer to the second frame gets its lowest bit flipped. The block is sent again as frame
  // 3, which passes, so exactly one pair of log lines appears.
  plan.corruptFrames = {2};
  ASSERT_TRUE(store(2, img));
  const auto log = logLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("Prüfsumme Ist  :   ", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("Prüfsumme Soll :   ", 0), 0u) << log[1];

  SENDFLASHSECT(2);
  ASSERT_TRUE(RESETFLASHPROG());
  // The length is a multiple of 32, so reads of 8 bytes end exactly with the image, header and
  // erased last block included.
  for (size_t at = 0; at < img.bytes.size(); at += 8) {
    TDATARY da{};
    ASSERT_TRUE(READBYTEFROMFLASH(da)) << at;
    for (size_t i = 0; i < 8; ++i) ASSERT_EQ(da[i], img.bytes[at + i]) << at + i;
  }

  ASSERT_TRUE(READFILELISTFROMVARDO());
  EXPECT_EQ(FLNMRECARY[2].FN, "TESTIMAGE");
  EXPECT_EQ(FLNMRECARY[2].VNR, 7);
  EXPECT_EQ(FLNMRECARY[0].FN, "");
  EXPECT_EQ(FLNMRECARY[0].VNR, 255);
}

TEST_F(SimStorageTest, FiveMismatchesFailTheBlockAndTheSlotCheck) {
  start();
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  const SlotImage img(100, 3, "X");
  // Blocks one and two take one frame each, so frames 3 to 7 are the five attempts at the third
  // block. Five mismatches with two lines each give 10 log lines.
  plan.corruptFrames = {3, 4, 5, 6, 7};
  EXPECT_FALSE(store(5, img));
  EXPECT_EQ(logLines().size(), 10u);
  EXPECT_FALSE(TESTFLASH(5));
}

TEST_F(SimStorageTest, DirectoryOfFourSlots) {
  sim::Options o;
  o.slotCount = 4;
  start(o);
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  ASSERT_EQ(PGFILEANZ, 4);
  ASSERT_TRUE(store(1, SlotImage(300, 12, "ABCD")));
  ASSERT_TRUE(READFILELISTFROMVARDO());
  EXPECT_EQ(FLNMRECARY[1].FN, "ABCD");
  EXPECT_EQ(FLNMRECARY[1].VNR, 12);
  // Entries beyond the four slots, such as 4 and 15, also read as empty.
  for (int i : {0, 2, 3, 4, 15}) EXPECT_EQ(FLNMRECARY[i].VNR, 255) << i;
}

TEST_F(SimLinkTest, ReadsTheProgrammersRam) {
  start();
  sim->ram()[300] = 0x11;
  sim->ram()[301] = 0x22;
  sim->ram()[302] = 0x33;
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  // The address is sent once; the reads that follow move on by one byte each.
  SETRAMADR(300);
  EXPECT_EQ(READVARDORAM(), 0x11);
  EXPECT_EQ(READVARDORAM(), 0x22);
  EXPECT_EQ(READVARDORAM(), 0x33);
}

TEST_F(SimLinkTest, SetsDmxChannels) {
  start();
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  DMXONOFF(true);
  // The value comes first and the channel second: channels 0 to 3 get 100, 150, 200 and 250, and
  // channel 0 is later overwritten with 9.
  for (int32_t adr = 0; adr < 4; ++adr) SETDMXDATABYTE(100 + adr * 50, adr);
  SETDMXDATABYTE(0x81, 511);
  SETDMXDATABYTE(9, 0);
  EXPECT_TRUE(sim->dmx().output());
  const auto& ch = sim->dmx().channels();
  EXPECT_THAT(std::vector<int>(ch.begin(), ch.begin() + 4), ElementsAre(9, 150, 200, 250));
  EXPECT_EQ(ch[511], 0x81);
  DMXONOFF(false);
  EXPECT_FALSE(sim->dmx().output());
}

TEST_F(SimLinkTest, BootloaderFramesAndTunnelReachTheFixturesOfTheDeviceType) {
  sim::Options o;
  o.fixtures = {{7, 20, 1}, {8, 20, 1}};
  start(o);
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  // Matches the first number of the fixture entries, so only the fixture with 7 enters its
  // bootloader.
  MemRout::GTYPNR = 7;
  STARTBLOVERDMX();
  EXPECT_TRUE(sim->fixtures()[0].inBootloader());
  EXPECT_FALSE(sim->fixtures()[1].inBootloader());
  OPENDMXTUNNEL();
  EXPECT_TRUE(sim->dmx().tunnelOpen());
  SEND4BYTEOVERTUNNEL(0xFE, 0x01, 0xFE, 0x02);
  const int32_t level = GETPGDMXBUFFERLEVEL();
  EXPECT_GE(level, 0);
  EXPECT_LE(level, 100);
  clock.advance(2000);
  EXPECT_TRUE(sim->fixtures()[0].listening());
  ASSERT_TRUE(INITPROGRAMMER());
  STOPBLOVERDMX();
  EXPECT_FALSE(sim->fixtures()[0].inBootloader());
}

TEST_F(SimLinkTest, StartsTheProgrammersBootloader) {
  start();
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  BOOTLOADERSTARTEN();
  EXPECT_EQ(sim->mode(), sim::Simulator::Mode::Bootloader);
  // Identification succeeds in the bootloader too; only PROGRTYP tells the two modes apart.
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  EXPECT_EQ(PROGRTYP, 165);
}

TEST_F(SimLinkTest, SameCommandsOverTheUsbBridge) {
  start();
  MemoryBridge usb;
  sim::attachToBridge(usb, usb.addDevice("VARDO2"), *sim);
  // start() opened the serial port, so the link is closed and opened again now that the bridge has
  // a device to offer.
  ComRt::CLOSECOM();
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  ASSERT_TRUE(ComRt::D2XXAKT);
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  EXPECT_EQ(PGVERS, 50);
  CoTypVar::PROZTYP = CoTypVar::ATMEGA128;
  ASSERT_TRUE(INITPROGMODE());
  ERASEAVR();
  TDATARY da{};
  for (int i = 0; i < 8; ++i) da[i] = 0xA0 + i;
  ASSERT_TRUE(MOVEAVRPAGE(0x300, da));
  PROGAVRPAGE();
  ASSERT_EQ(READAVRBLOCK(0x300), 0);
  EXPECT_EQ(RDBLK[7], 0xA7);
  EXPECT_EQ(RDBLK[8], 0xFF);
  ASSERT_TRUE(READFILELISTFROMVARDO());
  EXPECT_EQ(FLNMRECARY[15].VNR, 255);
  EXPECT_FALSE(usb.device(0).writes.empty());
  // usb is a local object, so the link state is reset while it still exists.
  ComRt::resetState();
}

// Every routine on a programmer that went silent in the middle of the connection: each returns
// its failure within the sum of its own waits.
TEST_F(SimLinkTest, ProgrammerSwitchedOffMidCommandNeverBlocksLongerThanTheWaits) {
  sim::Options o;
  o.faults.silentAfter = 20;  // the identification and the version query still get through
  start(o);
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  CoTypVar::PROZTYP = CoTypVar::ATMEGA128;
  TDATARY da{};
  da.fill(1);
  struct Case {
    const char* name;
    std::function<bool()> failed;
    int64_t maxMs;
  };
  // PROGFUSEBITS returns nothing, so its entry reports true and only its time is checked. For
  // TESTFLASH, 12000 is two pauses of one second plus a 10 s wait.
  const std::vector<Case> cases{
      {"INITPROGMODE", [] { return !INITPROGMODE(); }, 4 * 50 + 30},
      {"READAVRBYTE", [] { return READAVRBYTE(0x10) == -1; }, 500},
      {"READAVRBLOCK", [] { return READAVRBLOCK(0x10) == -1; }, 500},
      {"PROGAVRBYTE", [] { return PROGAVRBYTE(0x10, 1) == -1; }, 500},
      {"MOVEAVRPAGE", [&] { return !MOVEAVRPAGE(0x10, da); }, 500},
      {"PROGFUSEBITS", [] { PROGFUSEBITS(1, 2, 3); return true; }, 3 * 500},
      {"CLRFLASHSEKTOR", [] { return CLRFLASHSEKTOR() < 0; }, 10000},
      {"RESETFLASHPROG", [] { return !RESETFLASHPROG(); }, 500},
      {"READBYTEFROMFLASH", [&] { return !READBYTEFROMFLASH(da); }, 8 * 30 + 500},
      {"WRITEVARDOBYTEINFLASH", [&] { return !WRITEVARDOBYTEINFLASH(da); }, 5 * 500},
      {"TESTFLASH", [] { return !TESTFLASH(1); }, 12000},
      {"READFILELISTFROMVARDO", [] { return !READFILELISTFROMVARDO(); }, 500},
      {"READVARDORAM", [] { return READVARDORAM() < 0; }, 500},
      {"GETPGDMXBUFFERLEVEL", [] { return GETPGDMXBUFFERLEVEL() < 0; }, 500},
      {"TESTPROGRAMMERREADY", [] { return !TESTPROGRAMMERREADY(); }, 4 * 50 + 30},
  };
  for (const Case& c : cases) {
    const int64_t t0 = clock.now;
    EXPECT_TRUE(c.failed()) << c.name;
    EXPECT_LE(clock.now - t0, c.maxMs) << c.name;
  }
}

// Answers that are lost, changed or late, seeded: whatever happens, every routine comes back
// within its waits and a lost connection is seen as one.
TEST_F(SimLinkTest, FaultyLinkRunsEveryRoutineWithinItsWaits) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    sim::Options o;
    o.faults.dropProbability = 0.05;
    o.faults.corruptProbability = 0.05;
    o.faults.delayMs = seed % 2 ? 0 : 35;  // later than every 30 ms wait
    o.faults.seed = seed;
    start(o);
    CoTypVar::PROZTYP = CoTypVar::ATMEGA128;
    const int64_t t0 = clock.now;
    // Results are ignored from here on, since a fault may make any of these calls fail; only the
    // total time is checked.
    TESTPROGRAMMERREADY();
    INITPROGMODE();
    TDATARY da{};
    for (int32_t adr = 0; adr < 64; adr += 8) MOVEAVRPAGE(adr, da);
    PROGAVRPAGE();
    READAVRBLOCK(0);
    READAVRBYTE(5);
    const SlotImage img(100, 1, "F");
    for (size_t k = 0; k < img.blocks(); ++k) WRITEVARDOBYTEINFLASH(img.block(k));
    READFILELISTFROMVARDO();
    GETPGDMXBUFFERLEVEL();
    // The image has 7 blocks, which makes the bound 195,980 ms. Its largest part, 16 * 21 * 500,
    // allows 500 ms for each of the 21 bytes in the 16 directory entries.
    const int64_t bound = 2 * 230 + 20 + 500 + 8 * 500 + 500 + 500 + 500 + img.blocks() * 3000 + 16 * 21 * 500 + 500;
    EXPECT_LE(clock.now - t0, bound) << seed;
  }
}

}  // namespace
}  // namespace vardo::test
