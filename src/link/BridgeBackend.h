// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seven operations of the USB bridge driver that D2XXUnit wraps. The program uses the
// libftdi1 backend; tests and the in-process simulator install their own. Each call returns a
// D2XX status (0 = FT_OK, 2 = FT_DEVICE_NOT_FOUND, 3 = FT_DEVICE_NOT_OPENED, 4 = FT_IO_ERROR ...).
#include <cstddef>
#include <cstdint>

namespace vardo {

class BridgeBackend {
 public:
  virtual ~BridgeBackend() = default;
  // FT_ListDevices(FT_LIST_NUMBER_ONLY)
  virtual int listCount(uint32_t& count) = 0;
  // FT_ListDevices(index, buffer, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION): writes the
  // NUL-terminated description into buffer (at most size bytes).
  virtual int listDescription(uint32_t index, char* buffer, size_t size) = 0;
  // FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION); one device open at a time.
  virtual int openByDescription(const char* description) = 0;
  // FT_Close
  virtual int close() = 0;
  // FT_GetQueueStatus: received bytes waiting.
  virtual int queueStatus(uint32_t& bytes) = 0;
  // FT_Read of n bytes (returns at once with what is waiting when n <= queue).
  virtual int read(uint8_t* buffer, uint32_t n, uint32_t& got) = 0;
  // FT_Write of n bytes as one transfer.
  virtual int write(const uint8_t* buffer, uint32_t n, uint32_t& written) = 0;
};

// Installs the backend D2XXUnit uses (not owned); nullptr goes back to the libftdi1 backend.
void setBridgeBackend(BridgeBackend* backend);

}  // namespace vardo
