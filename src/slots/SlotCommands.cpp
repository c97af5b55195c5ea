// SPDX-License-Identifier: GPL-3.0-or-later
#include "slots/SlotCommands.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "slots/SlotImage.h"

namespace vardo {
namespace {

using namespace progrout;

std::string tr(const SlotMenuFrame& frame, const std::string& text) {
  return frame.lkorr ? frame.lkorr(text) : text;
}

void call(const std::function<void()>& f) {
  if (f) f();
}

void setStatus(const SlotMenuFrame& frame, const std::string& text) {
  if (frame.setStatus) frame.setStatus(text);
}

std::string status(const SlotMenuFrame& frame) { return frame.status ? frame.status() : std::string(); }

void errorBox(const SlotMenuFrame& frame, const std::string& text) {
  ui().messageBox(MsgKind::Error, tr(frame, text), Buttons::Ok);
}

void openLink() { ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD); }

// The size limit of the programmer's storage for the image now in the buffer; true (after its
// message) when it refuses the image.
bool refusedBySizeLimit(const SlotMenuFrame& frame) {
  const std::string text = FlSave::storageLimitText(FLASHCODE, PGFILEANZ, MemRout::MEMSTOPADR);
  if (text.empty()) return false;
  errorBox(frame, text);
  return true;
}

// After a successful store: the new directory, then a fresh connection check that tells whether
// the programmer came back from its flash check.
void afterSuccessfulStore(const SlotMenuFrame& frame) {
  if (frame.loadFileList) frame.loadFileList();
  ComRt::CLOSECOM();
  ComRt::DELAYMS(1000);
  ui().setBusyCursor(true);
  ui().processEvents();
  openLink();
  setStatus(frame, TESTPROGRAMMERREADY() ? tr(frame, "Daten erfolgreich in Programmer uebertragen") : "???");
  ui().setBusyCursor(false);
}

// Steps 2 .. 5 of the store, with the link open; the caller closes it.
void storeWithLinkOpen(TFFlashSave& dialog, const SlotMenuFrame& frame, int32_t slot) {
  if (!TESTPROGRAMMERREADY()) {
    errorBox(frame, "Keine Verbindung zum Programmer --> COM-Port pruefen");
    return;
  }
  // The slot always receives the file as it is on disk now.
  const std::string loadError = RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
  call(frame.refreshInfo);
  if (!loadError.empty()) {
    setStatus(frame, loadError);
    ui().messageBox(MsgKind::Plain, loadError, Buttons::Ok);
    return;
  }
  // The slot count and the flash code choose the sectors that are erased: a default put in for
  // an answer that did not come must not choose them.
  if (PROGRTYP == VARDO && !CONFIRMVERSIONS()) {
    setStatus(frame, tr(frame, "Fehler bei Datenuebertragung"));
    ui().messageBox(MsgKind::Error, status(frame), Buttons::Ok);
    return;
  }
  // The file may have grown since the buffer was checked, and the connection check has just
  // reported the programmer's storage afresh.
  if (refusedBySizeLimit(frame)) return;
  if (PROGRTYP != VEV8ERORE && PROGRTYP != VARDO) {
    errorBox(frame, "Falscher Programmer !!!");
    setStatus(frame, tr(frame, "Falscher Programmer !!!"));
    return;
  }
  dialog.SETLANGUAGE(CoVarStd::LANGUAGE);
  if (dialog.SENDDATAINFLASH(slot)) {
    afterSuccessfulStore(frame);
  } else {
    setStatus(frame, tr(frame, "Fehler bei Datenuebertragung"));
    ui().messageBox(MsgKind::Error, status(frame), Buttons::Ok);
  }
  dialog.SETLANGUAGE(CoVarStd::LANGUAGE);
}

void switchSlotCount(TFFlashSave& dialog, const SlotMenuFrame& frame, int32_t count) {
  const Button answer =
      ui().question(MsgKind::Information, tr(frame, "Sind Sie sicher ?   Der Speicher wird geloescht !!!"),
                    Buttons::YesNo, Button::No);
  if (answer != Button::Yes) return;
  openLink();
  TESTPROGRAMMERREADY();
  dialog.SETLANGUAGE(CoVarStd::LANGUAGE);
  // Sent also when the erase was refused (another programmer type) or cancelled; not when the
  // programmer's own answers did not come whole, since then the link is in doubt.
  if (!dialog.ERASEDATAINFLASH() && PROGRTYP == VARDO) {
    ComRt::CLOSECOM();
    call(frame.refreshInfo);
    return;
  }
  SENDPRFILEANZ(count);
  ComRt::CLOSECOM();
  // The programmer reports its new slot count at the next connection check; the link is opened
  // for it, since over a COM port a closed link would report nothing (and 16 slots).
  openLink();
  TESTPROGRAMMERREADY();
  ComRt::CLOSECOM();
  call(frame.fileNameVisible);
  call(frame.connectionCheck);
  call(frame.refreshInfo);
}

}  // namespace

