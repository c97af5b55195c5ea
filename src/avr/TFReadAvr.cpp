#include "avr/TFReadAvr.h"

#include "avr/ChipWalk.h"
#include "avr/ProgTexts.h"
#include "buffer/MemRout.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

namespace vardo {
namespace {

bool english() { return CoVarStd::LANGUAGE == CoVarStd::ENGLISH; }

// Byte reads in a row without an answer after which the programmer counts as gone: without this
// limit a silent programmer would keep a 128 KiB read-back busy for hours (500 ms per byte).
constexpr int kMaxMissesInARow = 8;

}  // namespace

void TFReadAvr::STARTVERIFYCLICK() {
  LASTRUNOK = false;
  LInfo.background = colours::Default;
  LInfo.caption = "Einlesen läuft ....";
  ui().refresh(*this);
  ui().processEvents();

  const int32_t chipBytes = CoTypVar::GETPROZSIZEINBYTE(CoTypVar::PROZTYP);
  if (chipBytes <= 0) {
    // Nothing to read: the buffer keeps what it holds.
    LInfo.caption = Prog::unknownProcessorText(CoTypVar::PROZTYP);
    LInfo.background = colours::Red;
    ui().refresh(*this);
    return;
  }

  // A target that does not enter programming mode would only give time-outs; the buffer then
  // keeps the image it holds.
  const bool inProgMode = progrout::INITPROGMODE();
  int32_t missed = 0;
  int32_t missesInARow = 0;
  bool ok = inProgMode;
  if (inProgMode) {
    MemRout::CLEARMEM();
    ok = avr::walkChip(*this, VerifyBar, chipBytes - 1, [&](int32_t adr, int32_t value) {
      if (value < 0) {
        ++missed;
        return ++missesInARow < kMaxMissesInARow;
      }
      missesInARow = 0;
      MemRout::WRITEBYTE(adr, value);
      return true;
    });
  }
  // A byte that never came leaves a hole in the copy: the buffer is not the chip's content.
  LASTRUNOK = ok && missed == 0;
  if (LASTRUNOK) {
    LInfo.caption = english() ? "All Data and buffer moved !!!" : "Daten in Puffer uebertragen !!!";
  } else {
    LInfo.caption = english() ? "Error during read data" : "Fehler beim Einlesen der Daten";
  }
  ui().refresh(*this);
}

void TFReadAvr::BTNOKCLICK() { ui().hideWindow(*this); }

}  // namespace vardo
