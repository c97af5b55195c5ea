// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --port of the programmer commands: "COM1" ... "COM10" as the program names its ports, or a
// device path (a serial device, a pseudo-terminal of vardo-sim; a relative path is taken from the
// working folder). Unusable lines of the port map are reported as warnings on stderr.
#include "link/BridgeBackend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardo::cli {

// The usage error for a --port value that is neither.
inline constexpr const char* kPortChoicesError = "--port takes COM1..COM10 or a device path";

// A device path as --port gives it: "./pty" and "dev/x" count (they hold a '/'); "ttyUSB0" does not.
bool isDevicePath(const std::string& port);

// 1..10 for "COM1" ... "COM10" (any letter case); nullopt otherwise.
std::optional<int32_t> comPortNumber(const std::string& name);

// Takes "--port VALUE" or "--port=VALUE" at args[i] into `port` (i then stands on the value);
// false when args[i] is something else.
bool takePortArg(const std::vector<std::string>& args, size_t& i, std::string& port);

// The device a --port value names, links followed, so that two spellings of one device give the
// same text; "" for a device path that names nothing. A COM name whose device cannot be found is
// given back as it is (it may stand for the USB bridge).
std::string resolvedPortDevice(const std::string& port);

// "no such device: PORT" for a --port that names nothing.
std::string noSuchPortText(const std::string& port);

// A bridge driver that sees no devices: an explicit device path is used as it is, even when a
// USB bridge is attached.
class NoBridge : public BridgeBackend {
 public:
  int listCount(uint32_t& count) override;
  int listDescription(uint32_t, char* buffer, size_t size) override;
  int openByDescription(const char*) override { return 2; }
  int close() override { return 0; }
  int queueStatus(uint32_t& bytes) override;
  int read(uint8_t*, uint32_t, uint32_t& got) override;
  int write(const uint8_t*, uint32_t, uint32_t& written) override;
};

// The link of one command: AKTPORT and BAUD (115200) for --port, the link object created, and
// all of it put back (link destroyed, device path and bridge driver forgotten) by release() or
// at the end of its life.
class PortLink {
 public:
  PortLink() = default;
  ~PortLink() { release(); }
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  // False with `error` set (kPortChoicesError) when `port` is neither COM1..COM10 nor a path.
  bool use(const std::string& port, std::string& error);
  // As use(), and false with "--port is required" when the command line gave no --port.
  bool useRequired(const std::optional<std::string>& port, std::string& error);
  void release();
  // --port as the command line gave it ("" before use()).
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  NoBridge noBridge_;
};

}  // namespace vardo::cli
