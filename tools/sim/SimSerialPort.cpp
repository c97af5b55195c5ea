// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimSerialPort.h"

#include "ui/Clock.h"

#include <memory>
#include <vector>

namespace vardo::sim {

namespace {
// Connects a Simulator to the application in-process, either as a serial port or behind a
// MemoryBridge device. Both routes stamp traffic with the application clock, whose milliseconds
// become the simulator's nanoseconds, so waiting for an answer means sleeping on that clock until
// the simulator has a byte ready.
constexpr int64_t kNsPerMs = 1000000;
// Rounds up, so 1500000 ns gives 2 ms; rounding down would wake the reader before its byte is
// ready.
int64_t ceilMs(int64_t ns) { return (ns + kNsPerMs - 1) / kNsPerMs; }
}  // namespace

int64_t clockNs() { return clock().nowMs() * kNsPerMs; }

SimSerialPort::SimSerialPort(Simulator& sim, std::string portName)
    : sim_(sim), portName_(std::move(portName)) {}

void SimSerialPort::connect(const std::string& portName) {
  // An empty configured name accepts whichever port is asked for.
  open_ = portName_.empty() || portName == portName_;
  if (open_) sim_.discard(clockNs());
}

void SimSerialPort::send(const uint8_t* data, size_t n) {
  if (linked()) sim_.write(data, n, clockNs());
}

int SimSerialPort::receive(int timeoutMs) {
  if (!open_) return -1;
  if (timeoutMs < 0) timeoutMs = 0;
  const int64_t start = clock().nowMs();
  const int64_t deadline = start + timeoutMs;
  for (;;) {
    const int64_t now = clock().nowMs();
    if (linked()) {
      const int b = sim_.read(now * kNsPerMs);
      if (b >= 0) return b;
    }
    const int64_t ready = linked() ? sim_.nextReadyNs() : Simulator::kNever;
    const int64_t wakeMs = ready == Simulator::kNever ? deadline : std::min(deadline, ceilMs(ready));
    if (now >= deadline) return -1;
    // Sleeps at least 1 ms so that the clock moves on each pass and the deadline is reached.
    clock().sleepMs(std::max<int64_t>(1, wakeMs - now));
  }
}

void SimSerialPort::purge() {
  if (open_) sim_.discard(clockNs());
}

void installSimSerialPort(Simulator& sim, const std::string& portName) {
  // Holds sim by reference, so it must outlive the factory and its ports.
  setSerialPortFactory([&sim, portName] { return std::make_unique<SimSerialPort>(sim, portName); });
}

void attachToBridge(MemoryBridge& bridge, size_t number, Simulator& sim) {
  bridge.device(number).onWrite = [&sim](const std::vector<uint8_t>& bytes) {
    sim.write(bytes.data(), bytes.size(), clockNs());
  };
  auto previous = bridge.onPoll;
  bridge.onPoll = [&bridge, number, &sim, previous] {
    if (previous) previous();
    MemoryBridge::Device& d = bridge.device(number);
    // Drained before the plugged test, so answers that fall due while unplugged are lost, not
    // delivered later.
    const auto bytes = sim.readAll(clockNs());
    if (d.plugged) d.queue.insert(d.queue.end(), bytes.begin(), bytes.end());
  };
}

}  // namespace vardo::sim
