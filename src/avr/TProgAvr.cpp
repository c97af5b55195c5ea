// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TProgAvr.h"

#include "avr/ChipWalk.h"
#include "avr/PagePlan.h"
#include "avr/ProgChecksFile.h"
#include "avr/ProgTexts.h"
#include "avr/TFSetBlSerNr.h"
#include "avr/TextCut.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/SerialNumbers.h"
#include "ui/Clock.h"

#include <algorithm>

namespace vardo {

using namespace CoTypVar;
using MemRout::MEMSTOPADR;

TProgAvr::TProgAvr(TFSetBlSerNr& serNrDialog) : serNrDialog_(serNrDialog) {}

// ---- Display -----------------------------------------------------------------------------------

void TProgAvr::FORMSHOW() {
  ChVerifyAll.checked = avr::readCheckAllPages();
  SHOWAVRDATA();
}

void TProgAvr::FORMACTIVATE() {
  const bool hasArea = TSTBLSERPATCHPOS() > 0;
  BtnSetSerNr.visible = hasArea;
  LSerienNr.visible = hasArea;
  LSerienNrDP.visible = hasArea;
  LSerNr.visible = hasArea;
  if (followLineStore) openLineStore();
  ui().refresh(*this);
}

void TProgAvr::SHOWAVRDATA() {
  const std::size_t nameChars = avr::charCount(AKTFILENAME);
  if (MemRout::bufferHoldsChipData) {
    // What a run programs without reloading: the copy read from a chip, not the file.
    LSFName.caption = Prog::chipDataText();
    LSFName.tooltip.clear();
  } else if (nameChars <= 30) {
    LSFName.caption = AKTFILENAME;
    LSFName.tooltip.clear();
  } else {
    LSFName.caption = avr::charSlice(AKTFILENAME, 0, 10) + "..." +
                      avr::charSlice(AKTFILENAME, nameChars - 26, 26);
    LSFName.tooltip = AKTFILENAME;
  }
  LProz.caption = GETPROZNAME(PROZTYP);
  if (MemRout::PROZNUMMER == PROZTYP) LProz.caption += "  (FileInfo)";
  LProzSize.caption = std::to_string(GETPROZSIZEINBYTE(PROZTYP)) + " Bytes";
  LAnzData.caption = std::to_string(static_cast<int64_t>(MEMSTOPADR) + 1) + " Bytes";
  LSDataInfo.caption = MemRout::DATAINFO;
  LSerNr.caption = MRGSERNR(BLSERNR, BLPGNR);
  showPageCount();
  LInfo.background = colours::Default;
  LInfo.textColour = colours::Black;
  LInfo.caption.clear();
  LCause.caption.clear();
  LCause.visible = false;
  ProgBar.position = 0;
  ui().refresh(*this);
}

void TProgAvr::showPageCount() {
  const bool pagewise = PROZTYP >= ATMEGABEGIN && PROZTYP <= ATINYEND;
  const bool hasData = MemRout::FIRSTDATADR != MemRout::NOADR && MemRout::FIRSTDATADR <= MEMSTOPADR;
  LabelPages.visible = LPages.visible = pagewise && hasData && GETPROZSIZEINBYTE(PROZTYP) > 0;
  if (!LPages.visible) {
    LPages.caption.clear();
    return;
  }
  const avr::PagePlan plan = avr::programPages(PROZTYP, ChErase.checked);
  LPages.caption = std::to_string(plan.pagesToSend()) + (CoVarStd::LANGUAGE == 2 ? " of " : " von ") +
                   std::to_string(plan.pages());
}

void TProgAvr::CHERASECLICK() {
  showPageCount();
  ui().refresh(*this);
}

void TProgAvr::CHVERIFYALLCLICK() { avr::writeCheckAllPages(ChVerifyAll.checked); }

void TProgAvr::SETLANGUAGE(int32_t L) {
  if (L != 1 && L != 2) return;
  const bool de = L == 1;
  Caption = de ? "AVR Programmieren" : "Programming AVR";
  LabelProz.caption = de ? "Prozessor-Typ" : "Processor-type";
  LabelProzSize.caption = de ? "Speichergröße" : "Size of memory";
  LabelAnzData.caption = de ? "Anz.Datenbytes" : "Size of data";
  LabelFName.caption = de ? "Datei-Name" : "File name";
  LabelDataInfo.caption = de ? "Daten-Info" : "Data-info";
  CBReloadFile.caption = de ? "Datei neu laden" : "Reload file";
  ChErase.caption = de ? "Proz.löschen" : "Erase proc.";
  ChVerify.caption = de ? "Daten prüfen" : "Check data";
  ChVerifyAll.caption = de ? "Alle Seiten prüfen" : "Check all pages";
  LabelPages.caption = de ? "Seiten zu senden" : "Pages to send";
  showPageCount();
  ChSetLock.caption = de ? "Proz.schützen" : "Set lock bit";
  ChReset.caption = de ? "Reset freigeben" : "Reset release";
  BtnProgAvr.caption = de ? "Programmieren starten" : "Start programming";
  BtnProgCancel.caption = de ? "Prog. abbrechen" : "Cancel progr.";
  BtnRes.caption = de ? "Reset-Puls" : "Reset-puls";
  BtnResetOn.caption = de ? "AVR stoppen" : "AVR deactivate";
  BtnBeenden.caption = de ? "Beenden" : "Exit";
  LSerienNr.caption = de ? "Serien-Nr." : "Serial no.";
  BtnSetSerNr.caption = de ? "Ser.Nr. einstellen" : "Set serial no.";
  ui().refresh(*this);
}

// ---- Helpers of the run ------------------------------------------------------------------------

void TProgAvr::step() {
  ui().refresh(*this);
  ui().processEvents();
}

void TProgAvr::loopStep() { ui().progress(*this); }

void TProgAvr::showStep(const std::string& germanText) {
  LInfo.caption = Prog::LKORR(germanText);
  step();
}

void TProgAvr::showError(const std::string& text) {
  LInfo.caption = text;
  LInfo.background = colours::Red;
  ui().refresh(*this);
}

void TProgAvr::showNoConnection(const std::string& germanText) {
  ui().setBusyCursor(false);
  showError(Prog::LKORR(germanText));
  ui().messageBox(MsgKind::Error, LInfo.caption, Buttons::Ok);
}

void TProgAvr::setRunning(bool running) {
  RUNNING = running;
  BtnProgAvr.enabled = !running;
  // A reset pulse or the serial-number dialog in the middle of a run would interleave its link
  // commands with the run's; closing the dialog would leave the run without a window.
  BtnRes.enabled = !running;
  BtnResetOn.enabled = !running;
  BtnSetSerNr.enabled = !running;
  BtnBeenden.enabled = !running;
  ui().refresh(*this);
}

std::string TProgAvr::refusalReason() const {
  const int32_t chipBytes = GETPROZSIZEINBYTE(PROZTYP);
  if (chipBytes <= 0) return Prog::unknownProcessorText(PROZTYP);
  if (MEMSTOPADR > chipBytes - 1) {
    return Prog::imageTooLargeText(MEMSTOPADR + 1, chipBytes, GETPROZNAME(PROZTYP));
  }
  if (MemRout::FIRSTDATADR == MemRout::NOADR || MemRout::FIRSTDATADR > MEMSTOPADR) {
    return Prog::onlyErasedBytesText();
  }
  return {};
}

bool TProgAvr::reloadWanted() {
  if (!(CBReloadFile.checked && AKTFILENAME > " ")) return false;
  if (!MemRout::bufferHoldsChipData) return true;
  // The buffer holds a copy read from a chip (cloning): the file replaces it only when the user
  // says so.
  return ui().question(MsgKind::Confirmation, Prog::reloadOverChipDataQuestion(AKTFILENAME),
                       Buttons::YesNo, Button::No) == Button::Yes;
}

bool TProgAvr::reloadImage(bool reload) {
  if (!reload) return true;
  showStep("Datei wird neu geladen ....");
  clock().sleepMs(100);
  const std::string result = RWFiles::LOADFILE(AKTFILENAME, FILEFORMAT);
  if (!result.empty()) {
    showError(result);
    return false;
  }
  if (MemRout::PROZNUMMER > 0) {
    PROZTYP = MemRout::PROZNUMMER;
    FUSELOW = MemRout::PROZFUSEL;
    FUSEHIGH = MemRout::PROZFUSEH;
    FUSEEXT = MemRout::PROZFUSEE;
  }
  SHOWAVRDATA();
  step();
  clock().sleepMs(100);
  return true;
}

// ---- The programming run -----------------------------------------------------------------------

bool TProgAvr::reserveSerialNumber() {
  const std::string refusal = CoTypVar::reserveSerialNumber();
  if (!refusal.empty()) {
    ui().setBusyCursor(false);
    showError(refusal);
    ui().messageBox(MsgKind::Error, refusal, Buttons::Ok);
    return false;
  }
  // The number the chip gets, as it stands reserved: another station sharing the folder may
  // have taken the ones before it.
  LSerNr.caption = MRGSERNR(BLSERNR, BLPGNR);
  ui().refresh(*this);
  return true;
}

void TProgAvr::showNextSerialNumber() {
  CoTypVar::followFileSerialNumber();
  int32_t next = BLSERNR;
  // A line's database holds the numbers: its pool's next one is the one a board gets.
  if (store_ && line_ && !line_->conninfo.empty()) {
    if (const auto n = store_->pool().next) next = *n;
  }
  LSerNr.caption = MRGSERNR(next, BLPGNR);
}

void TProgAvr::BTNPROGAVRCLICK() {
  if (RUNNING) return;
  LASTRUNOK = false;
  LASTSERIAL.clear();
  CHIPCHANGED = false;
  LOSTADR = LOSTVALUE = -1;
  REACHEDADR = -1;
  FIRSTDIFF = {};
  DIFFCOUNT = {};
  cancelAdr_ = -1;
  cancelWhileChecking_ = false;
  verifyNotStarted_ = false;
  // Each run starts with a clean info line and bar: what they show at the end is this run's own.
  LInfo.caption.clear();
  LInfo.background = colours::Default;
  LInfo.textColour = colours::Black;
  LCause.caption.clear();
  LCause.visible = false;
  ProgBar.position = 0;
  const bool reload = reloadWanted();
  // Before any command reaches the programmer: the board is begun in the line's store, and an
  // image with a serial-number area has its number reserved, or the run does not start.
  if (store_ && !beginLineBoard()) return;
  if (TSTBLSERPATCHPOS() > 0 && !reserveSerialNumber()) {
    if (store_) finishLineBoard();
    return;
  }
  ComRt::OPENCOM(AKTPORT, BAUD);
  setRunning(true);
  ui().setBusyCursor(true);
  PROGESC = false;
  step();

  const bool answered = progrout::TESTPROGRAMMERREADY();
  if (programmerAnswered) programmerAnswered(answered);
  if (!answered) {
    showNoConnection("Keine Verbindung zum Programmer");
  } else if (!progrout::INITPROGMODE()) {
    showNoConnection("Keine Verbindung um AVR-Prozessor");
  } else {
    SETAKTFILEINQUICKLIST();
    if (reloadImage(reload)) {
      const std::string refusal = refusalReason();
      if (refusal.empty()) {
        LASTRUNOK = programAndCheck();
      } else {
        // Checked before anything is erased: programming would stop at the chip's end and the
        // verify would compare only that far, so the run would report a partial image as good.
        showError(refusal);
      }
    }
  }

  // A chip that was not programmed leaves its serial number for the next one.
  if (!LASTRUNOK) {
    if (CHIPCHANGED && CoTypVar::reservedSerialNumber() && keepSerialAfterFailure && keepSerialAfterFailure()) {
      CoTypVar::serialNumberUsed();
    } else {
      CoTypVar::returnSerialNumber();
    }
  }
  if (store_) finishLineBoard();
  if (LSerNr.visible) showNextSerialNumber();
  ui().setBusyCursor(false);
  setRunning(false);
  ComRt::CLOSECOM();
  ui().refresh(*this);
}

bool TProgAvr::programAndCheck() {
  unconfirmedStep_.clear();
  const int32_t snpp = TSTBLSERPATCHPOS();
  if (snpp <= 0) {
    // The reloaded image has no serial-number area after all.
    CoTypVar::returnSerialNumber();
  } else {
    if (!CoTypVar::reservedSerialNumber() && !reserveSerialNumber()) return false;
    PATCHSERNR(snpp);
    LASTSERIAL = MRGSERNR(BLSERNR, BLPGNR).substr(0, 8);
    // An area at the very end of the image can widen it past the chip.
    const std::string refusal = refusalReason();
    if (!refusal.empty()) {
      showError(refusal);
      return false;
    }
  }

  CHIPCHANGED = true;
  if (ChErase.checked) {
    showStep("Prozessor löschen !!!");
    clock().sleepMs(100);
    progrout::ERASEAVR();
  }

  bool ok;
  if (PROZTYP >= ATMEGABEGIN && PROZTYP <= ATMEGAEND) {
    ok = PROGATMEGA();
  } else if (PROZTYP >= TINY2313 && PROZTYP <= ATINYEND) {
    ok = PROGTINY();
  } else {
    ok = PROGAT90SXXXX();
  }

  if (ChVerify.checked && ok) ok = verifyChip();
  // A cancelled or failed run leaves the bar where it stopped.
  if (ok) ProgBar.position = MEMSTOPADR;

  if (ChSetLock.checked && ok) {
    showStep("Lock - Bits gesetzt !!!");
    // Without an answer the lock command may never have reached the chip: an unlocked chip
    // must not leave the line as programmed.
    if (!progrout::PROGAVRLOCK(252)) {
      ok = false;
      unconfirmedStep_ = "Lock - Bits nicht bestätigt !!!";
    }
    clock().sleepMs(100);
  }
  if (ChReset.checked && ok) {
    showStep("Reset freigeben !!!");
    progrout::RELEASERESET();
    clock().sleepMs(100);
  }
  finishRun(ok, snpp);
  return ok;
}

void TProgAvr::finishRun(bool ok, int32_t snpp) {
  if (ok) {
    // The journal names a serial number only for a chip that got one.
    APPENDHISTORYFILE(snpp > 0 ? std::optional<int32_t>(BLSERNR) : std::nullopt);
    if (snpp > 0) {
      LInfo.caption = Prog::LKORR("Programmieren ohne Fehler beendet !!!") + "SerNr : " +
                      MRGSERNR(BLSERNR, BLPGNR);
      CoTypVar::serialNumberUsed();
    } else {
      LInfo.caption = Prog::LKORR("Programmieren ohne Fehler beendet !!!");
    }
    step();
  } else {
    LInfo.textColour = colours::Red;
    LInfo.caption = Prog::LKORR("Fehler beim Programmieren / Progr. abgebrochen !!!");
    if (!unconfirmedStep_.empty()) LInfo.caption.append(" ").append(Prog::LKORR(unconfirmedStep_));
    explainFailure();
    ui().refresh(*this);
  }
}

void TProgAvr::explainFailure() {
  const int32_t language = CoVarStd::LANGUAGE;
  std::string cause;
  if (PROGESC) {
    cause = avr::cancelledText(cancelWhileChecking_, cancelAdr_, language);
  } else if (LOSTADR >= 0) {
    const bool pagewise = PROZTYP >= ATMEGABEGIN && PROZTYP <= ATINYEND;
    cause = pagewise || LOSTVALUE < 0 ? avr::lostText(pagewise, LOSTADR, language)
                                      : avr::readBackText(LOSTADR, LOSTVALUE, MemRout::READBYTE(LOSTADR), language);
  } else if (FIRSTDIFF.adr >= 0 && FIRSTDIFF.read < 0) {
    cause = avr::lostText(false, FIRSTDIFF.adr, language);
  } else if (FIRSTDIFF.adr >= 0) {
    // The chip is read once more from the first difference on to say how much differs; a cancel
    // ends the count (then a lower bound).
    const int32_t stop = std::min<int32_t>(MEMSTOPADR, GETPROZSIZEINBYTE(PROZTYP) - 1);
    BtnProgCancel.visible = true;
    DIFFCOUNT = avr::countDifferences(FIRSTDIFF.adr, stop, [this] {
      loopStep();
      return !PROGESC;
    });
    BtnProgCancel.visible = false;
    cause = avr::differenceText(FIRSTDIFF, DIFFCOUNT, language);
  } else if (verifyNotStarted_) {
    cause = Prog::LKORR("Keine Verbindung um AVR-Prozessor");
  }
  LCause.caption = cause;
  LCause.visible = !cause.empty();
}

bool TProgAvr::verifyChip() {
  ProgBar.position = 0;
  if (!progrout::INITPROGMODE()) {
    verifyNotStarted_ = true;
    LInfo.textColour = colours::Red;
    showStep("Fehler beim Prüfen !!!");
    clock().sleepMs(100);
    return false;
  }
  showStep("Daten prüfen ....");
  clock().sleepMs(100);
  bool ok = true;
  int32_t stop = GETPROZSIZEINBYTE(PROZTYP) - 1;
  if (MEMSTOPADR < stop) stop = MEMSTOPADR;
  ProgBar.min = 0;
  ProgBar.max = stop;
  // The pages the programming left out (only 0xFF, on an erased chip) are read only when all
  // pages are checked; there the buffer holds 0xFF, so the chip must too.
  const bool pagewise = PROZTYP >= ATMEGABEGIN && PROZTYP <= ATINYEND;
  const avr::PagePlan plan = avr::programPages(PROZTYP, ChErase.checked);
  // After a second attempt every page is read: a load of the lost attempt may have gone to any
  // address, also into a page that was not to be sent.
  const bool skipErased = pagewise && ChErase.checked && !ChVerifyAll.checked && !secondAttempt_;
  int32_t adr = 0;
  std::array<int32_t, 16> values{};
  const auto equal = [](int32_t a, int32_t value) { return value == MemRout::READBYTE(a); };
  // The verify can be cancelled as the programming can, at the next block.
  BtnProgCancel.visible = true;
  step();
  while (adr <= stop && ok) {
    if (skipErased && !plan.sends(adr)) {
      adr = plan.nextSent(adr);
      continue;
    }
    ProgBar.position = adr;
    loopStep();
    if (PROGESC) {
      ok = false;
      cancelAdr_ = adr;
      cancelWhileChecking_ = true;
    }
    if (!ok) break;
    const bool blockRead = progrout::PGVERS > 43;
    const int32_t got = avr::readChipStep(adr, values, equal);
    if (got == 0) ok = false;
    for (int32_t i = 0; i < got; ++i) {
      if (equal(adr + i, values[size_t(i)])) continue;
      if (ok) FIRSTDIFF = {adr + i, MemRout::READBYTE(adr + i), values[size_t(i)]};
      ok = false;
    }
    if (got == 0 && FIRSTDIFF.adr < 0) FIRSTDIFF = {adr, MemRout::READBYTE(adr), -1};
    adr += blockRead ? 16 : 1;
  }
  BtnProgCancel.visible = false;
  step();
  return ok;
}

// ---- Family algorithms -------------------------------------------------------------------------

bool TProgAvr::PROGATMEGA() { return programPagewise(); }

bool TProgAvr::PROGTINY() { return programPagewise(); }

bool TProgAvr::programPagewise() {
  showStep("Programmieren läuft ....");
  BtnProgCancel.visible = true;
  step();
  const int32_t pageMask = GETPROZPAGEBYTE(PROZTYP) - 1;
  // Chosen on the buffer as it is programmed: the serial number and the information block are
  // in it already.
  const avr::PagePlan plan = avr::programPages(PROZTYP, ChErase.checked);
  const int32_t start = plan.start, stop = plan.stop;
  secondAttempt_ = false;
  ProgBar.min = 0;
  ProgBar.max = stop;

  bool ok = false;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (attempt == 2) {
      ComRt::CLOSECOM();
      ComRt::OPENCOM(AKTPORT, BAUD);
      secondAttempt_ = true;
    }
    ok = progrout::INITPROGMODE();
    int32_t adr = start;
    if (!ok && LOSTADR < 0) LOSTADR = adr & ~pageMask;
    bool written = true;
    while (adr <= stop && ok) {
      // A page of 0xFF only on an erased chip is left as the erase left it. Pages are skipped
      // whole, so nothing is half loaded here.
      if (const int32_t next = plan.nextSent(adr); next != adr) {
        adr = next;
        continue;
      }
      ProgBar.position = adr;
      loopStep();
      if (PROGESC) {
        ok = false;
        cancelAdr_ = adr;
      }
      if (!ok) break;
      TDATARY da{};
      for (int32_t i = 0; i < 8; ++i) da[i] = MemRout::READBYTE(adr + i);
      ok = progrout::MOVEAVRPAGE(adr, da);
      if (!ok && LOSTADR < 0) LOSTADR = adr & ~pageMask;
      adr += 8;
      written = false;
      if ((adr & pageMask) == 0 && ok) {
        progrout::PROGAVRPAGE();
        REACHEDADR = std::max(REACHEDADR, std::min(adr - 1, stop));
        written = true;
      }
    }
    if (!written && ok) {
      progrout::PROGAVRPAGE();
      REACHEDADR = std::max(REACHEDADR, std::min(adr - 1, stop));
    }
    if (ok) LOSTADR = -1;  // the second attempt went through
    if (ok || PROGESC) break;
  }
  // Written whatever the outcome; a fuse command without an answer fails a run that was good.
  if (!progrout::PROGFUSEBITS(FUSEEXT, FUSEHIGH, FUSELOW) && ok) {
    ok = false;
    unconfirmedStep_ = "Fuse - Bits nicht bestätigt !!!";
  }
  if (ok) ProgBar.position = stop;
  BtnProgCancel.visible = false;
  step();
  return ok;
}

