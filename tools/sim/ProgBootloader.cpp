// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgBootloader.h"

#include "InfoBlock.h"
#include "Pacing.h"
#include "Words.h"

namespace vardo::sim {

namespace {
// Emulates the byte protocol of a programmer's bootloader. Prefixed byte pairs fill a RAM page,
// the page command merges it into the application image at a self-advancing write address, and the
// start command hands over once the image has a reset vector. A client clears the pointer, erases,
// then alternates page data and page commands before starting.
constexpr uint8_t kOnline = 241;
constexpr uint8_t kPageSize = 242;
constexpr uint8_t kClearPointer = 245;
constexpr uint8_t kStartApp = 246;
constexpr uint8_t kErase = 247;
constexpr uint8_t kProgramPage = 248;
constexpr int kOnlineAnswer = 10;
constexpr int kAck = 6;
constexpr int kRefuse = 21;
}  // namespace

ProgBootloader::ProgBootloader(int builtInVersion) : version_(builtInVersion) {
  page_.assign(kPageBytes, 0xFF);
}

void ProgBootloader::enter() {
  page_.assign(kPageBytes, 0xFF);
  pageFill_ = 0;
  writeAddress_ = 0;
  prefix_ = -1;
}

bool ProgBootloader::applicationValid() const {
  // The built-in firmware, or a received image whose reset vector is programmed.
  return app_.empty() || app_[0] != 0xFF || app_[1] != 0xFF;
}

void ProgBootloader::restore(std::vector<uint8_t> app, int version) {
  // An empty image stays empty, since that stands for the built-in firmware; any other is cut or
  // padded with 0xFF so that page writes stay in range.
  if (!app.empty() && app.size() != size_t(kAppBytes)) app.resize(kAppBytes, 0xFF);
  app_ = std::move(app);
  version_ = version;
}

Step ProgBootloader::byte(uint8_t b, bool& started) {
  started = false;
  // Tested before the commands: the byte after a prefix is data even when it equals a command code
  // such as 247.
  if (prefix_ >= 0) {
    page_[size_t(pageFill_ % kPageBytes)] = decodeWordByte(uint8_t(prefix_), b);
    ++pageFill_;
    prefix_ = -1;
    return {};
  }
  switch (b) {
    case kPrefixLow:
    case kPrefixHigh:
      prefix_ = b;
      return {};
    case kOnline: return {kOnlineAnswer, 0};
    case kPageSize: return {kPageBytes / 2 / 16, 0};
    case kClearPointer:
      enter();
      return {};
    case kErase:
      app_.assign(kAppBytes, 0xFF);
      return {kAck, pacing::kBootEraseNs};
    case kProgramPage: {
      const uint32_t at = writeAddress_;
      // Advances even when the page is refused; the last page that fits starts at 0x1DF00.
      writeAddress_ += kPageBytes;
      const bool fits = at + kPageBytes <= uint32_t(kAppBytes);
      if (fits) {
        if (app_.empty()) app_.assign(kAppBytes, 0xFF);  // flash holds the built-in firmware
        // Programming only clears bits, as in flash: 0xF0 over 0x3C leaves 0x30.
        for (int i = 0; i < kPageBytes; ++i) app_[at + uint32_t(i)] &= page_[size_t(i)];
      }
      page_.assign(kPageBytes, 0xFF);
      pageFill_ = 0;
      return {fits ? kAck : kRefuse, fits ? pacing::kBootPageProgramNs : 0};
    }
    case kStartApp:
      if (!applicationValid()) return {kRefuse, 0};
      if (!app_.empty()) {
        if (auto v = imageMainVersion(app_)) version_ = *v;
      }
      started = true;
      return {};
    default:
      return {};  // the application's commands and fillers mean nothing here
  }
}

}  // namespace vardo::sim
