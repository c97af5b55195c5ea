// SPDX-License-Identifier: GPL-3.0-or-later
// The libftdi1 and libusb functions of the fake: the same signatures and return codes as
// libftdi1 1.5, served by FakeFtdi::current().
#include "FakeFtdi.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

using vardo::fakeftdi::FakeFtdi;

struct libusb_device {
  size_t index;
  libusb_context* context;  // the context whose list it came from
};
struct libusb_device_handle {
  size_t index;
  int generation;
};

namespace {

constexpr uint16_t kFtdiVendor = 0x0403;
constexpr unsigned kDefaultChunk = 4096;
// Every ftdi_new starts a libusb context of its own (distinct fake addresses).
libusb_context* newUsbContext() {
  static uintptr_t next = 0x1000;
  return reinterpret_cast<libusb_context*>(next += 0x10);
}

// The write transfers in flight, by control block: when they complete. Never destroyed: a
// backend that lives until the end of the process finishes its writes on the way out.
std::map<ftdi_transfer_control*, int64_t>& inFlight() {
  static auto* m = new std::map<ftdi_transfer_control*, int64_t>;
  return *m;
}

FakeFtdi* fake() { return FakeFtdi::current(); }

// The device behind an open context, or null.
libusb_device_handle* handleOf(ftdi_context* ftdi) {
  return ftdi == nullptr ? nullptr : ftdi->usb_dev;
}

bool handleAlive(libusb_device_handle* h) {
  return h != nullptr && fake() != nullptr && fake()->alive(h->index, h->generation);
}

// Marks the write transfers whose frame has passed as completed, as libusb's event handling would.
void completeDueWrites() {
  if (fake() == nullptr) return;
  const int64_t now = fake()->nowNs();
  for (auto& [tc, at] : inFlight())
    if (at <= now) tc->completed = 1;
}

void closeHandle(ftdi_context* ftdi) {
  libusb_device_handle* h = ftdi->usb_dev;
  if (h == nullptr) return;
  if (fake() != nullptr && fake()->alive(h->index, h->generation)) fake()->device(h->index).open = false;
  if (fake() != nullptr) ++fake()->closes;
  delete h;
  ftdi->usb_dev = nullptr;
  ftdi->readbuffer_offset = 0;
  ftdi->readbuffer_remaining = 0;
}

// A control request on the open device: 0 when it got through, else `failure`.
template <typename Fn>
int control(ftdi_context* ftdi, int unavailable, int failure, Fn&& apply) {
  libusb_device_handle* h = handleOf(ftdi);
  if (h == nullptr) return unavailable;
  if (!handleAlive(h)) return failure;
  apply(fake()->device(h->index));
  return 0;
}

}  // namespace

extern "C" {

ssize_t libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
  const size_t count = fake() == nullptr ? 0 : fake()->deviceCount();
  auto** devices = static_cast<libusb_device**>(std::calloc(count + 1, sizeof(libusb_device*)));
  ssize_t n = 0;
  for (size_t i = 0; i < count; ++i)
    if (fake()->device(i).plugged) devices[n++] = new libusb_device{i, ctx};
  *list = devices;
  return n;
}

void libusb_free_device_list(libusb_device** list, int) {
  if (list == nullptr) return;
  for (libusb_device** d = list; *d != nullptr; ++d) delete *d;
  std::free(list);
}

int libusb_get_device_descriptor(libusb_device* dev, libusb_device_descriptor* desc) {
  *desc = {};
  desc->bLength = sizeof *desc;
  desc->idVendor = kFtdiVendor;
  desc->idProduct = fake() != nullptr ? fake()->device(dev->index).productId : 0;
  desc->iManufacturer = 1;
  desc->iProduct = 2;
  desc->iSerialNumber = 3;
  return 0;
}

ftdi_context* ftdi_new(void) {
  auto* ftdi = static_cast<ftdi_context*>(std::calloc(1, sizeof(ftdi_context)));
  ftdi->usb_ctx = newUsbContext();
  ftdi->usb_read_timeout = 5000;
  ftdi->usb_write_timeout = 5000;
  ftdi->type = TYPE_R;
  ftdi->readbuffer = static_cast<unsigned char*>(std::malloc(kDefaultChunk));
  ftdi->readbuffer_chunksize = kDefaultChunk;
  ftdi->writebuffer_chunksize = kDefaultChunk;
  ftdi->max_packet_size = 0;
  ftdi->interface = 0;
  ftdi->index = INTERFACE_A;
  ftdi->in_ep = 0x02;
  ftdi->out_ep = 0x81;
  return ftdi;
}

