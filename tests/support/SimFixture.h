// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Workflow tests against the in-process simulated programmer: a clean process state with a fresh
// program folder (also the working folder, where the link log goes), the scripted Ui, virtual
// time, no USB bridge, a simulated programmer on COM1 and a tap on the link that records what
// the program sends and can change or drop chosen answer bytes.
//
// Header-only: vardo_test_support links only the Ui; the test programs that include this link
// the core and the simulator.
#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "link/D2XXUnit.h"
#include "link/MemoryBridge.h"
#include "link/SerialPort.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "SimSerialPort.h"
#include "Simulator.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardo::test {

// Puts the units every programmer workflow touches back to their start-of-process state.
inline void resetLinkedUnits() {
  CoTypVar::resetState();
  CoVarStd::resetState();
  MemRout::resetState();
  ComRt::resetState();
  D2XXUnit::resetState();
  progrout::resetState();
}

// What passes between the program and the simulated programmer, and the faults a test puts in.
struct LinkTap {
  bool open = false;
  int connects = 0;
  // Every write of the program while the port was open: one entry per transfer, and all bytes.
  std::vector<std::vector<uint8_t>> writes;
  std::vector<uint8_t> sent;
  // Called after each write; may set `filter`.
  std::function<void(const std::vector<uint8_t>&)> onWrite;
  // Applied to answer bytes: a negative result means the byte never arrives (the receive waits
  // out its time-out). With `filterOnce` it is applied to the next answer byte only.
  std::function<int(int)> filter;
  bool filterOnce = false;
};

// The simulator's serial port (reached as COM1) with the tap in between.
class TapPort : public SerialPort {
 public:
  TapPort(sim::Simulator& sim, std::shared_ptr<LinkTap> tap) : inner_(sim, "COM1"), tap_(std::move(tap)) {}
  void close() override {
    inner_.close();
    tap_->open = false;
  }
  void connect(const std::string& name) override {
    inner_.connect(name);
    tap_->open = inner_.isOpen();
    if (tap_->open) ++tap_->connects;
  }
  void configure(int baud) override { inner_.configure(baud); }
  void send(const uint8_t* data, size_t n) override {
    inner_.send(data, n);
    if (!tap_->open) return;
    tap_->sent.insert(tap_->sent.end(), data, data + n);
    tap_->writes.emplace_back(data, data + n);
    if (tap_->onWrite) tap_->onWrite(tap_->writes.back());
  }
  int receive(int timeoutMs) override {
    const int64_t start = clock().nowMs();
    int b = inner_.receive(timeoutMs);
    if (b >= 0 && tap_->filter) {
      auto f = tap_->filter;
      if (tap_->filterOnce) tap_->filter = nullptr;
      b = f(b);
      if (b < 0) clock().sleepMs(std::max<int64_t>(0, start + timeoutMs - clock().nowMs()));
    }
    return b;
  }
  void purge() override { inner_.purge(); }

 private:
  sim::SimSerialPort inner_;
  std::shared_ptr<LinkTap> tap_;
};

class SimProgrammerTest : public ::testing::Test {
 protected:
  SimProgrammerTest() : oldCwd_(std::filesystem::current_path()) {
    resetLinkedUnits();
    setProgramFolder(dir.path());
    std::filesystem::current_path(dir.path());
    CoTypVar::AKTPORT = 1;
    CoTypVar::BAUD = 115200;
  }
  ~SimProgrammerTest() override {
    ComRt::resetState();
    setSerialPortFactory(nullptr);
    std::filesystem::current_path(oldCwd_);
    setProgramFolder("");
    resetLinkedUnits();
  }

  // A simulated programmer on COM1 (replaces any earlier one).
  sim::Simulator& startProgrammer(sim::Options options = {}) {
    programmer = std::make_unique<sim::Simulator>(options);
    setSerialPortFactory([this] { return std::make_unique<TapPort>(*programmer, tap); });
    ComRt::CREATECOM();
    return *programmer;
  }

  TempDir dir;
  ScriptedUi ui;
  VirtualClock clock;
  MemoryBridge bridge;  // no devices: the link takes the serial port
  std::shared_ptr<LinkTap> tap = std::make_shared<LinkTap>();
  std::unique_ptr<sim::Simulator> programmer;

 private:
  std::filesystem::path oldCwd_;
};

}  // namespace vardo::test
