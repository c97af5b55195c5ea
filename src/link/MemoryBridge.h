// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An in-process USB bridge driver for tests and the simulator: attached devices with their
// descriptions and receive queues, and the writes each device got. Devices can be unplugged and
// plugged in again, made to fail, and the whole driver can fail every call.
#include "link/BridgeBackend.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vardo {

class MemoryBridge : public BridgeBackend {
 public:
  struct Device {
    std::string description;
    bool plugged = true;
    // Queue status, read and write on the open device fail with FT_IO_ERROR.
    bool failing = false;
    // Received bytes waiting in the device for the PC.
    std::deque<uint8_t> queue;
    // Every write the device got, one entry per transfer.
    std::vector<std::vector<uint8_t>> writes;
    // Called after each write with its bytes (the simulator answers by feeding the queue).
    std::function<void(const std::vector<uint8_t>&)> onWrite;
  };

  MemoryBridge();   // installs itself as the bridge backend
  ~MemoryBridge() override;  // puts the libftdi1 backend back

  // Attaches a device after the others; returns its number (stable across unplugging).
  size_t addDevice(const std::string& description);
  Device& device(size_t number) { return devices_[number]; }
  void feed(size_t number, const std::vector<uint8_t>& bytes);
  // The device leaves the list; a handle open on it fails from now on, even after plug().
  void unplug(size_t number);
  void plug(size_t number);
  // The number of the open device, or -1.
  int openDevice() const { return open_; }

  // Every call fails with FT_IO_ERROR (a broken driver).
  bool failAll = false;
  // Called at every queue query, before the answer (e.g. to let a simulator run).
  std::function<void()> onPoll;
  int queueQueries = 0;
  int opens = 0;
  int closes = 0;
  std::vector<std::string> openRequests;  // descriptions passed to openByDescription

  int listCount(uint32_t& count) override;
  int listDescription(uint32_t index, char* buffer, size_t size) override;
  int openByDescription(const char* description) override;
  int close() override;
  int queueStatus(uint32_t& bytes) override;
  int read(uint8_t* buffer, uint32_t n, uint32_t& got) override;
  int write(const uint8_t* buffer, uint32_t n, uint32_t& written) override;

 private:
  std::vector<size_t> plugged() const;
  // The open device when its handle still works, else null.
  Device* live();

  std::vector<Device> devices_;
  int open_ = -1;
  bool handleDead_ = false;
};

}  // namespace vardo