void ftdi_free(ftdi_context* ftdi) {
  if (ftdi == nullptr) return;
  closeHandle(ftdi);
  std::free(ftdi->readbuffer);
  std::free(ftdi);
}

// As libftdi1 1.5: with a device open on this context its handle is used (whichever device
// `dev` is) and closed afterwards.
int ftdi_usb_get_strings(ftdi_context* ftdi, libusb_device* dev, char* manufacturer, int mnf_len,
                         char* description, int desc_len, char* serial, int serial_len) {
  if (ftdi == nullptr || dev == nullptr) return -1;
  size_t index = dev->index;
  if (ftdi->usb_dev != nullptr) index = ftdi->usb_dev->index;
  if (fake() == nullptr || !fake()->device(index).plugged) return -4;
  const FakeFtdi::Device& d = fake()->device(index);
  const bool failed = d.stringsFail;
  if (!failed) {
    auto put = [](char* out, int len, const char* text) {
      if (out == nullptr || len <= 0) return;
      std::strncpy(out, text, static_cast<size_t>(len));
      out[len - 1] = '\0';
    };
    put(manufacturer, mnf_len, "FTDI");
    put(description, desc_len, d.description.c_str());
    put(serial, serial_len, "FAKE0001");
  }
  closeHandle(ftdi);
  return failed ? -8 : 0;
}

// A device listed in another libusb context is refused: libftdi1 would open it, but the
// completions of its asynchronous transfers would then be handled only in that other context,
// never by ftdi_transfer_data_done, which waits in this one.
int ftdi_usb_open_dev(ftdi_context* ftdi, libusb_device* dev) {
  if (ftdi == nullptr) return -8;
  if (fake() == nullptr || dev == nullptr || !fake()->device(dev->index).plugged) return -4;
  if (dev->context != ftdi->usb_ctx) return -4;
  FakeFtdi::Device& d = fake()->device(dev->index);
  if (d.open) return -5;  // "unable to claim usb device": one handle at a time
  closeHandle(ftdi);
  d.open = true;
  ftdi->usb_dev = new libusb_device_handle{dev->index, d.generation};
  ftdi->max_packet_size = 64;
  ftdi->readbuffer_offset = 0;
  ftdi->readbuffer_remaining = 0;
  // ftdi_usb_reset and the 9600 baud libftdi1 sets on every open.
  d.rx.clear();
  d.baud = 9600;
  d.bits = 8;
  d.stopBits = STOP_BIT_1;
  d.parity = NONE;
  d.flowControl = SIO_DISABLE_FLOW_CTRL;
  ++fake()->opens;
  return 0;
}

int ftdi_usb_close(ftdi_context* ftdi) {
  if (ftdi == nullptr) return -3;
  closeHandle(ftdi);
  return 0;
}

int ftdi_set_latency_timer(ftdi_context* ftdi, unsigned char latency) {
  if (latency < 1) return -1;
  return control(ftdi, -3, -2, [&](FakeFtdi::Device& d) { d.latencyMs = latency; });
}

int ftdi_set_baudrate(ftdi_context* ftdi, int baudrate) {
  if (baudrate <= 0) return -1;
  return control(ftdi, -3, -2, [&](FakeFtdi::Device& d) { d.baud = baudrate; });
}

int ftdi_set_line_property(ftdi_context* ftdi, ftdi_bits_type bits, ftdi_stopbits_type sbit,
                           ftdi_parity_type parity) {
  return control(ftdi, -2, -1, [&](FakeFtdi::Device& d) {
    d.bits = bits;
    d.stopBits = sbit;
    d.parity = parity;
  });
}

int ftdi_setflowctrl(ftdi_context* ftdi, int flowctrl) {
  return control(ftdi, -2, -1, [&](FakeFtdi::Device& d) { d.flowControl = flowctrl; });
}

int ftdi_setdtr_rts(ftdi_context* ftdi, int dtr, int rts) {
  return control(ftdi, -2, -1, [&](FakeFtdi::Device& d) {
    d.dtr = dtr;
    d.rts = rts;
  });
}

int ftdi_tcioflush(ftdi_context* ftdi) {
  const int rc = control(ftdi, -3, -1, [&](FakeFtdi::Device& d) {
    d.rx.clear();
    ++d.purges;
  });
  if (rc == 0) {
    ftdi->readbuffer_offset = 0;
    ftdi->readbuffer_remaining = 0;
  }
  return rc;
}

int ftdi_read_data_set_chunksize(ftdi_context* ftdi, unsigned int chunksize) {
  if (ftdi == nullptr) return -1;
  ftdi->readbuffer_offset = 0;
  ftdi->readbuffer_remaining = 0;
  auto* buffer = static_cast<unsigned char*>(std::realloc(ftdi->readbuffer, chunksize));
  if (buffer == nullptr) return -1;
  ftdi->readbuffer = buffer;
  ftdi->readbuffer_chunksize = chunksize;
  return 0;
}

