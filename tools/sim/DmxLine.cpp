// SPDX-License-Identifier: GPL-3.0-or-later
#include "DmxLine.h"

#include "Pacing.h"
#include "common/Choices.h"

#include <algorithm>

namespace vardo::sim {

void DmxLine::advanceTo(int64_t nowNs) {
  if (nowNs <= nowNs_) return;
  nowNs_ = nowNs;
  if (tunnel_.empty()) {
    drainedUntilNs_ = nowNs;
  } else {
    while (!tunnel_.empty() && drainedUntilNs_ + pacing::kTunnelByteNs <= nowNs) {
      // Moves on by whole byte times rather than to nowNs, so a remainder counts towards the next
      // byte: after 2.5 byte times two bytes are out and half a byte time is kept.
      drainedUntilNs_ += pacing::kTunnelByteNs;
      const uint8_t b = tunnel_.front();
      tunnel_.pop_front();
      ++sent_;
      for (auto& f : fixtures) f.tunnelByte(b);
    }
    if (tunnel_.empty()) drainedUntilNs_ = nowNs;
  }
  if (output_ && !frameShown_ && nowNs - frameSinceNs_ >= pacing::kFrameSeenNs) showFrame();
}

void DmxLine::showFrame() {
  frameShown_ = true;
  const auto& sig = choices::kDmxBootFrameSignature;
  // Fixtures react only if the signature leads the frame and channel 5 holds 5; channel 7 then
  // picks the device type and channel 6 carries the command.
  if (!std::equal(sig.begin(), sig.end(), channels_.begin()) || channels_[4] != 5) return;
  for (auto& f : fixtures) {
    if (f.deviceType() == channels_[6]) f.frameCommand(channels_[5]);
  }
}

void DmxLine::writeData(uint8_t value, int64_t nowNs) {
  advanceTo(nowNs);
  // Only a changed value restarts the frame's hold time; rewriting the same one does not delay
  // showFrame().
  if (address_ < kChannels && channels_[size_t(address_)] != value) {
    channels_[size_t(address_)] = value;
    frameSinceNs_ = nowNs;
    frameShown_ = false;
  }
  address_ = (address_ + 1) & 0x3FFF;
}

void DmxLine::setOutput(bool on, int64_t nowNs) {
  advanceTo(nowNs);
  if (on && !output_) {
    frameSinceNs_ = nowNs;
    frameShown_ = false;
  }
  output_ = on;
}

void DmxLine::tunnelByte(uint8_t b, int64_t nowNs) {
  advanceTo(nowNs);
  if (!tunnelOpen_) return;
  if (int(tunnel_.size()) >= kTunnelCapacity) {
    ++overflows_;
    return;
  }
  if (tunnel_.empty()) drainedUntilNs_ = std::max(drainedUntilNs_, nowNs);
  tunnel_.push_back(b);
}

int DmxLine::tunnelLevel(int64_t nowNs) {
  advanceTo(nowNs);
  // Integer division rounds down: 256 bytes give 127, 128 give 63, and one or two bytes give 0.
  return int(tunnel_.size()) * 127 / kTunnelCapacity;
}

}  // namespace vardo::sim
