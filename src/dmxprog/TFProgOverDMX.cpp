// SPDX-License-Identifier: GPL-3.0-or-later
#include "dmxprog/TFProgOverDMX.h"

#include "buffer/MemRout.h"
#include "common/Choices.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "ui/Clock.h"

#include <algorithm>

namespace vardo {

namespace UProgOverDmx {

namespace {

constexpr TextPair kMessages[] = {
    {"Programmieren läuft ....", "Program is running ..."},
    {"Programmer nicht bereit", "Programmer not ready"},
    {"Speicher im AVR loeschen ...", "Erase AVR ..."},
    {"Speicher im AVR programmieren ...", "Program AVR memory ...."},
    {"Programmierung beendet !", "Programming finished !"},
    {"Main-CPU starten...", "Start Main-CPU..."},
    {"Bootloader starten ...", "Start boot loader..."},
    {"Programmierung abgebrochen !", "Programming canceled"},
    {kContactLost,
     "No answer from the programmer: the fixtures may be left in their bootloader, please repeat "
     "the programming !"},
};

constexpr CaptionRow kCaptions[] = {
    {"TFProgOverDMX", "Gerät ueber RS485 (DMX) programmieren", "Program fixture via RS485 (DMX)"},
    {"LFSTitel", "Dateiname", "File name"},
    {"CB_VProg", "Gleiche Vers.Nr. programmieren", "Programm the same Vers.Nr too"},
    {"BtnProgOvDmx", "Programmieren starten", "Start programming"},
    {"BtnCancelProgOvDmx", "Programmieren abbrechen", "Stop programming"},
    {"BtnBeenden", "Beenden", "Exit"},
    {"LVersTitel1", "Versions.Nr.", "Version no."},
    {"LVersTitel3", "Daten ", "Data "},
    {"LVersTitel2", "Prog.Buffer : ", "Prog. buffer : "},
};

void encodeByte(int32_t b, int32_t& prefix, int32_t& body) {
  b &= 0xFF;
  const bool high = b >= 128;
  prefix = high ? 255 : 254;
  body = (b ^ (high ? choices::kWordMaskHigh : choices::kWordMaskLow)) & 0x7F;
}

}  // namespace

TextTable messages() { return kMessages; }
CaptionTable captions() { return kCaptions; }
std::string LKORR(const std::string& text) { return translateOrMissing(kMessages, text); }

WordBytes encodeWord(int32_t X1, int32_t X2) {
  WordBytes w{};
  encodeByte(X1, w.prefixLow, w.bodyLow);
  encodeByte(X2, w.prefixHigh, w.bodyHigh);
  return w;
}

}  // namespace UProgOverDmx

namespace {

using namespace progrout;
using MemRout::MEMSTOPADR;

// Every 8th word of a page the PC reads the tunnel level; above this it waits ...
constexpr int32_t kHighWater = 30;
// ... for at most this many re-reads, 5 ms apart.
constexpr int32_t kMaxRereads = 30;
// Before a page is programmed the tunnel must be practically empty.
constexpr int32_t kEmpty = 3;
// The drain wait before a page ends after this long: a programmer that no longer answers, or whose
// level never falls, has lost the stream, and the page is not programmed. The tunnel empties in
// well under a second.
constexpr int64_t kDrainLimitMs = 5000;
// Level reads without an answer in a row that mean the programmer is gone: one lost answer is
// asked again, but waiting out a time-out per read would keep a run for long on a programmer
// that went away.
constexpr int32_t kGoneAfterMissing = 2;

size_t charCount(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// Characters first .. first+count-1 (0-based) of a UTF-8 text.
std::string charSlice(const std::string& s, size_t first, size_t count) {
  size_t ch = 0, begin = s.size(), end = s.size();
  for (size_t i = 0; i < s.size(); ++i) {
    if ((uint8_t(s[i]) & 0xC0) == 0x80) continue;
    if (ch == first) begin = i;
    if (ch == first + count) {
      end = i;
      break;
    }
    ++ch;
  }
  return begin < end ? s.substr(begin, end - begin) : std::string();
}

}  // namespace

std::string TFProgOverDMX::shortFileName(const std::string& name) {
  const size_t n = charCount(name);
  if (n <= 40) return name;
  return charSlice(name, 0, 10) + "..." + charSlice(name, n - 36, 36);
}

// ---- Display -----------------------------------------------------------------------------------

void TFProgOverDMX::showImageData() {
  LVersNr.caption = std::to_string(MemRout::MAINVERSNR);
  LProgDat.caption = std::to_string(int64_t(MEMSTOPADR) + 1) + " Bytes";
}

void TFProgOverDMX::FORMSHOW() {
  LSFName.caption = shortFileName(CoTypVar::AKTFILENAME);
  LSFName.tooltip = LSFName.caption == CoTypVar::AKTFILENAME ? std::string() : CoTypVar::AKTFILENAME;
  showImageData();
  LInfo.background = colours::Default;
  LInfo.caption.clear();
  ProgBar.position = 0;
  BtnCancelProgOvDmx.enabled = false;
  ui().refresh(*this);
}

void TFProgOverDMX::SETLANGUAGE(int32_t L) {
  auto set = [L](const char* control, std::string& caption) {
    if (auto c = findCaption(UProgOverDmx::captions(), control, L)) caption = *c;
  };
  set("TFProgOverDMX", Caption);
  set("LFSTitel", LFSTitel.caption);
  set("CB_VProg", CB_VProg.caption);
  set("BtnProgOvDmx", BtnProgOvDmx.caption);
  set("BtnCancelProgOvDmx", BtnCancelProgOvDmx.caption);
  set("BtnBeenden", BtnBeenden.caption);
  set("LVersTitel1", LVersTitel1.caption);
  set("LVersTitel3", LVersTitel3.caption);
  set("LVersTitel2", LVersTitel2.caption);
  ui().refresh(*this);
}

void TFProgOverDMX::showInfo(const std::string& germanText) {
  LInfo.caption = UProgOverDmx::LKORR(germanText);
}

void TFProgOverDMX::step() {
  ui().refresh(*this);
  ui().processEvents();
}

void TFProgOverDMX::bufferLevelToBar(int32_t level) {
  PB_ProgBuffer.position = std::clamp(level, PB_ProgBuffer.min, PB_ProgBuffer.max);
}

// ---- Buttons -----------------------------------------------------------------------------------

void TFProgOverDMX::BTNCANCELPROGOVDMXCLICK() { PROGESCFLG = true; }

void TFProgOverDMX::BTNBEENDENCLICK() {
  if (RUNNING) return;
  ui().hideWindow(*this);
}

void TFProgOverDMX::BTNPROGOVDMXCLICK() {
  if (RUNNING) return;
  contactLost_ = false;
  PB_ProgBuffer.position = 0;
  ProgBar.max = 100;
  ProgBar.position = 0;
  step();

  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (!TESTPROGRAMMERREADY()) {
    showInfo("Programmer nicht bereit");
    ui().refresh(*this);
    ui().messageBox(MsgKind::Error, UProgOverDmx::LKORR("Programmer nicht bereit"), Buttons::Ok);
    finishRun();
    return;
  }

  // The image is streamed from the file as it is now. A file that can no longer be read ends
  // the run here, before any fixture is touched: streaming an emptied buffer would erase the
  // fixtures and leave them without firmware.
  const std::string loadError = RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
  MemRout::GETDATAINFO();
  showImageData();
  if (!loadError.empty()) {
    LInfo.caption = loadError;
    ui().refresh(*this);
    ui().messageBox(MsgKind::Error, loadError, Buttons::Ok);
    finishRun();
    return;
  }

  RUNNING = true;
  BtnProgOvDmx.enabled = false;
  BtnCancelProgOvDmx.enabled = true;
  BtnBeenden.enabled = false;
  PROGESCFLG = false;
  ui().setBusyCursor(true);
  LInfo.background = colours::Default;
  LInfo.textColour = colours::Black;
  step();
  programFixtures();
  finishRun();
}

void TFProgOverDMX::programFixtures() {
  showInfo("Bootloader starten ...");
  step();
  STARTBLOVERDMX();
  OPENDMXTUNNEL();
  CLEARAVRPROGPOINTER();

  if (CB_VProg.checked) {
    SENDWORD(255, 255);
  } else {
    SENDWORD(MemRout::MAINVERSNR & 0xFF, (MemRout::MAINVERSNR / 256) & 0xFF);
  }
  SENDWORD(0, 0);
  SENDBYTEOVERTUNNEL(UProgOverDmx::kVersionDone);

  const int32_t PS = CoTypVar::GETPROZPAGEBYTE(CoTypVar::PROZTYP);
  eraseFixtures();

  CLEARAVRPROGPOINTER();
  showInfo("Speicher im AVR programmieren ...");
  ProgBar.position = 0;
  ProgBar.max = MEMSTOPADR + 1;
  step();
  const int64_t end = int64_t(MEMSTOPADR) + 1;
  do {
    const int32_t before = AKTADR;
    if (!SENDPAGEDATA(PS) || !PROGAPPLIKATION()) {
      contactLost_ = true;
      break;
    }
    step();
    // The catalogue gives every processor a page of at least 32 bytes; without one the pointer
    // would never move.
    if (AKTADR <= before) break;
  } while (AKTADR <= end && !PROGESCFLG);

  PB_ProgBuffer.position = 0;
  if (contactLost_) {
    showContactLost();
  } else if (PROGESCFLG) {
    ProgBar.position = 0;
    showInfo("Programmierung abgebrochen !");
  } else {
    ProgBar.position = AKTADR;
    // The fixtures write the last page meanwhile; then their new application is started. The run
    // has ended only when they have left their bootloader (finishRun), which says so.
    showInfo("Main-CPU starten...");
    step();
    ComRt::DELAYMS(2000);
    SENDBYTEOVERTUNNEL(UProgOverDmx::kStartMainCpu);
  }
  CoTypVar::SETAKTFILEINQUICKLIST();
  ui().refresh(*this);
}

void TFProgOverDMX::eraseFixtures() {
  showInfo("Speicher im AVR loeschen ...");
  step();
  SENDBYTEOVERTUNNEL(UProgOverDmx::kEraseApplication);
  // Five seconds for the fixtures to erase.
  for (int32_t i = 1; i <= 50; ++i) {
    ProgBar.position = 2 * i;
    ComRt::DELAYMS(100);
    step();
  }
}

// Step 12: every run ends here, also after a cancel, so that the fixtures leave their bootloader.
void TFProgOverDMX::finishRun() {
  // Without a programmer the stop frame goes nowhere: the fixtures stay in their bootloader.
  const bool answered = INITPROGRAMMER();
  STOPBLOVERDMX();
  if (RUNNING && !answered) contactLost_ = true;
  // The last line says how the run ended.
  if (contactLost_) {
    showContactLost();
  } else if (RUNNING) {
    showInfo(PROGESCFLG ? "Programmierung abgebrochen !" : "Programmierung beendet !");
  }
  LASTRUNOK = RUNNING && !contactLost_ && !PROGESCFLG;
  ui().setBusyCursor(false);
  RUNNING = false;
  BtnProgOvDmx.enabled = true;
  BtnCancelProgOvDmx.enabled = false;
  BtnBeenden.enabled = true;
  ComRt::CLOSECOM();
  ui().refresh(*this);
}

void TFProgOverDMX::showContactLost() {
  showInfo(UProgOverDmx::kContactLost);
  LInfo.textColour = colours::Red;
  ui().refresh(*this);
}

// ---- Routines of the run -----------------------------------------------------------------------

void TFProgOverDMX::CLEARAVRPROGPOINTER() {
  SENDBYTEOVERTUNNEL(UProgOverDmx::kClearPointer);
  AKTADR = 0;
}

void TFProgOverDMX::SENDWORD(int32_t X1, int32_t X2) {
  const auto w = UProgOverDmx::encodeWord(X1, X2);
  SEND4BYTEOVERTUNNEL(w.prefixLow, w.bodyLow, w.prefixHigh, w.bodyHigh);
}

bool TFProgOverDMX::SENDPAGEDATA(int32_t PS) {
  for (int32_t i = 1; i <= PS / 2; ++i) {
    const int32_t lo = MemRout::READBYTE(AKTADR);
    const int32_t hi = MemRout::READBYTE(AKTADR + 1);
    AKTADR += 2;
    SENDWORD(lo, hi);
    if (i % 8 != 0) continue;
    int32_t level = GETPGDMXBUFFERLEVEL();
    for (int32_t missing = 1; level < 0; ++missing) {
      if (missing >= kGoneAfterMissing) return false;
      level = GETPGDMXBUFFERLEVEL();
    }
    bufferLevelToBar(level);
    for (int32_t rereads = 0; level > kHighWater && rereads < kMaxRereads; ++rereads) {
      level = GETPGDMXBUFFERLEVEL();
      bufferLevelToBar(level);
      step();
      ComRt::DELAYMS(5);
    }
    ProgBar.position = AKTADR;
    step();
  }
  return true;
}

bool TFProgOverDMX::PROGAPPLIKATION() {
  const int64_t start = clock().nowMs();
  // A level read that got no answer tells nothing: the tunnel is asked again.
  auto drained = [](int32_t level) { return level >= 0 && level < kEmpty; };
  int32_t level;
  int32_t missing = 0;
  do {
    level = GETPGDMXBUFFERLEVEL();
    missing = level < 0 ? missing + 1 : 0;
    bufferLevelToBar(level);
    step();
  } while (!drained(level) && !PROGESCFLG && missing < kGoneAfterMissing &&
           clock().nowMs() - start < kDrainLimitMs);
  if (!drained(level) && !PROGESCFLG) return false;
  ComRt::DELAYMS(50);
  SENDBYTEOVERTUNNEL(UProgOverDmx::kProgramPage);
  ComRt::DELAYMS(50);
  return true;
}

}  // namespace vardo
