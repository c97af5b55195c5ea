// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/TFVardo2Update.h"

#include "buffer/MemRout.h"
#include "common/Choices.h"
#include "link/ComRt.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vardo {

namespace UVardo2Update {

// Writes the image held in MemRout to the programmer as one-byte commands with one-byte answers,
// with the data words sent in between. PROGAVROVERBL reopens the link and runs PROGVARDO2, which
// checks presence and page size, erases, then alternates SENDPAGEDATA and PROGAPPLIKATION until
// AKTADR has passed MEMSTOPADR. AKTADR is shared state: SENDPAGEDATA advances it, and
// CLEARAVRPROGPOINTER sets it to 0 along with the clear command to the bootloader, so that call
// must come before the first page. STARTAPP is not part of this run; the caller makes it
// afterwards, whatever the result.
int32_t AKTADR = 0;

namespace {

using namespace ComRt;

struct StepTexts {
  const char* german;
  const char* english;
};

// Indexed by the numeric value of Step, so the rows must stay in the order of that enum.
constexpr std::array<StepTexts, 6> kSteps{{
    {"Verbindung mit VARDO aufbauen", "Connect Vardo"},
    {"Verbindung hergestellt !", "Vardo connected !"},
    {"Speicher im VARDO2 loeschen ...", "Erase Vardo ..."},
    {"Speicher ist geloescht !", "Memory is erased !"},
    {"Speicher im VARDO2 programmieren ...", "Program Vardo ..."},
    {"Speicher ist programmiert !", "Programing finished !"},
}};

// Row 0 belongs to result 1: success has no text, hence the "result - 1" in resultText.
constexpr std::array<StepTexts, 3> kResults{{
    {"Serieller Port nicht initialisierbar oder VARDO nicht eingeschaltet", "no contact to Vardo. Turn on Vardo"},
    {"Fehler bei Speicher löschen", "Error during erase memory"},
    {"Fehler bei der Programmierung des VARDO", "Error during programming Vardo"},
}};

// Upper case and exactly 8 characters each, because isFirmwareFileName compares the upper-cased
// first 8 characters for equality.
constexpr std::array<const char*, 5> kFirmwarePrefixes{"VARDO2_V", "VARDO3_V", "VARDO2_S", "VARDO3_S", "QMX4_SV0"};

std::string byLanguage(const StepTexts& t) {
  return CoVarStd::LANGUAGE == CoVarStd::ENGLISH ? t.english : t.german;
}

// The prefix carries bit 7 of the data byte, since the body that follows has only 7 bits.
int32_t wordPrefix(int32_t b) { return b >= 128 ? 255 : 254; }
int32_t wordBody(int32_t b) {
  // The result stays within 0 .. 127, so a body can never look like a prefix or a command (241 and
  // up).
  return (b ^ (b >= 128 ? choices::kWordMaskHigh : choices::kWordMaskLow)) & 0x7F;
}

}  // namespace

std::string stepText(Step step) { return byLanguage(kSteps[size_t(step)]); }

std::string resultText(int32_t result) {
  if (result < kNoContact || result > kProgramFailed) return {};
  return byLanguage(kResults[size_t(result - 1)]);
}

bool isFirmwareFileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() < 8) return false;
  std::string head = name.substr(0, 8);
  // toupper is undefined for negative values, which a plain char above 127 can be.
  for (char& c : head) c = char(std::toupper(static_cast<unsigned char>(c)));
  return std::find(kFirmwarePrefixes.begin(), kFirmwarePrefixes.end(), head) != kFirmwarePrefixes.end();
}

int32_t GETPAGESIZE() {
  OUTCOM(kPageSize);
  const int32_t n = INCOM();
  // An answer of 8 means 128 words; a negative read result becomes 0, which isAvrPageSize rejects.
  return n < 0 ? 0 : n * 16;
}

bool isAvrPageSize(int32_t words) {
  for (int32_t n = 1; n <= 16; n *= 2) {
    if (words == 16 * n) return true;
  }
  return false;
}

void SENDWORD(int32_t X1, int32_t X2) {
  X1 &= 0xFF;
  X2 &= 0xFF;
  OUTCOM4BT(wordPrefix(X1), wordBody(X1), wordPrefix(X2), wordBody(X2));
}

void SENDPAGEDATA(int32_t PS) {
  // PS is the index of the last word, not a count: 127 sends 128 words and moves AKTADR on by 256.
  for (int32_t i = 0; i <= PS; ++i) {
    const int32_t lo = MemRout::READBYTE(AKTADR);
    const int32_t hi = MemRout::READBYTE(AKTADR + 1);
    AKTADR += 2;
    SENDWORD(lo, hi);
  }
}

