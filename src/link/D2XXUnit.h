// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The USB bridge access under ComRt: each bridge driver call as one operation with a D2XX status
// result (0 = FT_OK), the device handle, the fixed transfer buffers and the description buffer.
// The driver itself is the installed BridgeBackend (libftdi1 unless a test installed another).
#include <array>
#include <cstdint>
#include <string>

namespace vardo::D2XXUnit {

inline constexpr int32_t FT_OK = 0;
inline constexpr int32_t FT_INVALID_HANDLE = 1;
inline constexpr int32_t FT_DEVICE_NOT_FOUND = 2;
inline constexpr int32_t FT_DEVICE_NOT_OPENED = 3;
inline constexpr int32_t FT_IO_ERROR = 4;
inline constexpr int32_t FT_INSUFFICIENT_RESOURCES = 5;
inline constexpr int32_t FT_INVALID_PARAMETER = 6;

inline constexpr size_t kBufferSize = 32768;
// Only this many characters of a description are used, when read and when opening.
inline constexpr size_t kDescriptionChars = 49;

// Non-zero while a device is open.
extern uint32_t FT_HANDLE;
extern uint32_t FT_DEVICE_COUNT;
// Larger than any description a driver writes; only the first 49 characters count.
extern std::array<char, 256> FT_DEVICE_STRING_BUFFER;
extern std::string FT_DEVICE_STRING;
extern uint32_t FT_Q_BYTES;
extern std::array<uint8_t, kBufferSize> FT_IN_BUFFER;
extern std::array<uint8_t, kBufferSize> FT_OUT_BUFFER;
extern int32_t FT_IO_STATUS;
// Switch of the error box; nothing in the program sets it.
extern bool FT_ENABLE_ERROR_REPORT;

int32_t GETFTDEVICECOUNT();
int32_t GETFTDEVICEDESCRIPTION(uint32_t index);
int32_t OPEN_USB_DEVICE_BY_DEVICE_DESCRIPTION(const std::string& description);
int32_t CLOSE_USB_DEVICE();
int32_t GET_USB_DEVICE_QUEUESTATUS();
// Number of bytes written from the start of FT_OUT_BUFFER (n is limited to its size).
int32_t WRITE_USB_DEVICE_BUFFER(int32_t n);
// Number of bytes read into the start of FT_IN_BUFFER (n is limited to its size).
int32_t READ_USB_DEVICE_BUFFER(int32_t n);
// Error box "<name> - <status text>" through vardo::ui() when switched on and status is not 0.
void FT_ERROR_REPORT(const std::string& name, int32_t status);

void resetState();

}  // namespace vardo::D2XXUnit
