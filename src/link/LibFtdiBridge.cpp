#include "link/LibFtdiBridge.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace vardo {

namespace {
constexpr uint16_t kFtdiVendor = 0x0403;
constexpr int FT_OK = 0, FT_INVALID_HANDLE = 1, FT_DEVICE_NOT_FOUND = 2, FT_DEVICE_NOT_OPENED = 3,
              FT_IO_ERROR = 4;

class LibFtdiBridge : public BridgeBackend {
 public:
  ~LibFtdiBridge() override {
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
    if (ctx_ != nullptr) ftdi_free(ctx_);  // closes an open device
  }

  int listCount(uint32_t& count) override {
    count = static_cast<uint32_t>(bridges().size());
    return FT_OK;
  }

  int listDescription(uint32_t index, char* buffer, size_t size) override {
    const auto devices = bridges();
    if (index >= devices.size() || size == 0) return FT_DEVICE_NOT_FOUND;
    std::string text;
    if (!productString(devices[index], text)) return FT_DEVICE_NOT_FOUND;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return FT_OK;
  }

  int openByDescription(const char* description) override {
    close();
    for (libusb_device* dev : bridges()) {
      std::string text;
      if (!productString(dev, text) || text != description) continue;
      if (ftdi_usb_open_dev(ctx_, dev) != 0) return FT_DEVICE_NOT_OPENED;
      // The D2XX driver reads ahead all the time; libftdi waits one latency period per empty
      // read, which must stay short for the link's polling receive.
      ftdi_set_latency_timer(ctx_, 1);
      ctx_->usb_read_timeout = 100;
      ctx_->usb_write_timeout = 1000;
      open_ = true;
      return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
  }

  int close() override {
    if (!open_) return FT_INVALID_HANDLE;
    ftdi_usb_close(ctx_);
    open_ = false;
    pending_.clear();
    return FT_OK;
  }

  int queueStatus(uint32_t& bytes) override {
    if (!open_) return FT_INVALID_HANDLE;
    unsigned char chunk[4096];
    const int n = ftdi_read_data(ctx_, chunk, sizeof chunk);
    if (n < 0) return FT_IO_ERROR;
    pending_.insert(pending_.end(), chunk, chunk + n);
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

  int write(const uint8_t* buffer, uint32_t n, uint32_t& written) override {
    written = 0;
    if (!open_) return FT_INVALID_HANDLE;
    const int w = ftdi_write_data(ctx_, buffer, static_cast<int>(n));
    if (w < 0) return FT_IO_ERROR;
    written = static_cast<uint32_t>(w);
    return FT_OK;
  }

 private:
  // The attached FTDI devices in libusb's order; empty without USB access.
  std::vector<libusb_device*> bridges() {
    std::vector<libusb_device*> found;
    if (ctx_ == nullptr) ctx_ = ftdi_new();  // null when libusb cannot start
    if (ctx_ == nullptr) return found;
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
    list_ = nullptr;
    const ssize_t n = libusb_get_device_list(ctx_->usb_ctx, &list_);
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor desc{};
      if (libusb_get_device_descriptor(list_[i], &desc) == 0 && desc.idVendor == kFtdiVendor)
        found.push_back(list_[i]);
    }
    return found;
  }

  static bool productString(libusb_device* dev, std::string& text) {
    libusb_device_descriptor desc{};
    libusb_device_handle* handle = nullptr;
    if (libusb_get_device_descriptor(dev, &desc) != 0 || libusb_open(dev, &handle) != 0)
      return false;
    unsigned char buf[256] = {};
    const int n = desc.iProduct == 0
                      ? 0
                      : libusb_get_string_descriptor_ascii(handle, desc.iProduct, buf, sizeof buf);
    libusb_close(handle);
    if (n < 0) return false;
    text.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    return true;
  }

  ftdi_context* ctx_ = nullptr;
  libusb_device** list_ = nullptr;  // kept alive while its devices are in use
  bool open_ = false;
  std::deque<uint8_t> pending_;
};
}  // namespace

BridgeBackend& libFtdiBridge() {
  static LibFtdiBridge bridge;
  return bridge;
}

}  // namespace vardo
