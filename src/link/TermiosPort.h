// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial port on POSIX termios: raw, 8 data bits, no parity, two stop bits, no flow control,
// RTS and DTR on. Receives wait with poll() in real time. A port that cannot be opened, locked or
// configured stays closed: sends go nowhere and receives return -1. A device that hangs up or
// reports an I/O error is closed until the next connect.
#include "link/SerialPort.h"

#include <array>
#include <string>

namespace vardo {

class TermiosPort : public SerialPort {
 public:
  ~TermiosPort() override;
  void close() override;
  void connect(const std::string& portName) override;
  void configure(int baud) override;
  void send(const uint8_t* data, size_t n) override;
  int receive(int timeoutMs) override;
  void purge() override;
  int openError() const override { return openError_; }
  std::string device() const override { return device_; }
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int openError_ = 0;
  std::string device_;
  // Bytes that arrived together, handed out one per receive.
  std::array<uint8_t, 256> kept_{};
  size_t keptPos_ = 0;
  size_t keptEnd_ = 0;
};

}  // namespace vardo