namespace {
// The shortest run of 0xFF bytes that byte-wise programming leaves out after an erase.
constexpr int32_t kByteSkipMin = 3;

// How many bytes from `adr` on (at most up to `stop`) hold 0xFF.
int32_t erasedRun(int32_t adr, int32_t stop) {
  int32_t n = 0;
  while (adr + n <= stop && MemRout::READBYTE(adr + n) == 0xFF) ++n;
  return n;
}
}  // namespace

bool TProgAvr::PROGAT90SXXXX() {
  showStep("Programmieren läuft ....");
  BtnProgCancel.visible = true;
  step();
  int32_t stop = GETPROZSIZEINBYTE(PROZTYP) - 1;
  if (MEMSTOPADR < stop) stop = MEMSTOPADR;
  ProgBar.min = 0;
  ProgBar.max = stop;

  // Byte-wise programming starts at address 0, where the verify starts, so that every byte the
  // verify compares was also written.
  int32_t adr = 0;
  bool ok = false;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (attempt == 2) {
      ComRt::CLOSECOM();
      ComRt::OPENCOM(AKTPORT, BAUD);
    }
    ok = progrout::INITPROGMODE();
    if (!ok && LOSTADR < 0) LOSTADR = adr;
    while (adr <= stop && ok) {
      if (adr % 4 == 0) {
        ProgBar.position = adr;
        loopStep();
        if (PROGESC) {
          ok = false;
          cancelAdr_ = adr;
        }
      }
      if (!ok) break;
      const int32_t d = MemRout::READBYTE(adr);
      // After the erase a run of 0xFF is left as it is: it costs one new address (six bytes)
      // instead of three bytes a cell. Shorter runs are written, which is cheaper.
      if (ChErase.checked && d == 0xFF) {
        const int32_t run = erasedRun(adr, stop);
        if (run >= kByteSkipMin || adr + run > stop) {
          adr += run;
          continue;
        }
      }
      // The address advances only past a byte that read back right, so the second attempt
      // writes the failed byte again instead of skipping it.
      if (const int32_t back = progrout::PROGAVRBYTE(adr, d); back != d) {
        ok = false;
        if (LOSTADR < 0) {
          LOSTADR = adr;  // where the first attempt lost it
          LOSTVALUE = back;
        }
      } else {
        REACHEDADR = std::max(REACHEDADR, adr);
        adr += 1;
      }
    }
    if (ok) LOSTADR = -1;  // the second attempt went through
    if (ok || PROGESC) break;
  }
  if (ok) ProgBar.position = stop;
  BtnProgCancel.visible = false;
  step();
  return ok;
}

