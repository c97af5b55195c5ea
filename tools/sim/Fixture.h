// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A lighting fixture on the DMX line: its application, and its bootloader that a bootloader frame
// of its device type starts and that then decodes the tunnel stream (opening, data words,
// commands 245..249) into its flash.
#include <array>
#include <cstdint>
#include <vector>

namespace vardo::sim {

class Fixture {
 public:
  Fixture(int deviceType, int processor, int version);

  int deviceType() const { return deviceType_; }
  int processor() const { return processor_; }
  int pageBytes() const { return pageBytes_; }
  int version() const { return version_; }
  bool inBootloader() const { return inBootloader_; }
  // The tunnel opening was seen since the bootloader started.
  bool listening() const { return listening_; }
  // The bootloader refused the run: the version word named the installed version.
  bool refused() const { return refused_; }
  // Times the application was started with freshly programmed flash.
  int updates() const { return updates_; }

  // A bootloader frame (channel 7 already matched this fixture's device type): 10 enters the
  // bootloader, 11 leaves it.
  void frameCommand(int command);
  // One byte off the tunnel.
  void tunnelByte(uint8_t b);

  // The installed firmware (inspection and state files).
  std::vector<uint8_t> flash;
  // The application was erased and its programming has not been finished by the start command:
  // the bootloader keeps running, also when the stop frame comes.
  bool applicationIncomplete() const { return erased_ && !completed_; }
  // State files restore these (an incomplete application keeps the bootloader running).
  void restore(int version, bool inBootloader, bool incomplete = false);

 private:
  bool applicationValid() const { return flash.size() >= 2 && (flash[0] != 0xFF || flash[1] != 0xFF); }
  void startBootloader();
  void startApplication();
  void command(uint8_t c);
  void dataByte(uint8_t b);

  int deviceType_;
  int processor_;
  int pageBytes_;
  int version_;
  bool inBootloader_ = false;
  bool listening_ = false;
  bool refused_ = false;
  bool erased_ = false;
  bool programmed_ = false;
  bool completed_ = false;
  int updates_ = 0;
  int newVersion_ = -1;  // -1: take it from the image (forced run)
  std::array<uint8_t, 6> recent_{};
  int prefix_ = -1;
  std::vector<uint8_t> page_;
  int pageFill_ = 0;
  int firstWord_ = -1;
  uint32_t writeAddress_ = 0;
};

}  // namespace vardo::sim
