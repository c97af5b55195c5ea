// SPDX-License-Identifier: GPL-3.0-or-later
#include "Simulator.h"

#include "Pacing.h"

#include <algorithm>
#include <cstring>

namespace vardo::sim {

namespace {
// Bytes written by the PC become answer bytes in a queue, each with the time it is ready. A
// received byte first moves the device clock, then passes the fault filter, and then goes to the
// bootloader or the command parser, whichever the mode selects. The parser gathers a command's
// arguments before it dispatches the command. Answers from both modes go through answerBytes,
// which sets their times, and the reads take them from the front of the queue.
constexpr std::array<uint8_t, 4> kPattern{0xAA, 0x55, 0x5A, 0xA5};
constexpr char kBanner[] = "VARDO-SIM";
constexpr int kBannerAt = 0x60;
}  // namespace

Simulator::Simulator(const Options& options)
    : options_(options),
      target_(options.processor, options.targetAttached),
      storage_(options.flashCode, options.slotCount),
      bootloader_(options.firmwareVersion),
      faults_(options.faults) {
  for (const auto& f : options.fixtures) dmx_.fixtures.emplace_back(f.deviceType, f.processor, f.version);
  // The nine characters go to 0x60 to 0x68 without the terminating zero.
  std::memcpy(ram_.data() + kBannerAt, kBanner, sizeof kBanner - 1);
  if (options.startInBootloader) setMode(Mode::Bootloader);
  if (options.targetAttached) boards_ = 1;
  target_.stuckBit0 = boards_ == options.faultyBoard;
  if (options.targetAttached) target_.weakCell = options.weakEraseCell;
}

// Each call toggles the cable, but only putting a board on counts. With board 1 attached, the
// first call takes it off and returns 1, and the second puts board 2 on and returns 2.
int Simulator::swapTarget() {
  const bool putOn = !target_.attached();
  if (putOn) ++boards_;
  target_ = AvrTarget(target_.processor(), putOn);
  target_.stuckBit0 = putOn && boards_ == options_.faultyBoard;
  return boards_;
}

int64_t Simulator::Stats::wireInNs() const { return bytesIn * pacing::kWireByteNs; }
int64_t Simulator::Stats::wireOutNs() const { return bytesOut * pacing::kWireByteNs; }

// Forgets a half-received command and a half-matched pattern, so that the next byte starts afresh
// in the new mode. Answers already queued stay, which is how the bootloader's last answer still
// gets out.
void Simulator::setMode(Mode m) {
  mode_ = m;
  command_ = -1;
  args_.clear();
  patternPos_ = 0;
  dmx_.reset();
  dmx_.setOutput(false, procNs_);
  // A restart lets go of the ISP lines: the target runs.
  target_.releaseReset();
  if (m == Mode::Bootloader) bootloader_.enter();
}

void Simulator::write(const uint8_t* data, size_t n, int64_t nowNs) {
  advanceTo(nowNs);
  for (size_t i = 0; i < n; ++i) receiveByte(data[i], nowNs);
}

void Simulator::advanceTo(int64_t nowNs) {
  if (nowNs > callerNs_) callerNs_ = nowNs;
  // Without pacing every byte in either direction adds to the lead: after two bytes in and one
  // out, the device is three byte times ahead of the caller.
  const int64_t device = options_.pace ? callerNs_ : callerNs_ + wireLeadNs_;
  procNs_ = std::max(procNs_, device);
  dmx_.advanceTo(procNs_);
}

void Simulator::receiveByte(uint8_t b, int64_t nowNs) {
  ++stats_.bytesIn;
  if (options_.pace) {
    // A byte starts once the wire is free. On an idle wire, three bytes written together arrive
    // one, two and three byte times after nowNs.
    const int64_t arrival = std::max(nowNs, wireInFreeNs_) + pacing::kWireByteNs;
    wireInFreeNs_ = arrival;
    // A byte that arrives while a command is still busy is handled only when that command is done.
    procNs_ = std::max({procNs_, arrival, busyUntilNs_});
  } else {
    wireLeadNs_ += pacing::kWireByteNs;
    procNs_ = std::max(procNs_, callerNs_ + wireLeadNs_);
  }
  dmx_.advanceTo(procNs_);
  if (!faults_.received()) return;  // gone silent: hears nothing any more
  if (!faults_.passIn(b)) return;   // lost on the way in
  if (mode_ == Mode::Bootloader) {
    bootloaderByte(b);
  } else {
    applicationByte(b);
  }
  lastByteNs_ = procNs_;
}

void Simulator::bootloaderByte(uint8_t b) {
  bool started = false;
  const Step step = bootloader_.byte(b, started);
  answer(step);
  if (started) setMode(Mode::Application);
}

void Simulator::applicationByte(uint8_t b) {
  // The gap is measured from the last byte that got through. The late byte itself is not lost: it
  // is read below as a new command position.
  if (command_ >= 0 && procNs_ - lastByteNs_ > pacing::kArgumentTimeoutNs) {
    command_ = -1;  // the rest of the command never came
    args_.clear();
  }
  if (command_ >= 0) {
    args_.push_back(b);
    if (int(args_.size()) == argumentCount(uint8_t(command_))) {
      // The parser is back at a command position before the dispatch, but args_ is cleared only
      // afterwards, since the handler reads its arguments through a pointer into it.
      const uint8_t c = uint8_t(command_);
      command_ = -1;
      dispatch(c, args_.data());
      args_.clear();
    }
    return;
  }
  if (b >= 0xC0) {
    patternPos_ = 0;
    if (argumentCount(b) == 0) {
      dispatch(b, nullptr);
    } else {
      command_ = b;
    }
    return;
  }
  // Below 0xC0 at a command position only the synchronisation pattern means something.
  if (b == kPattern[size_t(patternPos_)]) {
    if (++patternPos_ == int(kPattern.size())) {
      patternPos_ = 0;
      resynchronise();
    }
  } else {
    // A wrong byte may itself begin the pattern: in AA AA 55 5A A5 the second AA counts as the
    // first byte, and the pattern still completes.
    patternPos_ = b == kPattern[0] ? 1 : 0;
  }
}

void Simulator::resynchronise() {
  command_ = -1;
  args_.clear();
  dmx_.reset();
}

// A negative answer sends no byte, but its busy time still counts.
void Simulator::answer(const Step& step) {
  if (step.answer < 0) {
    answerBytes(nullptr, 0, step.busyNs);
    return;
  }
  const uint8_t b = uint8_t(step.answer);
  answerBytes(&b, 1, step.busyNs);
}

void Simulator::answerBytes(const uint8_t* bytes, size_t n, int64_t busyNs) {
  if (options_.pace) {
    // The answer leaves once the command is done and the previous answer is out.
    busyUntilNs_ = std::max(busyUntilNs_, procNs_ + busyNs);
    stats_.busyNs += busyNs;
  }
  for (size_t i = 0; i < n; ++i) {
    ++stats_.bytesOut;
    int64_t ready;
    if (options_.pace) {
      // The bytes of an answer follow each other on the wire: with it idle, three bytes are ready
      // one, two and three byte times after the command is done.
      ready = std::max(busyUntilNs_, wireOutFreeNs_) + pacing::kWireByteNs;
      wireOutFreeNs_ = ready;
    } else {
      wireLeadNs_ += pacing::kWireByteNs;
      ready = callerNs_;
    }
    uint8_t b = bytes[i];
    // A byte dropped here has already used its wire time and been counted.
    if (!faults_.pass(b)) continue;
    out_.push_back({b, ready + faults_.delayNs()});
  }
}

int64_t Simulator::nextReadyNs() const { return out_.empty() ? kNever : out_.front().readyNs; }

int Simulator::read(int64_t nowNs) {
  advanceTo(nowNs);
  if (out_.empty() || out_.front().readyNs > nowNs) return -1;
  const int b = out_.front().byte;
  out_.pop_front();
  return b;
}

// Unlike read, this leaves the clock alone; with the default kNever, advancing would push the
// device time to its end.
std::vector<uint8_t> Simulator::readAll(int64_t nowNs) {
  std::vector<uint8_t> bytes;
  while (!out_.empty() && out_.front().readyNs <= nowNs) {
    bytes.push_back(out_.front().byte);
    out_.pop_front();
  }
  return bytes;
}

size_t Simulator::available(int64_t nowNs) const {
  size_t n = 0;
  for (const auto& o : out_) {
    // Stops at the first byte not yet due, as readAll does, so both agree for the same time.
    if (o.readyNs > nowNs) break;
    ++n;
  }
  return n;
}

void Simulator::discard(int64_t nowNs) {
  while (!out_.empty() && out_.front().readyNs <= nowNs) out_.pop_front();
}

std::vector<uint8_t> Simulator::exchange(std::initializer_list<uint8_t> bytes) {
  return exchange(std::vector<uint8_t>(bytes));
}

std::vector<uint8_t> Simulator::exchange(const std::vector<uint8_t>& bytes) {
  write(bytes.data(), bytes.size(), callerNs_);
  return readAll();
}

}  // namespace vardo::sim
