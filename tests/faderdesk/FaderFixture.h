// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fader desk on clean process state: a fresh program folder, the scripted Ui, virtual time, a
// USB bridge without devices and the in-process simulator on COM1; plus a driver that runs the
// desk's three timers on virtual time the way the window system does.
#include "faderdesk/FaderMenuCommand.h"
#include "faderdesk/TF_FaderPult.h"
#include "link/ComRt.h"
#include "link/D2XXUnit.h"
#include "link/MemoryBridge.h"
#include "link/SerialPort.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/ProgramFolder.h"
#include "SimSerialPort.h"
#include "Simulator.h"
#include "support/SimFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vardo::test {

// Runs the enabled timers of the desk at their intervals: a timer starts counting when it is
// enabled or its interval changes, and after a tick it is due again one interval later.
class DeskTimers {
 public:
  DeskTimers(TF_FaderPult& desk, VirtualClock& clock) : desk_(desk), clock_(clock) {
    slots_ = {{{&desk.DmxSendTimer, &TF_FaderPult::DMXSENDTIMERTIMER},
               {&desk.FaderToggleTi1, &TF_FaderPult::FADERTOGGLETI1TIMER},
               {&desk.FaderToggleTi2, &TF_FaderPult::FADERTOGGLETI2TIMER}}};
    sync();
  }

  // Takes over changes a handler made to the timers.
  void sync() {
    for (auto& s : slots_) {
      if (s.timer->Enabled && (!s.enabled || s.timer->Interval != s.interval)) {
        s.due = clock_.now + s.timer->Interval;
      }
      s.enabled = s.timer->Enabled;
      s.interval = s.timer->Interval;
    }
  }

  // Lets `ms` of time pass, ticking every timer that falls due; `afterTick` runs after each tick
  // with the index of the timer (0 send, 1 toggle 1, 2 toggle 2).
  void run(int64_t ms, const std::function<void(int)>& afterTick = {}) {
    sync();
    const int64_t end = clock_.now + ms;
    for (;;) {
      int next = -1;
      for (int i = 0; i < 3; ++i) {
        const Slot& s = slots_[i];
        if (s.enabled && s.interval > 0 && s.due <= end && (next < 0 || s.due < slots_[next].due)) {
          next = i;
        }
      }
      if (next < 0) break;
      Slot& s = slots_[next];
      if (s.due > clock_.now) clock_.advance(s.due - clock_.now);
      (desk_.*s.tick)();
      if (s.timer->Enabled && s.timer->Interval == s.interval) s.due += s.interval;
      sync();
      if (afterTick) afterTick(next);
    }
    if (end > clock_.now) clock_.advance(end - clock_.now);
  }

 private:
  struct Slot {
    DeskTimer* timer;
    void (TF_FaderPult::*tick)();
    int64_t due = 0;
    int32_t interval = 0;
    bool enabled = false;
  };
  TF_FaderPult& desk_;
  VirtualClock& clock_;
  std::array<Slot, 3> slots_;
};

inline void resetFaderProcessState() {
  resetLinkedUnits();
  UFaderPult::resetState();
}

class FaderTest : public ::testing::Test {
 protected:
  FaderTest() {
    resetFaderProcessState();
    setProgramFolder(dir.path());
    CoTypVar::AKTPORT = 1;
    CoTypVar::BAUD = 115200;
    sim::installSimSerialPort(programmer, "COM1");
    ComRt::CREATECOM();
    desk = std::make_unique<TF_FaderPult>();
  }
  ~FaderTest() override {
    ComRt::resetState();
    setSerialPortFactory(nullptr);
    setProgramFolder("");
    resetFaderProcessState();
  }

  // The menu command; `inside` runs while the desk is shown.
  void openDesk(const std::function<void(TF_FaderPult&)>& inside) {
    ui.onShow["TF_FaderPult"] = [inside](Window& w) { inside(static_cast<TF_FaderPult&>(w)); };
    MI_FADERPULTCLICK(*desk, frame);
  }

  // Bytes the programmer received so far.
  int64_t bytesIn() const { return programmer.stats().bytesIn; }
  // Bytes received by one send-timer tick.
  int64_t sendTick() {
    const int64_t before = bytesIn();
    desk->DMXSENDTIMERTIMER();
    return bytesIn() - before;
  }
  // The programmer's DMX buffer, channel ch (1-based).
  int channel(int ch) { return programmer.dmx().channels()[size_t(ch - 1)]; }

  // An image whose entry i is (i * 7 + 3) mod 256.
  static TF_FaderPult::TDMXARY patternImage() {
    TF_FaderPult::TDMXARY a{};
    for (size_t i = 0; i < a.size(); ++i) a[i] = int32_t((i * 7 + 3) % 256);
    return a;
  }

  TempDir dir;
  ScriptedUi ui;
  VirtualClock clock;
  MemoryBridge bridge;  // no devices: the link takes the serial port
  sim::Simulator programmer;
  std::unique_ptr<TF_FaderPult> desk;
  int refreshes = 0;
  FaderMenuFrame frame{[this] { ++refreshes; }};
};

}  // namespace vardo::test
