// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/D2XXUnit.h"

#include "link/BridgeBackend.h"
#include "link/LibFtdiBridge.h"
#include "ui/Ui.h"

#include <algorithm>
#include <cstring>

namespace vardo {

namespace {
// Carries the bridge calls of ComRt to the installed backend and leaves the results in shared
// globals. A caller counts the devices, fetches descriptions by index into FT_DEVICE_STRING and
// opens by that text, which sets FT_HANDLE. From then on a queue query puts the number of waiting
// bytes in FT_Q_BYTES, a read moves bytes to the start of FT_IN_BUFFER, and a write sends what the
// caller has already placed in FT_OUT_BUFFER. The globals have no lock, and a later call can
// overwrite an earlier result.
BridgeBackend* installedBackend = nullptr;

// Looked up on every call, so a newly installed backend takes over at once; a device opened
// through the previous one does not move with it.
BridgeBackend& backend() {
  return installedBackend != nullptr ? *installedBackend : libFtdiBridge();
}
}  // namespace

void setBridgeBackend(BridgeBackend* b) { installedBackend = b; }

}  // namespace vardo

namespace vardo::D2XXUnit {

uint32_t FT_HANDLE = 0;
uint32_t FT_DEVICE_COUNT = 0;
std::array<char, 256> FT_DEVICE_STRING_BUFFER{};
std::string FT_DEVICE_STRING;
uint32_t FT_Q_BYTES = 0;
std::array<uint8_t, kBufferSize> FT_IN_BUFFER{};
std::array<uint8_t, kBufferSize> FT_OUT_BUFFER{};
int32_t FT_IO_STATUS = FT_OK;
bool FT_ENABLE_ERROR_REPORT = false;

namespace {
int32_t reported(const char* name, int32_t status) {
  FT_ERROR_REPORT(name, status);
  return status;
}

// Keeps a transfer inside the fixed buffers: -1 becomes 0 and 40000 becomes 32768.
uint32_t limitedCount(int32_t n) {
  return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, kBufferSize));
}
}  // namespace

int32_t GETFTDEVICECOUNT() {
  uint32_t count = 0;
  const int32_t status = backend().listCount(count);
  // A failed query counts as no device, so that a stale count is never used.
  FT_DEVICE_COUNT = status == FT_OK ? count : 0;
  return reported("GetFTDeviceCount", status);
}

int32_t GETFTDEVICEDESCRIPTION(uint32_t index) {
  FT_DEVICE_STRING_BUFFER.fill('\0');
  const int32_t status = backend().listDescription(index, FT_DEVICE_STRING_BUFFER.data(),
                                                   FT_DEVICE_STRING_BUFFER.size());
  // After a failure FT_DEVICE_STRING still holds the previous device's text, so the status must be
  // checked before the string is compared.
  if (status == FT_OK) {
    FT_DEVICE_STRING_BUFFER[kDescriptionChars] = '\0';
    FT_DEVICE_STRING = FT_DEVICE_STRING_BUFFER.data();
  }
  return reported("GetFTDeviceDescription", status);
}

int32_t OPEN_USB_DEVICE_BY_DEVICE_DESCRIPTION(const std::string& description) {
  FT_DEVICE_STRING_BUFFER.fill('\0');
  const size_t n = std::min(description.size(), kDescriptionChars);
  std::memcpy(FT_DEVICE_STRING_BUFFER.data(), description.data(), n);
  const int32_t status = backend().openByDescription(FT_DEVICE_STRING_BUFFER.data());
  // Only a marker that a device is open, since the backend calls take no handle. A failed open
  // leaves it unchanged.
  if (status == FT_OK) FT_HANDLE = 1;
  return reported("Open_USB_Device_By_Device_Description", status);
}

int32_t CLOSE_USB_DEVICE() {
  const int32_t status = backend().close();
  // Cleared even when the backend's close fails, so openBridge does not try to close again.
  FT_HANDLE = 0;
  return reported("FT_Close", status);
}

int32_t GET_USB_DEVICE_QUEUESTATUS() {
  uint32_t bytes = 0;
  const int32_t status = backend().queueStatus(bytes);
  // A failed query leaves the old count in place; READUSBDEV then clears D2XXRUN and skips the
  // read.
  if (status == FT_OK) FT_Q_BYTES = bytes;
  return reported("FT_GetQueueStatus", status);
}

int32_t WRITE_USB_DEVICE_BUFFER(int32_t n) {
  uint32_t written = 0;
  FT_IO_STATUS = backend().write(FT_OUT_BUFFER.data(), limitedCount(n), written);
  FT_ERROR_REPORT("FT_Write", FT_IO_STATUS);
  return static_cast<int32_t>(std::min<uint32_t>(written, kBufferSize));
}

int32_t READ_USB_DEVICE_BUFFER(int32_t n) {
  uint32_t got = 0;
  FT_IO_STATUS = backend().read(FT_IN_BUFFER.data(), limitedCount(n), got);
  FT_ERROR_REPORT("FT_Read", FT_IO_STATUS);
  return static_cast<int32_t>(std::min<uint32_t>(got, limitedCount(n)));
}

void FT_ERROR_REPORT(const std::string& name, int32_t status) {
  if (!FT_ENABLE_ERROR_REPORT || status == FT_OK) return;
  static const char* const kTexts[] = {"",
                                       " - Invalid Handle...",
                                       " - Device Not Found....",
                                       " - Device Not Opened...",
                                       " - General IO Error...",
                                       " - Insufficient Resources...",
                                       " - Invalid Parameter ..."};
  // The status is the index, so 4 gives the IO error text; a code outside 1 to 6 shows the name
  // alone.
  const char* text = status >= 1 && status <= 6 ? kTexts[status] : "";
  ui().messageBox(MsgKind::Error, name + text, Buttons::Ok);
}

void resetState() {
  FT_HANDLE = 0;
  FT_DEVICE_COUNT = 0;
  FT_DEVICE_STRING_BUFFER.fill('\0');
  FT_DEVICE_STRING.clear();
  FT_Q_BYTES = 0;
  FT_IN_BUFFER.fill(0);
  FT_OUT_BUFFER.fill(0);
  FT_IO_STATUS = FT_OK;
  FT_ENABLE_ERROR_REPORT = false;
}

}  // namespace vardo::D2XXUnit
