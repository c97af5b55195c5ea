// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Times of the simulated programmer, in nanoseconds. The wire and busy times count only with
// --pace; the DMX line (tunnel drain, how long a fixture must see a frame) and the command
// parser's time-out always run on device time.
#include <cstdint>

namespace vardo::sim::pacing {

inline constexpr int64_t kNsPerMs = 1000000;
inline constexpr int64_t kNsPerUs = 1000;

// One byte of 8 data bits, a start bit and two stop bits at 115200 baud.
inline constexpr int64_t kWireByteNs = 11LL * 1000000000LL / 115200;

// AVR target (typical data-sheet values).
inline constexpr int64_t kAvrPageWriteNs = 4500 * kNsPerUs;
inline constexpr int64_t kAvrChipEraseNs = 10 * kNsPerMs;
inline constexpr int64_t kAvrByteWriteNs = 4 * kNsPerMs;  // AT90S byte-wise programming
inline constexpr int64_t kAvrFuseWriteNs = 4500 * kNsPerUs;

// Storage flash of the programmer.
inline constexpr int64_t kSectorEraseSmallNs = 400 * kNsPerMs;   // 128 KiB sector (flash code 38)
inline constexpr int64_t kSectorEraseLargeNs = 1000 * kNsPerMs;  // 512 KiB sector (flash code 40)
inline constexpr int64_t kStoragePageProgramNs = 3 * kNsPerMs;

// The programmer's own bootloader.
inline constexpr int64_t kBootEraseNs = 1800 * kNsPerMs;
inline constexpr int64_t kBootPageProgramNs = 5 * kNsPerMs;

// The DMX line: the programmer passes one tunnel byte every 250 us (4000 bytes/s, a little
// slower than the link can deliver them, so the tunnel buffer fills while a page streams).
inline constexpr int64_t kTunnelByteNs = 250 * kNsPerUs;
// A fixture acts on a bootloader frame once the frame has been on the line this long (a couple
// of DMX frames).
inline constexpr int64_t kFrameSeenNs = 50 * kNsPerMs;

// A command whose arguments stop arriving for this long is dropped, and the next byte is read as
// a command again.
inline constexpr int64_t kArgumentTimeoutNs = 500 * kNsPerMs;

}  // namespace vardo::sim::pacing
