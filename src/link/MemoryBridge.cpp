// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/MemoryBridge.h"

#include <algorithm>
#include <cstring>

namespace vardo {

namespace {
// Plays the bridge driver in memory. Bytes fed to a device wait in its queue, where queueStatus
// counts them and read removes them from the front; write records each transfer and passes it to
// the device's onWrite. Device numbers are positions in devices_ and never shift, while
// listDescription counts only the plugged devices. The transfer calls test failAll, then open_,
// then live(), which decides the status when several faults apply.
constexpr int FT_OK = 0, FT_INVALID_HANDLE = 1, FT_DEVICE_NOT_FOUND = 2, FT_DEVICE_NOT_OPENED = 3,
              FT_IO_ERROR = 4;
}

MemoryBridge::MemoryBridge() { setBridgeBackend(this); }
// Clears the backend whichever one is installed, so the lifetimes of two instances must not
// overlap.
MemoryBridge::~MemoryBridge() { setBridgeBackend(nullptr); }

size_t MemoryBridge::addDevice(const std::string& description) {
  devices_.push_back(Device{});
  devices_.back().description = description;
  return devices_.size() - 1;
}

void MemoryBridge::feed(size_t number, const std::vector<uint8_t>& bytes) {
  auto& q = devices_[number].queue;
  q.insert(q.end(), bytes.begin(), bytes.end());
}

void MemoryBridge::unplug(size_t number) {
  devices_[number].plugged = false;
  devices_[number].queue.clear();
  // open_ keeps its number, so the dead handle must be closed before openByDescription accepts
  // another device.
  if (open_ == static_cast<int>(number)) handleDead_ = true;
}

void MemoryBridge::plug(size_t number) { devices_[number].plugged = true; }

std::vector<size_t> MemoryBridge::plugged() const {
  std::vector<size_t> list;
  for (size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].plugged) list.push_back(i);
  return list;
}

MemoryBridge::Device* MemoryBridge::live() {
  // The test for -1 comes first because open_ is used as an index right after it.
  if (open_ < 0 || handleDead_ || devices_[open_].failing) return nullptr;
  return &devices_[open_];
}

int MemoryBridge::listCount(uint32_t& count) {
  if (failAll) return FT_IO_ERROR;
  count = static_cast<uint32_t>(plugged().size());
  return FT_OK;
}

int MemoryBridge::listDescription(uint32_t index, char* buffer, size_t size) {
  if (failAll) return FT_IO_ERROR;
  // With devices 0, 1 and 2 and number 1 unplugged, index 1 means device 2 and index 2 is not
  // found.
  const auto list = plugged();
  if (index >= list.size() || size == 0) return FT_DEVICE_NOT_FOUND;
  const std::string& text = devices_[list[index]].description;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return FT_OK;
}

int MemoryBridge::openByDescription(const char* description) {
  // Recorded before the checks, so refused requests are listed too.
  openRequests.emplace_back(description);
  if (failAll) return FT_IO_ERROR;
  if (open_ >= 0) return FT_DEVICE_NOT_OPENED;  // one device at a time
  // Of several devices with the same description, the lowest plugged number is opened.
  for (size_t i : plugged()) {
    if (devices_[i].description != description) continue;
    open_ = static_cast<int>(i);
    handleDead_ = false;
    ++opens;
    return FT_OK;
  }
  return FT_DEVICE_NOT_FOUND;
}

int MemoryBridge::close() {
  if (failAll) return FT_IO_ERROR;
  if (open_ < 0) return FT_INVALID_HANDLE;
  open_ = -1;
  handleDead_ = false;
  ++closes;
  return FT_OK;
}

int MemoryBridge::queueStatus(uint32_t& bytes) {
  ++queueQueries;
  // Runs before the checks and the count, so bytes it feeds are already part of this answer.
  if (onPoll) onPoll();
  if (failAll) return FT_IO_ERROR;
  if (open_ < 0) return FT_INVALID_HANDLE;
  Device* d = live();
  if (d == nullptr) return FT_IO_ERROR;
  bytes = static_cast<uint32_t>(d->queue.size());
  return FT_OK;
}

int MemoryBridge::read(uint8_t* buffer, uint32_t n, uint32_t& got) {
  got = 0;
  if (failAll) return FT_IO_ERROR;
  if (open_ < 0) return FT_INVALID_HANDLE;
  Device* d = live();
  if (d == nullptr) return FT_IO_ERROR;
  // Asking for 10 with 3 queued gives 3; an empty queue gives 0 and still FT_OK.
  got = static_cast<uint32_t>(std::min<size_t>(n, d->queue.size()));
  std::copy_n(d->queue.begin(), got, buffer);
  d->queue.erase(d->queue.begin(), d->queue.begin() + got);
  return FT_OK;
}

int MemoryBridge::write(const uint8_t* buffer, uint32_t n, uint32_t& written) {
  written = 0;
  if (failAll) return FT_IO_ERROR;
  if (open_ < 0) return FT_INVALID_HANDLE;
  Device* d = live();
  if (d == nullptr) return FT_IO_ERROR;
  const std::vector<uint8_t> bytes(buffer, buffer + n);
  d->writes.push_back(bytes);
  written = n;
  // Called after the write is recorded, so the handler finds it in writes and can queue its answer
  // for the next query.
  if (d->onWrite) d->onWrite(bytes);
  return FT_OK;
}

}  // namespace vardo
