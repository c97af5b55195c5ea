// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in-process simulator behind the program's link: as the serial port (SerialPort) and as a
// device of the in-process USB bridge (MemoryBridge). Time is vardo::clock(): answers are there
// as soon as the simulator has them ready, and a receive that waits for nothing lets the clock
// run for its time-out.
#include "Simulator.h"
#include "link/MemoryBridge.h"
#include "link/SerialPort.h"

#include <cstdint>
#include <string>

namespace vardo::sim {

// vardo::clock() in nanoseconds.
int64_t clockNs();

class SimSerialPort : public SerialPort {
 public:
  // portName: the only name connect() reaches the simulator by; empty reaches it by any name.
  explicit SimSerialPort(Simulator& sim, std::string portName = {});

  void close() override { open_ = false; }
  void connect(const std::string& portName) override;
  // Only 115200 baud reaches the programmer; at any other rate nothing gets through.
  void configure(int baud) override { baud_ = baud; }
  void send(const uint8_t* data, size_t n) override;
  int receive(int timeoutMs) override;
  void purge() override;

  bool isOpen() const { return open_; }

 private:
  bool linked() const { return open_ && baud_ == 115200; }

  Simulator& sim_;
  std::string portName_;
  bool open_ = false;
  int baud_ = 115200;
};

// Makes ComRt's serial port a SimSerialPort on `sim` (until setSerialPortFactory({})).
void installSimSerialPort(Simulator& sim, const std::string& portName = {});

// Wires device `number` of the in-process bridge to `sim`: its writes go to the simulator and
// every queue query moves the answers that are ready into the device's queue.
void attachToBridge(MemoryBridge& bridge, size_t number, Simulator& sim);

}  // namespace vardo::sim
