// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fixture.h"

#include "InfoBlock.h"
#include "Words.h"
#include "common/Choices.h"
#include "settings/CoTypVar.h"

#include <algorithm>

namespace vardo::sim {

namespace {
constexpr int kEnter = 10;
constexpr int kLeave = 11;
constexpr uint8_t kFiller = 240;
constexpr uint8_t kOpenEnd = 129;
constexpr uint8_t kClearPointer = 245;
constexpr uint8_t kStartApp = 246;
constexpr uint8_t kErase = 247;
constexpr uint8_t kProgramPage = 248;
constexpr uint8_t kVersionDone = 249;
constexpr int kForceVersion = 0xFFFF;
constexpr int kFallbackSize = 8192;
}  // namespace

Fixture::Fixture(int deviceType, int processor, int version)
    : deviceType_(deviceType), processor_(processor), version_(version) {
  int size = CoTypVar::GETPROZSIZEINBYTE(processor);
  if (size <= 0) size = kFallbackSize;
  pageBytes_ = CoTypVar::GETPROZPAGEBYTE(processor);
  if (pageBytes_ <= 0) pageBytes_ = 64;
  flash.assign(size_t(size), 0xFF);
  // A small application: a reset vector (rjmp to itself), so the fixture has one to start.
  flash[0] = 0xFF;
  flash[1] = 0xCF;
  page_.assign(size_t(pageBytes_), 0xFF);
}

void Fixture::restore(int version, bool inBootloader, bool incomplete) {
  version_ = version;
  inBootloader_ = false;
  if (inBootloader) startBootloader();
  erased_ = inBootloader && incomplete;
}

void Fixture::frameCommand(int command) {
  if (command == kEnter && !inBootloader_) startBootloader();
  if (command == kLeave && inBootloader_) startApplication();
}

void Fixture::startBootloader() {
  inBootloader_ = true;
  listening_ = false;
  refused_ = false;
  erased_ = false;
  programmed_ = false;
  completed_ = false;
  newVersion_ = version_;
  recent_.fill(0);
  prefix_ = -1;
  page_.assign(page_.size(), 0xFF);
  pageFill_ = 0;
  firstWord_ = -1;
  writeAddress_ = 0;
}

void Fixture::startApplication() {
  // Without a valid application the bootloader stays where it is, and so it does with an
  // application whose programming was not finished (cancelled, or the stream broke off).
  if (!applicationValid() || applicationIncomplete()) return;
  if (erased_ && !refused_) {
    if (newVersion_ >= 0) {
      version_ = newVersion_;
    } else if (auto v = imageMainVersion(flash)) {
      version_ = *v;
    }
    ++updates_;
  }
  inBootloader_ = false;
  listening_ = false;
}

void Fixture::tunnelByte(uint8_t b) {
  if (!inBootloader_) return;
  std::rotate(recent_.begin(), recent_.begin() + 1, recent_.end());
  recent_[5] = b;
  const auto& s = choices::kTunnelOpenSignature;
  if (recent_[0] == kFiller && recent_[1] == kFiller && recent_[2] == s[0] && recent_[3] == s[1] &&
      recent_[4] == s[2] && recent_[5] == kOpenEnd) {
    listening_ = true;
    prefix_ = -1;
    return;
  }
  if (!listening_) return;
  if (prefix_ >= 0) {
    dataByte(decodeWordByte(uint8_t(prefix_), b));
    prefix_ = -1;
    return;
  }
  if (b == kPrefixLow || b == kPrefixHigh) {
    prefix_ = b;
    return;
  }
  command(b);
}

void Fixture::dataByte(uint8_t b) {
  // The page buffer wraps like the chip's own: a page longer than the fixture's overwrites its
  // beginning.
  page_[size_t(pageFill_ % pageBytes_)] = b;
  if (pageFill_ == 1) firstWord_ = page_[0] | (b << 8);
  ++pageFill_;
}

void Fixture::command(uint8_t c) {
  switch (c) {
    case kClearPointer:
      writeAddress_ = 0;
      page_.assign(page_.size(), 0xFF);
      pageFill_ = 0;
      firstWord_ = -1;
      break;
    case kVersionDone:
      // The first word since the pointer reset is the version; (255, 255) forces the run.
      if (firstWord_ == kForceVersion) {
        newVersion_ = -1;
      } else if (firstWord_ >= 0) {
        refused_ = firstWord_ == version_;
        newVersion_ = firstWord_;
      }
      page_.assign(page_.size(), 0xFF);
      pageFill_ = 0;
      break;
    case kErase:
      if (refused_) break;
      flash.assign(flash.size(), 0xFF);
      erased_ = true;
      completed_ = false;
      break;
    case kProgramPage:
      if (!refused_ && writeAddress_ + uint32_t(pageBytes_) <= flash.size()) {
        for (int i = 0; i < pageBytes_; ++i) flash[writeAddress_ + uint32_t(i)] &= page_[size_t(i)];
        programmed_ = true;
      }
      writeAddress_ += uint32_t(pageBytes_);
      page_.assign(page_.size(), 0xFF);
      pageFill_ = 0;
      break;
    case kStartApp:
      completed_ = true;
      startApplication();
      break;
    default:
      break;  // fillers (240) and anything unknown
  }
}

}  // namespace vardo::sim
