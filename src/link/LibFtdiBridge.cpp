// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LibFtdiBridge.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vardo {

namespace {
constexpr uint16_t kFtdiVendor = 0x0403;
constexpr int FT_OK = 0, FT_INVALID_HANDLE = 1, FT_DEVICE_NOT_FOUND = 2, FT_DEVICE_NOT_OPENED = 3,
              FT_IO_ERROR = 4;

// The chip sends what it holds for the PC when its latency timer runs out; 16 ms after power-up.
// Every answer of the programmer is a few bytes that the PC waits for, so it would wait up to
// 16 ms per answer: 1 ms is the shortest the chip takes.
constexpr unsigned char kLatencyMs = 1;
// One packet per read transfer (64 bytes, 62 of them data): a transfer ends with the packet the
// chip sends, and answers are far shorter than a packet.
constexpr unsigned kReadChunk = 64;
// A send is at most 33 bytes, one packet.
constexpr unsigned kWriteChunk = 64;
// Writes not yet known to have completed; beyond this many a send waits for the oldest.
constexpr size_t kMaxWritesInFlight = 256;

class LibFtdiBridge : public BridgeBackend {
 public:
  ~LibFtdiBridge() override {
    close();
    if (ctx_ != nullptr) ftdi_free(ctx_);
    if (listCtx_ != nullptr) ftdi_free(listCtx_);
  }

  // Enumerates afresh and keeps the descriptions for listDescription (the D2XX driver, too,
  // answers by-index queries from the list its count query built).
  int listCount(uint32_t& count) override {
    descriptions_.clear();
    if (listCtx_ == nullptr) listCtx_ = ftdi_new();  // null when libusb cannot start
    withBridges(listCtx_, [&](const std::vector<libusb_device*>& devices) {
      for (libusb_device* dev : devices) descriptions_.push_back(productString(dev));
    });
    count = static_cast<uint32_t>(descriptions_.size());
    return FT_OK;
  }

  int listDescription(uint32_t index, char* buffer, size_t size) override {
    if (index >= descriptions_.size() || !descriptions_[index] || size == 0)
      return FT_DEVICE_NOT_FOUND;
    const std::string& text = *descriptions_[index];
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return FT_OK;
  }

  int openByDescription(const char* description) override {
    close();
    if (ctx_ == nullptr) ctx_ = ftdi_new();
    if (listCtx_ == nullptr) listCtx_ = ftdi_new();
    if (ctx_ == nullptr || listCtx_ == nullptr) return FT_DEVICE_NOT_FOUND;
    int status = FT_DEVICE_NOT_FOUND;
    // The device comes from the open context's own libusb context: the completions of the
    // sends are handled there.
    withBridges(ctx_, [&](const std::vector<libusb_device*>& devices) {
      for (libusb_device* dev : devices) {
        const auto text = productString(dev);
        if (!text || *text != description) continue;
        status = ftdi_usb_open_dev(ctx_, dev) == 0 ? FT_OK : FT_DEVICE_NOT_OPENED;
        return;
      }
    });
    if (status != FT_OK) return status;
    open_ = true;
    configure();
    return FT_OK;
  }

  int close() override {
    if (!open_) return FT_INVALID_HANDLE;
    finishWrites(true);
    writeFailed_ = false;
    ftdi_usb_close(ctx_);
    open_ = false;
    pending_.clear();
    return FT_OK;
  }

  // One read transfer: with nothing waiting it takes one latency period of the chip, and it
  // brings at most one packet. libftdi1 would go on reading until a transfer comes back empty
  // (another latency period), so one byte is asked for and the rest of the packet is taken from
  // libftdi1's read buffer.
  int queueStatus(uint32_t& bytes) override {
    if (!open_) return FT_INVALID_HANDLE;
    if (!finishWrites(false)) return FT_IO_ERROR;
    if (pending_.empty()) {
      unsigned char chunk[kReadChunk];
      int n = ftdi_read_data(ctx_, chunk, 1);
      if (n < 0) return FT_IO_ERROR;
      if (n == 1 && ctx_->readbuffer_remaining > 0) {
        const int rest = static_cast<int>(std::min<unsigned>(ctx_->readbuffer_remaining,
                                                             sizeof chunk - 1));
        const int m = ftdi_read_data(ctx_, chunk + 1, rest);
        if (m < 0) return FT_IO_ERROR;
        n += m;
      }
      pending_.insert(pending_.end(), chunk, chunk + n);
    }
    bytes = static_cast<uint32_t>(pending_.size());
    return FT_OK;
  }