bool PROGAPPLIKATION() {
  OUTCOM(kProgramPage);
  return INCOM() == kAck;
}

void resetState() { AKTADR = 0; }

}  // namespace UVardo2Update

using namespace UVardo2Update;
using namespace ComRt;

// Painted before the wait that follows it (erasing alone waits 3 s).
void TFVardo2Update::show(Step s) {
  L_Info.caption = stepText(s);
  step();
}

void TFVardo2Update::step() {
  ui().refresh(*this);
  ui().processEvents();
}

bool TFVardo2Update::BL_ONLINE() {
  // A byte left over from earlier traffic would otherwise be read as the answer.
  CLEARINCOM();
  OUTCOM(kOnline);
  if (INCOM() == kOnlineAnswer) return true;
  DELAYMS(500);
  CLEARINCOM();
  OUTCOM(kOnline);
  return INCOM() == kOnlineAnswer;
}

void TFVardo2Update::CLEARAVRPROGPOINTER() {
  OUTCOM(kClearPointer);
  AKTADR = 0;
  DELAYMS(50);
}

bool TFVardo2Update::ERASEAPPLIKATION() {
  auto erase = [this] {
    CLEARINCOM();
    CLEARAVRPROGPOINTER();
    OUTCOM(kErase);
    // The wait comes before the read, so a failed first try and its repeat take over 6 s together.
    DELAYMS(3000);
    return INCOM();
  };
  int32_t answer = erase();
  if (answer != kAck) answer = erase();
  CLEARINCOM();
  CLEARAVRPROGPOINTER();
  return answer == kAck;
}

int32_t TFVardo2Update::PROGVARDO2() {
  PB_ProgVisible = false;
  L_Info.caption = "  ";
  step();
  DELAYMS(100);
  show(Step::Connecting);
  DELAYMS(500);
  if (!BL_ONLINE()) return kNoContact;

  show(Step::Connected);
  DELAYMS(1000);
  PB_Prog.position = 0;
  PB_ProgVisible = false;
  CLEARINCOM();
  // The page size is asked twice and must be the same, and one an AVR can have: a size changed
  // on the link would have every page acknowledged and the firmware written in the wrong
  // places, and without one no page would advance the address. Nothing has been erased yet, so
  // the application is still intact: report the lost contact.
  const int32_t PAGESIZE = GETPAGESIZE();
  // Two missing answers are equal (0 and 0); the second test is what catches them.
  if (GETPAGESIZE() != PAGESIZE || !isAvrPageSize(PAGESIZE)) return kNoContact;
  if (cancelRequested) return kProgramFailed;

  show(Step::Erasing);
  CLEARINCOM();
  if (!ERASEAPPLIKATION()) return kEraseFailed;

  show(Step::Erased);
  DELAYMS(1000);
  CLEARAVRPROGPOINTER();
  show(Step::Programming);
  PB_Prog.min = 0;
  PB_Prog.position = 0;
  PB_Prog.max = MemRout::MEMSTOPADR;
  PB_ProgVisible = true;
  bool acknowledged = true;
  do {
    // Whole pages are sent, the last one also beyond MEMSTOPADR. With 64 words per page and
    // MEMSTOPADR 300, pages start at 0, 128 and 256; AKTADR is then 384 and the loop ends.
    SENDPAGEDATA(PAGESIZE - 1);
    DELAYMS(50);
    acknowledged = PROGAPPLIKATION();
    DELAYMS(50);
    PB_Prog.position = AKTADR;
    step();
  } while (AKTADR <= MemRout::MEMSTOPADR && acknowledged && !cancelRequested);
  if (!acknowledged || cancelRequested) return kProgramFailed;

  PB_Prog.position = PB_Prog.max - 1;
  show(Step::Done);
  return kUpdateOk;
}

bool TFVardo2Update::STARTAPP() {
  CLOSECOM();
  DELAYMS(200);
  OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  CLEARINCOM();
  DELAYMS(200);
  OUTCOM(kStartApp);
  const int32_t answer = INCOM();
  DELAYMS(5000);
  OUTCOM(192);  // the programmer's initialisation filler
  // Silence counts as started too, so the caller still has to probe for the running application.
  return answer != kRefused;
}

void TFVardo2Update::PROGAVROVERBL() {
  ui().showWindow(*this, false);
  CLOSECOM();
  OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  CLEARINCOM();
  // Kept in the window because the caller reads the outcome from PRGSTATUS after this returns.
  PRGSTATUS = PROGVARDO2();
  ui().refresh(*this);
  if (PRGSTATUS > 0) ui().messageBox(MsgKind::Plain, resultText(PRGSTATUS), Buttons::Ok);
  ui().hideWindow(*this);
}

}  // namespace vardo
