// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in-process simulator behind ComRt for the AVR tests: a serial port that hands the
// simulator's answers out on the virtual clock, can lose one chosen answer byte, and counts how
// often the link was opened.
#include "Simulator.h"
#include "link/ComRt.h"
#include "link/SerialPort.h"
#include "ui/Clock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vardo::test {

struct SimLinkState {
  sim::Simulator* sim = nullptr;
  bool open = false;
  int connects = 0;
  int64_t answersRead = 0;
  // The answer byte with this number (counted from 1 over the whole test) is lost once.
  int64_t dropAnswer = 0;
  // Answer bytes lost so far: a test of the loss checks that it happened.
  int64_t droppedAnswers = 0;
};

class SimPort : public SerialPort {
 public:
  explicit SimPort(std::shared_ptr<SimLinkState> s) : s_(std::move(s)) {}
  void close() override { s_->open = false; }
  void connect(const std::string&) override {
    s_->open = true;
    ++s_->connects;
    s_->sim->discard(nowNs());
  }
  void configure(int) override {}
  void send(const uint8_t* data, size_t n) override {
    if (s_->open) s_->sim->write(data, n, nowNs());
  }
  int receive(int timeoutMs) override {
    for (;;) {
      const int b = receiveOne(timeoutMs);
      if (b < 0 || ++s_->answersRead != s_->dropAnswer) return b;
      ++s_->droppedAnswers;
    }
  }
  void purge() override { s_->sim->discard(nowNs()); }

 private:
  static int64_t nowNs() { return clock().nowMs() * 1000000; }
  int receiveOne(int timeoutMs) {
    const int64_t now = nowNs();
    const int64_t deadline = now + int64_t(timeoutMs) * 1000000;
    const int64_t ready = s_->open ? s_->sim->nextReadyNs() : sim::Simulator::kNever;
    if (ready > deadline) {
      clock().sleepMs(timeoutMs);
      return -1;
    }
    if (ready > now) clock().sleepMs((ready - now + 999999) / 1000000);
    return s_->sim->read(nowNs());
  }
  std::shared_ptr<SimLinkState> s_;
};

}  // namespace vardo::test
