// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingLink.h"

#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "ui/Clock.h"

#include <algorithm>
#include <fstream>

namespace vardo::test {

// Implements the scripted port and the fixture that puts it under the link. A send is recorded and
// then shown byte by byte to the test's script, which may queue answers with an arrival time;
// receive hands these out in order and moves the virtual clock instead of waiting. Record and
// queue belong to the wire, not to the port, so a test can still read them after the link is
// reopened.
std::vector<uint8_t> LinkWire::sent() const {
  std::vector<uint8_t> all;
  for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
  return all;
}

void LinkWire::answer(const std::vector<int>& values, int64_t delayMs) {
  const int64_t at = clock().nowMs() + delayMs;
  for (int v : values) input.push_back({v, at});
}

void RecordingPort::close() {
  ++wire_.closes;
  wire_.open = false;
}

void RecordingPort::connect(const std::string& portName) {
  wire_.connects.push_back(portName);
  wire_.open = true;
  wire_.input.clear();
}

void RecordingPort::configure(int baud) { wire_.bauds.push_back(baud); }

void RecordingPort::send(const uint8_t* data, size_t n) {
  if (!wire_.open) return;
  // Taken before the count grows, so the script gets each byte's position since the last
  // clearRecord().
  const size_t index = wire_.sentCount;
  wire_.writes.emplace_back(data, data + n);
  wire_.sentCount += n;
  if (!wire_.onByte) return;
  for (size_t i = 0; i < n; ++i) wire_.onByte(data[i], index + i);
}

int RecordingPort::receive(int timeoutMs) {
  const int64_t deadline = clock().nowMs() + std::max(timeoutMs, 0);
  // With a wait of 30 ms and a byte due in 40, the clock moves by 30, the result is -1 and the
  // byte stays queued for a later call.
  if (!wire_.open || wire_.input.empty() || wire_.input.front().arrivesAt > deadline) {
    clock().sleepMs(deadline - clock().nowMs());
    return -1;
  }
  const PendingByte b = wire_.input.front();
  wire_.input.pop_front();
  if (b.arrivesAt > clock().nowMs()) clock().sleepMs(b.arrivesAt - clock().nowMs());
  return b.value;
}

void RecordingPort::purge() {
  ++wire_.purges;
  const int64_t now = clock().nowMs();
  // Only what has arrived can be dropped; a late answer still comes afterwards.
  std::erase_if(wire_.input, [now](const PendingByte& b) { return b.arrivesAt <= now; });
}

void ProtocolTest::SetUp() {
  setProgramFolder(dir.path());
  progrout::resetState();
  CoTypVar::resetState();
  CoVarStd::resetState();
  MemRout::resetState();
  ComRt::resetState();
  setBridgeBackend(&bridge);
  // The factory is in place before the link is created and opened. Clearing the record comes last,
  // so bytes sent while opening do not count.
  setSerialPortFactory([this] { return std::make_unique<RecordingPort>(wire); });
  CoTypVar::AKTPORT = 1;
  CoTypVar::BAUD = 115200;
  ComRt::CREATECOM();
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  wire.clearRecord();
}

void ProtocolTest::TearDown() {
  ComRt::DESTROYCOM();
  ComRt::resetState();
  // The factory and the bridge pointer refer to members of this fixture and must not outlive it.
  setSerialPortFactory({});
  setBridgeBackend(nullptr);
  setProgramFolder("");
}

std::vector<std::string> ProtocolTest::logLines() const {
  std::ifstream in(dir.file(CoTypVar::LOGFILENAME));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> v;
  for (int x : values) v.push_back(static_cast<uint8_t>(x));
  return v;
}

}  // namespace vardo::test
