// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeFtdi.h"

#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace vardo::fakeftdi {

namespace {
// The instance that current() hands to the C functions. Each instance keeps the one it displaced,
// so they nest like a stack and must be destroyed in reverse order of construction.
FakeFtdi* installed = nullptr;

// The UART's baud rate counts as 115200 within the 3 % an FTDI divisor may be off.
bool near115200(int baud) { return std::abs(baud - 115200) <= 115200 * 3 / 100; }
}  // namespace

FakeFtdi::FakeFtdi() : epoch_(std::chrono::steady_clock::now()), previous_(installed) {
  installed = this;
}

FakeFtdi::~FakeFtdi() { installed = previous_; }

FakeFtdi* FakeFtdi::current() { return installed; }

size_t FakeFtdi::addDevice(const std::string& description, sim::Simulator* programmer,
                           uint16_t productId) {
  Device d;
  d.description = description;
  d.programmer = programmer;
  d.productId = productId;
  devices_.push_back(std::move(d));
  return devices_.size() - 1;
}

void FakeFtdi::unplug(size_t n) {
  Device& d = devices_[n];
  d.plugged = false;
  // A handle opened before the pull keeps its old generation, so alive() stays false for it even
  // after plug() brings the device back.
  ++d.generation;
  d.open = false;
  d.rx.clear();
  d.out.clear();
  d.latencyMs = 16;  // power gone: the chip starts afresh
}

void FakeFtdi::plug(size_t n) { devices_[n].plugged = true; }

int64_t FakeFtdi::nowNs() const {
  if (modelNs_ >= 0) return modelNs_;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              epoch_)
      .count();
}

void FakeFtdi::sleepUntil(int64_t ns) const {
  if (modelNs_ >= 0) {
    // Waiting for a moment already past leaves the model time where it is, so it never runs
    // backwards.
    modelNs_ = std::max(modelNs_, ns);
  } else if (ns > nowNs()) {
    std::this_thread::sleep_until(epoch_ + std::chrono::nanoseconds(ns));
  }
}

bool FakeFtdi::alive(size_t n, int generation) const {
  const Device& d = devices_[n];
  return d.plugged && d.generation == generation;
}

bool FakeFtdi::lineMatchesProgrammer(const Device& d) {
  return near115200(d.baud) && d.bits == 8 && d.stopBits == 2 && d.parity == 0;
}

void FakeFtdi::advance(size_t n, int64_t ns) {
  Device& d = devices_[n];
  while (d.plugged && !d.out.empty() && d.out.front().atNs <= ns) {
    // Moved out of the queue first, because unplug() below clears that queue.
    Device::Out o = std::move(d.out.front());
    d.out.pop_front();
    size_t count = o.bytes.size();
    // The pull can fall inside a transfer: with a limit of 100, 90 bytes received and 64 arriving,
    // only 10 still reach the programmer before unplug().
    if (d.unplugAfterBytes >= 0)
      count = static_cast<size_t>(std::clamp<int64_t>(d.unplugAfterBytes - d.receivedBytes, 0,
                                                      static_cast<int64_t>(count)));
    d.receivedBytes += static_cast<int64_t>(count);
    if (d.programmer != nullptr && lineMatchesProgrammer(d))
      d.programmer->write(o.bytes.data(), count, o.atNs);
    if (d.unplugAfterBytes >= 0 && d.receivedBytes >= d.unplugAfterBytes) unplug(n);
  }
  if (!d.plugged || d.programmer == nullptr) return;
  // Fetched whatever the line settings are; with settings that do not match, the answers are
  // dropped here.
  const auto answers = d.programmer->readAll(ns);
  if (lineMatchesProgrammer(d)) d.rx.insert(d.rx.end(), answers.begin(), answers.end());
}

int64_t FakeFtdi::submitOut(size_t n, const uint8_t* bytes, size_t count) {
  Device& d = devices_[n];
  // Submissions at 2.3 and 2.7 ms both complete at 3 ms and count as one frame. The times in the
  // queue must not decrease, since advance() looks only at its front.
  const int64_t at = std::max(nextFrame(nowNs()), d.lastOutNs);
  if (at != d.lastOutNs) ++outFrames;
  d.lastOutNs = at;
  d.out.push_back({at, std::vector<uint8_t>(bytes, bytes + count)});
  ++outTransfers;
  return at;
}

int FakeFtdi::inTransfer(size_t n, int generation, unsigned chunk, int timeoutMs,
                         std::vector<uint8_t>& data) {
  Device& d = devices_[n];
  ++inTransfers;
  d.readChunk = chunk;
  const int64_t start = nowNs();
  int64_t t = nextFrame(start);
  // Counts whole packets, status bytes included: a chunk of 4096 holds 64 packets, thus 3968 data
  // bytes. A smaller chunk than one packet is raised to 64.
  size_t room = std::max<size_t>(chunk, kPacketBytes);
  for (;;) {
    advance(n, t);
    // Asked after advance(), which may itself have unplugged the device.
    if (!alive(n, generation)) {
      sleepUntil(t);
      return LIBUSB_ERROR_NO_DEVICE;
    }
    // Each release restarts the latency period. Of 72 waiting bytes, 62 go at once and the other
    // 10 wait until the period has run out again, unless more arrive to fill a packet.
    const bool release =
        d.rx.size() >= kPacketData || t - d.lastReleaseNs >= int64_t(latencyMs(d)) * 1000000;
    if (release) {
      const size_t k = std::min(kPacketData, d.rx.size());
      data.insert(data.end(), d.rx.begin(), d.rx.begin() + static_cast<std::ptrdiff_t>(k));
      d.rx.erase(d.rx.begin(), d.rx.begin() + static_cast<std::ptrdiff_t>(k));
      d.lastReleaseNs = t;
      room -= k + 2;
      // A short packet ends the transfer, and so does a full buffer; after a full packet the
      // transfer goes on.
      if (k < kPacketData || room < kPacketBytes) {
        sleepUntil(t);
        return 0;
      }
      continue;
    }
    // Tested only when nothing was released in this frame; a time-out of 0 or less waits without
    // limit.
    if (timeoutMs > 0 && t - start >= int64_t(timeoutMs) * 1000000) {
      sleepUntil(t);
      return LIBUSB_ERROR_TIMEOUT;
    }
    t += kFrameNs;
  }
}

}  // namespace vardo::fakeftdi
