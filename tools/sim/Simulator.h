// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated programmer: bytes in, answer bytes out, no threads. Every answer byte carries the
// time at which it is at the PC, so a transport can hand it out on real or virtual time.
//
// Time: the caller passes its clock with every call (nanoseconds). Without pacing, answers are
// at the PC at once, and the programmer's own time runs ahead of the caller's by the wire time
// of the bytes so far (so a PC polling the tunnel level sees it fall). With pacing, bytes take
// their wire time at 115200 baud 8N2 and commands their busy times, and answers come later.
#include "AvrTarget.h"
#include "DmxLine.h"
#include "Faults.h"
#include "ProgBootloader.h"
#include "SimOptions.h"
#include "Storage.h"

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <vector>

namespace vardo::sim {

class Simulator {
 public:
  enum class Mode { Application, Bootloader };
  static constexpr int kRamBytes = 16384;
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

  explicit Simulator(const Options& options = {});

  // PC to programmer: n bytes of one write, sent at nowNs.
  void write(const uint8_t* data, size_t n, int64_t nowNs);
  // Programmer to PC: when the next answer byte is at the PC (kNever when none is pending).
  int64_t nextReadyNs() const;
  // The next answer byte if it is at the PC by nowNs, else -1.
  int read(int64_t nowNs);
  // Answer bytes at the PC by nowNs (every pending one by default).
  std::vector<uint8_t> readAll(int64_t nowNs = kNever);
  // Number of answer bytes at the PC by nowNs.
  size_t available(int64_t nowNs) const;
  // Drops the answer bytes at the PC by nowNs (the PC purged its input).
  void discard(int64_t nowNs);
  // Lets time pass without traffic (tunnel drain, frames on the DMX line).
  void advanceTo(int64_t nowNs);

  // For tests: writes the bytes at the last time seen and returns every answer.
  std::vector<uint8_t> exchange(std::initializer_list<uint8_t> bytes);
  std::vector<uint8_t> exchange(const std::vector<uint8_t>& bytes);

  Mode mode() const { return mode_; }
  const Options& options() const { return options_; }
  AvrTarget& target() { return target_; }
  Storage& storage() { return storage_; }
  DmxLine& dmx() { return dmx_; }
  std::vector<Fixture>& fixtures() { return dmx_.fixtures; }
  ProgBootloader& bootloader() { return bootloader_; }
  std::array<uint8_t, kRamBytes>& ram() { return ram_; }
  int firmwareVersion() const { return bootloader_.applicationVersion(); }
  Faults& faults() { return faults_; }
  // Replaces the target (state files, tests).
  // A loaded state replaces the chip's contents, not the faults the command line gave it.
  void setTarget(const AvrTarget& t) {
    const bool stuck = target_.stuckBit0;
    const int64_t weak = target_.weakCell;
    target_ = t;
    target_.stuckBit0 = stuck;
    target_.weakCell = weak;
  }
  // The operator's hand at a production line: takes the attached board off the cable, or puts
  // the next, blank board on (the --faulty-board one is faulty). Returns the board count so far.
  int swapTarget();
  void setMode(Mode m);

  struct Stats {
    int64_t bytesIn = 0;
    int64_t bytesOut = 0;
    int64_t busyNs = 0;  // device busy times (with pacing)
    int64_t wireInNs() const;
    int64_t wireOutNs() const;
  };
  const Stats& stats() const { return stats_; }

 private:
  int boards_ = 0;  // boards put on the cable so far
  struct Out {
    uint8_t byte;
    int64_t readyNs;
  };

  void receiveByte(uint8_t b, int64_t nowNs);
  void applicationByte(uint8_t b);
  void bootloaderByte(uint8_t b);
  void resynchronise();
  // AppCommands.cpp
  static int argumentCount(uint8_t command);
  void dispatch(uint8_t command, const uint8_t* args);
  void dispatchAvr(uint8_t command, const uint8_t* args);
  void dispatchStorage(uint8_t command, const uint8_t* args);
  void dispatchDmx(uint8_t command, const uint8_t* args);
  uint8_t ramByte(int address) const;

  void answer(int b) { answer(Step{b, 0}); }
  void answer(const Step& step);
  void answerBytes(const uint8_t* bytes, size_t n, int64_t busyNs = 0);
  int64_t deviceNow() const { return procNs_; }

  Options options_;
  Mode mode_ = Mode::Application;
  AvrTarget target_;
  Storage storage_;
  DmxLine dmx_;
  ProgBootloader bootloader_;
  Faults faults_;
  std::array<uint8_t, kRamBytes> ram_{};
  int ramAddress_ = 0;

  // Parser.
  int command_ = -1;
  std::vector<uint8_t> args_;
  int patternPos_ = 0;
  int64_t lastByteNs_ = 0;

  // Time.
  int64_t callerNs_ = 0;     // the caller's clock at the last call
  int64_t wireLeadNs_ = 0;   // without pacing: how far the programmer's time runs ahead
  int64_t wireInFreeNs_ = 0;
  int64_t wireOutFreeNs_ = 0;
  int64_t busyUntilNs_ = 0;
  int64_t procNs_ = 0;       // device time of the byte in hand

  std::deque<Out> out_;
  Stats stats_;
};

}  // namespace vardo::sim