int ftdi_write_data_set_chunksize(ftdi_context* ftdi, unsigned int chunksize) {
  if (ftdi == nullptr) return -1;
  ftdi->writebuffer_chunksize = chunksize;
  return 0;
}

// As libftdi1: serves what the last transfer left in the read buffer, then reads transfer after
// transfer until `size` bytes are there or a transfer brings only the status bytes.
int ftdi_read_data(ftdi_context* ftdi, unsigned char* buf, int size) {
  libusb_device_handle* h = handleOf(ftdi);
  if (h == nullptr || fake() == nullptr) return -666;
  completeDueWrites();
  if (size <= static_cast<int>(ftdi->readbuffer_remaining)) {
    std::memcpy(buf, ftdi->readbuffer + ftdi->readbuffer_offset, static_cast<size_t>(size));
    ftdi->readbuffer_remaining -= static_cast<unsigned>(size);
    ftdi->readbuffer_offset += static_cast<unsigned>(size);
    return size;
  }
  int offset = static_cast<int>(ftdi->readbuffer_remaining);
  std::memcpy(buf, ftdi->readbuffer + ftdi->readbuffer_offset, ftdi->readbuffer_remaining);
  for (;;) {
    ftdi->readbuffer_remaining = 0;
    ftdi->readbuffer_offset = 0;
    std::vector<uint8_t> data;
    const int rc = fake()->inTransfer(h->index, h->generation, ftdi->readbuffer_chunksize,
                                      ftdi->usb_read_timeout, data);
    completeDueWrites();
    if (rc < 0) return rc;
    if (data.empty()) return offset;
    const int n = static_cast<int>(data.size());
    if (offset + n <= size) {
      std::memcpy(buf + offset, data.data(), data.size());
      offset += n;
      if (offset == size) return offset;
      continue;
    }
    const int part = size - offset;
    std::memcpy(buf + offset, data.data(), static_cast<size_t>(part));
    std::memcpy(ftdi->readbuffer, data.data() + part, static_cast<size_t>(n - part));
    ftdi->readbuffer_remaining = static_cast<unsigned>(n - part);
    return size;
  }
}

int ftdi_write_data(ftdi_context* ftdi, const unsigned char* buf, int size) {
  libusb_device_handle* h = handleOf(ftdi);
  if (h == nullptr || fake() == nullptr) return -666;
  int offset = 0;
  while (offset < size) {
    if (!handleAlive(h)) return -1;
    const int n = std::min<int>(size - offset, static_cast<int>(ftdi->writebuffer_chunksize));
    const int64_t done = fake()->submitOut(h->index, buf + offset, static_cast<size_t>(n));
    fake()->sleepUntil(done);
    fake()->advance(h->index, done);
    offset += n;
  }
  completeDueWrites();
  return offset;
}

ftdi_transfer_control* ftdi_write_data_submit(ftdi_context* ftdi, unsigned char* buf, int size) {
  libusb_device_handle* h = handleOf(ftdi);
  if (h == nullptr || !handleAlive(h)) return nullptr;
  auto* tc = static_cast<ftdi_transfer_control*>(std::calloc(1, sizeof(ftdi_transfer_control)));
  tc->ftdi = ftdi;
  tc->buf = buf;
  tc->size = size;
  int64_t done = 0;
  for (int offset = 0; offset < size; offset += static_cast<int>(ftdi->writebuffer_chunksize)) {
    const int n = std::min<int>(size - offset, static_cast<int>(ftdi->writebuffer_chunksize));
    done = fake()->submitOut(h->index, buf + offset, static_cast<size_t>(n));
  }
  inFlight()[tc] = done;
  return tc;
}

int ftdi_transfer_data_done(ftdi_transfer_control* tc) {
  const auto it = inFlight().find(tc);
  int rc = tc->size;
  if (it != inFlight().end()) {
    if (fake() != nullptr) fake()->sleepUntil(it->second);
    libusb_device_handle* h = handleOf(tc->ftdi);
    if (!handleAlive(h)) {
      rc = -1;
    } else {
      fake()->advance(h->index, it->second);
      // A device pulled out while the data was on its way fails the transfer.
      if (!handleAlive(h)) rc = -1;
    }
    inFlight().erase(it);
  }
  std::free(tc);
  completeDueWrites();
  return rc;
}

const char* ftdi_get_error_string(ftdi_context* ftdi) {
  return ftdi != nullptr && ftdi->error_str != nullptr ? ftdi->error_str : "fake libftdi1";
}

}  // extern "C"
