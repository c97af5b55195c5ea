// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The protocol against the in-process simulated programmer, on virtual time. The port between
// them can change the answer to chosen storage block frames, to inject checksum mismatches.
#include "RecordingLink.h"
#include "SimSerialPort.h"
#include "Simulator.h"

#include <memory>
#include <set>

namespace vardo::test {

struct TamperPlan {
  std::set<int> corruptFrames;  // 1-based numbers of the 231 block frames whose answer is changed
  int frames = 0;
  bool corruptNext = false;
};

// SimSerialPort with a hand on the answers.
class TamperPort : public SerialPort {
 public:
  TamperPort(sim::Simulator& s, TamperPlan& plan) : inner_(s), plan_(plan) {}
  void close() override { inner_.close(); }
  void connect(const std::string& portName) override { inner_.connect(portName); }
  void configure(int baud) override { inner_.configure(baud); }
  void send(const uint8_t* data, size_t n) override {
    if (n == 33 && data[0] == 231 && plan_.corruptFrames.count(++plan_.frames)) plan_.corruptNext = true;
    inner_.send(data, n);
  }
  int receive(int timeoutMs) override {
    int b = inner_.receive(timeoutMs);
    if (b >= 0 && plan_.corruptNext) {
      plan_.corruptNext = false;
      b ^= 0x01;
    }
    return b;
  }
  void purge() override { inner_.purge(); }

 private:
  sim::SimSerialPort inner_;
  TamperPlan& plan_;
};

class SimLinkTest : public ProtocolTest {
 protected:
  // Builds the programmer from `options` and opens the link to it.
  void start(const sim::Options& options = {});
  void TearDown() override;

  std::unique_ptr<sim::Simulator> sim;
  TamperPlan plan;
};

}  // namespace vardo::test
