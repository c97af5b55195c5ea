// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recording serial port for the protocol tests: every write is kept (one entry per send, so
// that block writes can be told from single bytes), and answers come from a script that sees each
// byte the PC sends. Answers may be delayed; waiting happens on the virtual clock, so a time-out
// shows as virtual time passing, never as real time.
#include "link/MemoryBridge.h"
#include "link/Types.h"
#include "link/SerialPort.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardo::test {

struct PendingByte {
  int value;
  int64_t arrivesAt;  // virtual time at which the byte is in the port
};

// What the port has seen and what it will answer; shared by every port object the factory makes.
struct LinkWire {
  std::vector<std::vector<uint8_t>> writes;  // one entry per send call
  std::deque<PendingByte> input;
  std::vector<std::string> connects;  // port names connected to
  std::vector<int> bauds;
  int purges = 0;
  int closes = 0;
  bool open = false;
  // Called for each byte the PC sends, with the index of that byte in the whole stream.
  std::function<void(uint8_t byte, size_t index)> onByte;

  // All bytes sent, flat.
  std::vector<uint8_t> sent() const;
  // Queues answer bytes, arriving `delayMs` after now.
  void answer(const std::vector<int>& bytes, int64_t delayMs = 0);
  void clearRecord() {
    writes.clear();
    sentCount = 0;
  }
  size_t sentCount = 0;  // bytes in writes
};

class RecordingPort : public SerialPort {
 public:
  explicit RecordingPort(LinkWire& wire) : wire_(wire) {}
  void close() override;
  void connect(const std::string& portName) override;
  void configure(int baud) override;
  void send(const uint8_t* data, size_t n) override;
  int receive(int timeoutMs) override;
  void purge() override;

 private:
  LinkWire& wire_;
};

// Clean protocol, settings and link state, a virtual clock, a temporary program folder for the
// journals, and the link opened on the recording port.
class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The bytes sent since the last clearRecord().
  std::vector<uint8_t> sent() const { return wire.sent(); }
  // Lines of the log journal "LogW.TXT" (empty when it was never written).
  std::vector<std::string> logLines() const;

  VirtualClock clock;
  ScriptedUi ui;
  TempDir dir;
  MemoryBridge bridge;  // no devices: the link always takes the serial path
  LinkWire wire;
};

// Bytes as a vector, for comparisons.
std::vector<uint8_t> bytes(std::initializer_list<int> values);

}  // namespace vardo::test