void DATENINFLASHSENDEN(TFFlashSave& dialog, const SlotMenuFrame& frame, int32_t slot) {
  if (refusedBySizeLimit(frame)) return;
  setStatus(frame, "");
  openLink();
  storeWithLinkOpen(dialog, frame, slot);
  ComRt::CLOSECOM();
  call(frame.refreshInfo);
}

void MI_DELPROGFLASHCLICK(TFFlashSave& dialog, const SlotMenuFrame& frame) {
  setStatus(frame, "");
  openLink();
  if (!TESTPROGRAMMERREADY()) {
    errorBox(frame, "Keine Verbindung zum Programmer --> COM-Port pruefen");
  } else if (ui().question(MsgKind::Information, tr(frame, "Sind Sie sicher ?"), Buttons::YesNo,
                           Button::No) == Button::Yes) {
    dialog.SETLANGUAGE(CoVarStd::LANGUAGE);
    if (!dialog.ERASEDATAINFLASH()) {
      setStatus(frame, tr(frame, "Fehler bei Datenuebertragung"));
      call(frame.refreshInfo);
      ComRt::CLOSECOM();
      return;
    }
    ui().setBusyCursor(true);
    ui().processEvents();
    ComRt::CLOSECOM();
    ComRt::DELAYMS(1000);
    openLink();
    setStatus(frame, TESTPROGRAMMERREADY() ? tr(frame, "Bereit") : "???");
    ui().setBusyCursor(false);
  }
  call(frame.refreshInfo);
  ComRt::CLOSECOM();
}

void MI_PGFILEANZ4CLICK(TFFlashSave& dialog, const SlotMenuFrame& frame) { switchSlotCount(dialog, frame, 4); }

void MI_PGFILEANZ16CLICK(TFFlashSave& dialog, const SlotMenuFrame& frame) { switchSlotCount(dialog, frame, 16); }

std::vector<std::pair<std::string, std::function<void()>>> slotMenuHandlers(TFFlashSave& dialog,
                                                                            const SlotMenuFrame& frame) {
  std::vector<std::pair<std::string, std::function<void()>>> handlers;
  for (int32_t n = 1; n <= 16; ++n) {
    handlers.emplace_back("AVRDatenfrTaste" + std::to_string(n) + "bertragen",
                          [&dialog, &frame, n] { DATENINFLASHSENDEN(dialog, frame, n); });
  }
  handlers.emplace_back("MI_DelProgFlash", [&dialog, &frame] { MI_DELPROGFLASHCLICK(dialog, frame); });
  handlers.emplace_back("MI_PgFileAnz4", [&dialog, &frame] { MI_PGFILEANZ4CLICK(dialog, frame); });
  handlers.emplace_back("MI_PgFileAnz16", [&dialog, &frame] { MI_PGFILEANZ16CLICK(dialog, frame); });
  return handlers;
}

}  // namespace vardo
