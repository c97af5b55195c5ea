// SPDX-License-Identifier: GPL-3.0-or-later
// D2XXUnit: the 49-character description rule, the transfer buffer limit and the error box.
#include "link/D2XXUnit.h"
#include "link/MemoryBridge.h"
#include "link/LinkFixture.h"

namespace vardo::test {
namespace {

namespace D2 = D2XXUnit;

// D2XXUnit keeps its count, description and error switch at namespace level, so they outlive a
// call; LinkTest resets that state before and after each test.
class D2XXUnitTest : public LinkTest {
 protected:
  MemoryBridge bridge;
};

TEST_F(D2XXUnitTest, DescriptionIsCutTo49CharactersWhenReadAndWhenOpening) {
  // 60 characters exceed the limit by 11, so a missing cut shows both in the description read and
  // in the name handed to the bridge.
  const std::string longName(60, 'x');
  bridge.addDevice(longName);
  ASSERT_EQ(D2::GETFTDEVICECOUNT(), 0);
  EXPECT_EQ(D2::FT_DEVICE_COUNT, 1u);
  ASSERT_EQ(D2::GETFTDEVICEDESCRIPTION(0), 0);
  EXPECT_EQ(D2::FT_DEVICE_STRING, longName.substr(0, 49));
  D2::OPEN_USB_DEVICE_BY_DEVICE_DESCRIPTION(longName);
  ASSERT_EQ(bridge.openRequests.size(), 1u);
  EXPECT_EQ(bridge.openRequests[0], longName.substr(0, 49));
}

TEST_F(D2XXUnitTest, FailedQueriesLeaveNoStaleValues) {
  bridge.addDevice("VARDO2");
  D2::GETFTDEVICECOUNT();
  D2::GETFTDEVICEDESCRIPTION(0);
  // From here each bridge query fails. The count falls back to 0, whereas the description keeps
  // its previous text, so callers must check the status before using it.
  bridge.failAll = true;
  EXPECT_NE(D2::GETFTDEVICECOUNT(), 0);
  EXPECT_EQ(D2::FT_DEVICE_COUNT, 0u);
  EXPECT_EQ(D2::GETFTDEVICEDESCRIPTION(5), D2::FT_IO_ERROR);
  EXPECT_EQ(D2::FT_DEVICE_STRING, "VARDO2");  // the last successful one
}

TEST_F(D2XXUnitTest, TransfersAreLimitedToTheBufferSize) {
  const size_t d = bridge.addDevice("VARDO2");
  ASSERT_EQ(D2::OPEN_USB_DEVICE_BY_DEVICE_DESCRIPTION("VARDO2"), 0);
  // 40000 bytes exceed the 32768-byte buffer: one read takes 32768 and leaves 7232 queued. Read
  // and write return the number of bytes moved, not a status, and a negative length moves none.
  bridge.feed(d, std::vector<uint8_t>(40000, 0x55));
  EXPECT_EQ(D2::READ_USB_DEVICE_BUFFER(100000), 32768);
  EXPECT_EQ(bridge.device(d).queue.size(), 40000u - 32768u);
  EXPECT_EQ(D2::READ_USB_DEVICE_BUFFER(-1), 0);
  EXPECT_EQ(D2::WRITE_USB_DEVICE_BUFFER(40000), 32768);
  EXPECT_EQ(bridge.device(d).writes.back().size(), 32768u);
}

TEST_F(D2XXUnitTest, ErrorBoxOnlyWhenSwitchedOn) {
  ScriptedUi ui;
  bridge.failAll = true;
  D2::GET_USB_DEVICE_QUEUESTATUS();
  EXPECT_TRUE(ui.messages.empty());

  D2::FT_ENABLE_ERROR_REPORT = true;
  D2::GET_USB_DEVICE_QUEUESTATUS();
  D2::READ_USB_DEVICE_BUFFER(1);
  // Status 0 means success and must show no box. Status 4, the general IO error, is missing here
  // because the two failed calls above already produce it.
  const std::pair<int32_t, const char*> texts[] = {
      {0, nullptr},
      {1, "X - Invalid Handle..."},
      {2, "X - Device Not Found...."},
      {3, "X - Device Not Opened..."},
      {5, "X - Insufficient Resources..."},
      {6, "X - Invalid Parameter ..."}};
  for (const auto& [status, text] : texts) D2::FT_ERROR_REPORT("X", status);
  // Messages are compared in order: first the two from the failed calls, then one per table row
  // that has a text.
  std::vector<std::string> expected{"FT_GetQueueStatus - General IO Error...",
                                    "FT_Read - General IO Error..."};
  for (const auto& [status, text] : texts)
    if (text != nullptr) expected.push_back(text);
  EXPECT_EQ(ui.texts(), expected);
  for (const auto& m : ui.messages) {
    EXPECT_EQ(m.kind, MsgKind::Error);
    EXPECT_EQ(m.buttons, Buttons::Ok);
  }
}

}  // namespace
}  // namespace vardo::test

namespace vardo::test {
namespace {

// The libftdi1 backend on this machine: normally no FTDI device and often no USB access at all.
// Either way the count query succeeds, and without devices the link uses the COM port.
TEST_F(LinkTest, LibFtdiBackendWithoutDevicesFallsBackToTheComPort) {
  // This test uses LinkTest directly, without a MemoryBridge, and nullptr selects the default
  // backend, so the count query reaches the real USB library.
  setBridgeBackend(nullptr);
  EXPECT_EQ(D2XXUnit::GETFTDEVICECOUNT(), 0);
  // An attached device would let OPENCOM take the USB path, and the COM port expectations below
  // would not apply.
  if (D2XXUnit::FT_DEVICE_COUNT != 0) GTEST_SKIP() << "an FTDI device is attached";
  createRecorded();
  ComRt::OPENCOM(4, 115200);
  EXPECT_FALSE(ComRt::D2XXAKT);
  EXPECT_EQ(serial->calls.at(1), "connect COM4");
  EXPECT_NE(D2XXUnit::GET_USB_DEVICE_QUEUESTATUS(), 0);  // nothing open
}

}  // namespace
}  // namespace vardo::test