  int read(uint8_t* buffer, uint32_t n, uint32_t& got) override {
    got = 0;
    if (!open_) return FT_INVALID_HANDLE;
    got = static_cast<uint32_t>(std::min<size_t>(n, pending_.size()));
    std::copy_n(pending_.begin(), got, buffer);
    pending_.erase(pending_.begin(), pending_.begin() + got);
    return FT_OK;
  }

  // The bytes go to the USB stack and the send returns: consecutive sends of a command then
  // share one USB frame instead of taking one frame each. A write that failed is reported by the
  // next send or queue query.
  int write(const uint8_t* buffer, uint32_t n, uint32_t& written) override {
    written = 0;
    if (!open_) return FT_INVALID_HANDLE;
    if (!finishWrites(false)) return FT_IO_ERROR;
    if (writes_.size() >= kMaxWritesInFlight) finishOldestWrite();
    Write& w = writes_.emplace_back();
    w.bytes.assign(buffer, buffer + n);
    w.transfer = ftdi_write_data_submit(ctx_, w.bytes.data(), static_cast<int>(n));
    if (w.transfer == nullptr) {
      writes_.pop_back();
      return FT_IO_ERROR;
    }
    written = n;
    return FT_OK;
  }

 private:
  struct Write {
    ftdi_transfer_control* transfer = nullptr;
    std::vector<uint8_t> bytes;  // must live until the transfer is finished
  };

  // The line as the serial port has it: libftdi1 sets 9600 baud on every open, which a
  // programmer behind a UART bridge would not understand. Harmless for a FIFO bridge.
  void configure() {
    ftdi_set_latency_timer(ctx_, kLatencyMs);
    ftdi_read_data_set_chunksize(ctx_, kReadChunk);
    ftdi_write_data_set_chunksize(ctx_, kWriteChunk);
    ftdi_set_baudrate(ctx_, 115200);
    ftdi_set_line_property(ctx_, BITS_8, STOP_BIT_2, NONE);
    ftdi_setflowctrl(ctx_, SIO_DISABLE_FLOW_CTRL);
    ftdi_setdtr_rts(ctx_, 1, 1);
    ftdi_tcioflush(ctx_);
    ctx_->usb_read_timeout = 100;
    ctx_->usb_write_timeout = 1000;
  }

  void finishOldestWrite() {
    if (ftdi_transfer_data_done(writes_.front().transfer) < 0) writeFailed_ = true;
    writes_.pop_front();
  }

  // Finishes the completed writes (all of them when `all`, waiting for each); false when one
  // failed since the last call.
  bool finishWrites(bool all) {
    while (!writes_.empty() && (all || writes_.front().transfer->completed != 0))
      finishOldestWrite();
    const bool ok = !writeFailed_;
    writeFailed_ = false;
    return ok;
  }

  // Runs `use` on the FTDI devices (vendor 0x0403, any product id) attached in the libusb
  // context of `ftdi`, in libusb's order; none without USB access.
  template <typename Use>
  static void withBridges(ftdi_context* ftdi, Use&& use) {
    std::vector<libusb_device*> found;
    libusb_device** list = nullptr;
    const ssize_t n = ftdi == nullptr ? 0 : libusb_get_device_list(ftdi->usb_ctx, &list);
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor desc{};
      if (libusb_get_device_descriptor(list[i], &desc) == 0 && desc.idVendor == kFtdiVendor)
        found.push_back(list[i]);
    }
    use(found);
    if (list != nullptr) libusb_free_device_list(list, 1);
  }

  // The USB product string, read through the context that never holds an open device:
  // libftdi1 reads the strings through a context's open device, whichever device is asked
  // about, and closes it.
  std::optional<std::string> productString(libusb_device* dev) {
    char text[256] = {};
    if (ftdi_usb_get_strings(listCtx_, dev, nullptr, 0, text, sizeof text, nullptr, 0) != 0)
      return std::nullopt;
    return std::string(text);
  }

  ftdi_context* ctx_ = nullptr;      // the open device
  ftdi_context* listCtx_ = nullptr;  // enumeration and product strings
  bool open_ = false;
  std::vector<std::optional<std::string>> descriptions_;
  std::deque<uint8_t> pending_;
  std::deque<Write> writes_;
  bool writeFailed_ = false;
};
}  // namespace

BridgeBackend& libFtdiBridge() {
  static LibFtdiBridge bridge;
  return bridge;
}

}  // namespace vardo
