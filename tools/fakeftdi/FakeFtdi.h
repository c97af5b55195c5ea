// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for libftdi1 (and for the three libusb calls of the bridge backend's enumeration),
// linked in place of both, with a model of the FTDI chip and the simulated programmer behind it.
// The program's own libftdi1 backend then runs unchanged, on real (steady) time:
//
//  - USB full speed: a bulk transfer completes at the next 1 ms frame boundary after it was
//    submitted; transfers submitted within one frame share it. Packets carry 64 bytes, the first
//    two of every packet from the chip being its modem status.
//  - The chip sends what it received for the PC when 62 bytes are waiting, or when its latency
//    timer (the time since it last sent a packet; 16 ms after power-up) has run out; with nothing
//    waiting it then sends the two status bytes alone, so an empty read lasts one latency period.
//  - Its UART passes bytes to and from the programmer only at 115200 baud, 8 data bits, 2 stop
//    bits, no parity; the simulator's wire pacing gives the time on the wire.
//
// One FakeFtdi at a time serves the ftdi_* functions (the one constructed last).
//
// With useModelTime() the model's time stands still until someone waits (a transfer that has to
// wait for its frame, a sleep on the ModelClock): frames, latency periods and time-outs are then
// counted exactly, whatever the load of the machine.
#include "Simulator.h"
#include "ui/Clock.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vardo::fakeftdi {

inline constexpr int64_t kFrameNs = 1000000;
inline constexpr size_t kPacketBytes = 64;
inline constexpr size_t kPacketData = 62;

class FakeFtdi {
 public:
  struct Device {
    std::string description;  // the USB product string
    uint16_t productId = 0x6001;
    sim::Simulator* programmer = nullptr;  // null: nothing answers
    bool plugged = true;
    bool stringsFail = false;  // reading its product string fails
    // Pulled out once it has received this many bytes from the PC (-1: never).
    int64_t unplugAfterBytes = -1;
    int64_t receivedBytes = 0;

    // What the PC set (open puts baud 9600, 8N1, no flow control back, as libftdi1 does).
    int baud = 9600;
    int bits = 8;
    int stopBits = 0;  // enum ftdi_stopbits_type: 0 one, 2 two
    int parity = 0;
    int flowControl = 0;
    int dtr = 0;
    int rts = 0;
    int latencyMs = 16;  // kept from the PC's last setting until unplugged
    int purges = 0;
    unsigned readChunk = 0;  // chunk size of the last read transfer

    // Chip state.
    int generation = 0;  // handles of an earlier generation are dead (unplugged since)
    bool open = false;
    std::deque<uint8_t> rx;  // received from the programmer, waiting for the PC
    int64_t lastReleaseNs = 0;
    struct Out {
      int64_t atNs;
      std::vector<uint8_t> bytes;
    };
    std::deque<Out> out;  // bulk OUT data on its way to the chip
    int64_t lastOutNs = 0;
  };

  FakeFtdi();
  ~FakeFtdi();
  FakeFtdi(const FakeFtdi&) = delete;
  FakeFtdi& operator=(const FakeFtdi&) = delete;

  // The FakeFtdi the ftdi_* functions serve, or null.
  static FakeFtdi* current();

  size_t addDevice(const std::string& description, sim::Simulator* programmer = nullptr,
                   uint16_t productId = 0x6001);
  Device& device(size_t n) { return devices_[n]; }
  size_t deviceCount() const { return devices_.size(); }
  // Pulled out: gone from the device list, every transfer on an open handle fails.
  void unplug(size_t n);
  void plug(size_t n);

  // The chip keeps this latency whatever the PC sets (0: the PC's setting counts).
  int fixedLatencyMs = 0;

  int opens = 0;
  int closes = 0;
  int64_t inTransfers = 0;
  int64_t outTransfers = 0;
  int64_t outFrames = 0;  // frames that carried OUT transfers

  // Model time: steady-clock nanoseconds since construction, or after useModelTime() the time
  // the waits so far have reached.
  int64_t nowNs() const;
  void sleepUntil(int64_t ns) const;
  void useModelTime() { modelNs_ = nowNs(); }
  static int64_t nextFrame(int64_t ns) { return (ns / kFrameNs + 1) * kFrameNs; }

  // Lets device `n` catch up with time `ns`: OUT data due by then reaches the programmer, and
  // the programmer's answers due by then reach the chip.
  void advance(size_t n, int64_t ns);
  // Queues one bulk OUT transfer submitted now; returns when it completes (a frame boundary).
  int64_t submitOut(size_t n, const uint8_t* bytes, size_t count);
  // One bulk IN transfer of at most `chunk` bytes submitted now: sleeps until it completes and
  // gives the data bytes (status bytes stripped). 0, or a libusb error code.
  int inTransfer(size_t n, int generation, unsigned chunk, int timeoutMs,
                 std::vector<uint8_t>& data);
  // A handle of `generation` on device n still reaches it.
  bool alive(size_t n, int generation) const;
  int latencyMs(const Device& d) const { return fixedLatencyMs > 0 ? fixedLatencyMs : d.latencyMs; }
  static bool lineMatchesProgrammer(const Device& d);

 private:
  std::vector<Device> devices_;
  std::chrono::steady_clock::time_point epoch_;
  mutable int64_t modelNs_ = -1;  // -1: steady time
  FakeFtdi* previous_;
};

// The program's clock on the model's time, for the program's own waits and time-outs.
class ModelClock : public Clock {
 public:
  explicit ModelClock(const FakeFtdi& fake) : fake_(fake) {}
  int64_t nowMs() override { return fake_.nowNs() / 1000000; }
  void sleepMs(int64_t ms) override { fake_.sleepUntil(fake_.nowNs() + ms * 1000000); }

 private:
  const FakeFtdi& fake_;
};

}  // namespace vardo::fakeftdi
