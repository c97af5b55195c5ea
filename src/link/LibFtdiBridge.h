// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's USB bridge backend on libftdi1: FTDI devices (vendor id 0x0403, any product id)
// found through libusb, described by their USB product string. libftdi reads only when asked, so
// the queue query reads what the chip has sent and keeps it until the next read: the queue status
// then reports what is waiting, as the D2XX driver's own read-ahead does. On open the chip's
// latency timer goes to 1 ms and its line to 115200 baud 8N2 without flow control (as the serial
// port's); sends go out without waiting for their USB transfer to complete.
#include "link/BridgeBackend.h"

namespace vardo {

// The one libftdi1 backend of the process (created on first use). Without USB access it reports
// no devices.
BridgeBackend& libFtdiBridge();

}  // namespace vardo