// ---- Buttons -----------------------------------------------------------------------------------

void TProgAvr::resetButton(bool pulse) {
  if (RUNNING) return;
  ComRt::OPENCOM(AKTPORT, BAUD);
  if (progrout::INITPROGMODE()) {
    ui().setBusyCursor(true);
    clock().sleepMs(100);
    if (pulse) {
      progrout::RELEASERESET();
      LInfo.caption = Prog::LKORR("AVR --> Reset Puls !!!");
    } else {
      progrout::STOPAVR();
      LInfo.caption = Prog::LKORR("AVR --> gestoppt !!!");
    }
    ui().setBusyCursor(false);
    ui().refresh(*this);
  }
  ComRt::CLOSECOM();
}

void TProgAvr::BTNRESCLICK() { resetButton(true); }

void TProgAvr::BTNRESETONCLICK() { resetButton(false); }

void TProgAvr::BTNPROGCANCELCLICK() { PROGESC = true; }

void TProgAvr::BTNSETSERNRCLICK() {
  if (RUNNING) return;
  serNrDialog_.SETLANGUAGE(CoVarStd::LANGUAGE);
  serNrDialog_.FORMACTIVATE();
  ui().showWindow(serNrDialog_, true);
  // The row shows at once the number the next chip gets.
  LSerNr.caption = MRGSERNR(BLSERNR, BLPGNR);
  FORMACTIVATE();
}

void TProgAvr::BTNBEENDENCLICK() {
  if (RUNNING) return;
  ui().hideWindow(*this);
}

}  // namespace vardo
