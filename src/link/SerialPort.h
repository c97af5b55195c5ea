// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial-port facility under ComRt: one port object that connects to a named port, is
// configured for a baud rate with 8 data bits, no parity, two stop bits and no flow control,
// sends bytes, receives one byte with a time-out and purges.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vardo {

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Harmless when not open.
  virtual void close() = 0;
  // "COM1" ... "COM10" (resolved through the port map) or a device path. RTS and DTR go on and
  // pending input is discarded (output still queued leaves). A port that cannot be opened stays closed.
  virtual void connect(const std::string& portName) = 0;
  // Baud rate, 8 data bits, no parity, two stop bits, no flow control.
  virtual void configure(int baud) = 0;
  // Sends that cannot be written are dropped silently.
  virtual void send(const uint8_t* data, size_t n) = 0;
  // The next byte 0..255, or -1 when none arrived within timeoutMs or the port is not open.
  virtual int receive(int timeoutMs) = 0;
  // Drops pending input (after letting written bytes leave).
  virtual void purge() = 0;
  // Why the last connect left the port closed, as an errno value (ENOENT no such device, EACCES
  // permission denied, EBUSY in use, ENOTTY not a serial device, ...); 0 when it opened.
  virtual int openError() const { return 0; }
  // The device path the last connect resolved the port name to ("" when none).
  virtual std::string device() const { return {}; }
};

using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

// CREATECOM takes its port object from this factory: the termios port unless a test (or the
// in-process simulator) installed another. An empty factory goes back to the termios port.
void setSerialPortFactory(SerialPortFactory factory);

}  // namespace vardo
