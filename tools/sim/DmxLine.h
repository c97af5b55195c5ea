// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programmer's DMX side: the 512-channel buffer with its 14-bit address, the output, the
// bootloader frames the fixtures act on, and the tunnel buffer that the programmer drains onto
// the line at DMX pace.
#include "Fixture.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace vardo::sim {

class DmxLine {
 public:
  static constexpr int kChannels = 512;
  static constexpr int kTunnelCapacity = 256;

  // Lets device time pass up to nowNs: drains the tunnel and shows the frame to the fixtures.
  void advanceTo(int64_t nowNs);

  void setAddressLow(uint8_t b7) { address_ = (address_ & ~0x7F) | (b7 & 0x7F); }
  void setAddressHigh(uint8_t b7) { address_ = (address_ & 0x7F) | ((b7 & 0x7F) << 7); }
  int address() const { return address_; }
  // 0xEC / 0xED: one channel value at the address, which then advances.
  void writeData(uint8_t value, int64_t nowNs);
  void setDmxMode() { dmxMode_ = true; }   // 0xCD
  void setOutput(bool on, int64_t nowNs);  // 0xC5 / 0xC4
  void openTunnel() { tunnelOpen_ = true; }  // 0xCE
  // Leaves DMX operation (synchronisation, bootloader start): no new tunnel bytes are taken; the
  // ones already buffered still go out.
  void reset() { tunnelOpen_ = false; dmxMode_ = false; }
  // 0xEE / 0xEF: a byte for the tunnel; lost when the buffer is full.
  void tunnelByte(uint8_t b, int64_t nowNs);
  // 0xC7: the buffer level, 0 .. 127.
  int tunnelLevel(int64_t nowNs);

  bool output() const { return output_; }
  bool dmxMode() const { return dmxMode_; }
  bool tunnelOpen() const { return tunnelOpen_; }
  int64_t tunnelOverflows() const { return overflows_; }
  int64_t tunnelBytesSent() const { return sent_; }
  const std::array<uint8_t, kChannels>& channels() const { return channels_; }
  std::vector<Fixture> fixtures;

 private:
  void showFrame();

  std::array<uint8_t, kChannels> channels_{};
  int address_ = 0;
  bool dmxMode_ = false;
  bool output_ = false;
  int64_t frameSinceNs_ = 0;  // the frame on the line is unchanged since then
  bool frameShown_ = false;
  bool tunnelOpen_ = false;
  std::deque<uint8_t> tunnel_;
  int64_t drainedUntilNs_ = 0;
  int64_t nowNs_ = 0;
  int64_t overflows_ = 0;
  int64_t sent_ = 0;
};

}  // namespace vardo::sim
