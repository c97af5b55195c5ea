// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the link tests: a recording serial port double, and a fixture that starts
// every test in a fresh working folder with clean link state.
#include "link/ComRt.h"
#include "link/D2XXUnit.h"
#include "link/SerialPort.h"
#include "settings/ProgramFolder.h"
#include "support/ScriptedUi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vardo::test {

// What ComRt asked of the serial port, and the bytes it hands out.
struct SerialRecord {
  std::vector<std::string> calls;             // "close", "connect COM3", "configure 115200", "purge"
  std::vector<std::vector<uint8_t>> sends;    // one entry per send call
  std::vector<int> receiveTimeouts;
  std::deque<int> incoming;                   // handed out by receive, -1 when empty
};

class RecordingPort : public SerialPort {
 public:
  explicit RecordingPort(std::shared_ptr<SerialRecord> r) : r_(std::move(r)) {}
  void close() override { r_->calls.push_back("close"); }
  void connect(const std::string& name) override { r_->calls.push_back("connect " + name); }
  void configure(int baud) override { r_->calls.push_back("configure " + std::to_string(baud)); }
  void send(const uint8_t* data, size_t n) override { r_->sends.emplace_back(data, data + n); }
  int receive(int timeoutMs) override {
    r_->receiveTimeouts.push_back(timeoutMs);
    if (r_->incoming.empty()) return -1;
    const int b = r_->incoming.front();
    r_->incoming.pop_front();
    return b;
  }
  void purge() override {
    r_->calls.push_back("purge");
    r_->incoming.clear();
  }

 private:
  std::shared_ptr<SerialRecord> r_;
};

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    setProgramFolder(dir.path());
    ComRt::resetState();
    D2XXUnit::resetState();
  }
  void TearDown() override {
    ComRt::resetState();
    D2XXUnit::resetState();
    setSerialPortFactory(nullptr);
    setProgramFolder("");
    EXPECT_EQ(chdir(oldCwd_), 0);
  }
  // CREATECOM with a recording port.
  void createRecorded() {
    setSerialPortFactory([r = serial] { return std::make_unique<RecordingPort>(r); });
    ComRt::CREATECOM();
  }

  TempDir dir;
  std::shared_ptr<SerialRecord> serial = std::make_shared<SerialRecord>();

 private:
  char oldCwd_[4096] = {};
};

}  // namespace vardo::test
