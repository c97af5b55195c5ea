#include "update/UpdateMenuCommand.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/ProgramFolder.h"

namespace vardo {

namespace {

using namespace ComRt;

struct Frame {
  const UpdateMenuFrame& f;
  std::string tr(const std::string& text) const { return f.lkorr ? f.lkorr(text) : text; }
  void status(const std::string& text) const {
    if (f.setStatus) f.setStatus(text);
  }
  // Error box and status line with the same text.
  void error(const std::string& text) const {
    ui().setBusyCursor(false);
    ui().messageBox(MsgKind::Error, text, Buttons::Ok);
    status(text);
  }
};

// Step 6 with a file picked: check its name, load it, write it.
void updateFromFile(TFVardo2Update& window, const Frame& frame, const std::string& path) {
  ui().setBusyCursor(true);
  if (!UVardo2Update::isFirmwareFileName(path)) {
    frame.error(frame.tr("Nur VARDO2 oder VARDO3 - Datei erlaubt !!!"));
  } else if (const std::string loadError = RWFiles::LOADFILE(path, RWFiles::INTSTHEX); !loadError.empty()) {
    frame.error(loadError);
  } else {
    frame.status("Update  VARDO .....");
    ui().processEvents();
    window.PROGAVROVERBL();
    frame.status(window.PRGSTATUS == UVardo2Update::kUpdateOk ? "Update OK !" : "Update  Error !!!");
  }
  // The firmware image must not stay behind as the current image: clear it and take over the
  // processor and fuses of the (now empty) information block.
  CoTypVar::AKTFILENAME.clear();
  MemRout::CLEARMEM();
  CoTypVar::PROZTYP = MemRout::PROZNUMMER;
  CoTypVar::FUSELOW = MemRout::PROZFUSEL;
  CoTypVar::FUSEHIGH = MemRout::PROZFUSEH;
  CoTypVar::FUSEEXT = MemRout::PROZFUSEE;
}

}  // namespace

void MI_VARDO2UPDATECLICK(TFVardo2Update& window, const UpdateMenuFrame& f) {
  const Frame frame{f};
  ui().processEvents();
  ui().setBusyCursor(true);
  // Finding the programmer and starting its bootloader takes seconds (over 8 s when nothing
  // answers): the status line says what is going on meanwhile.
  frame.status(UVardo2Update::stepText(UVardo2Update::Step::Connecting));
  CLOSECOM();
  OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  CLEARINCOM();
  for (int i = 0; i < 4; ++i) {
    DELAYMS(1000);
    if (progrout::TESTPROGRAMMERREADY()) break;
  }
  progrout::BOOTLOADERSTARTEN();

  if (!window.BL_ONLINE()) {
    frame.error(frame.tr("Bootloader konnte nicht gestartet werden !!!"));
    ui().messageBox(MsgKind::Information, frame.tr("ON-Taste waehrend UPDATE gedrueckt halten"), Buttons::Ok);
    CLOSECOM();
    return;
  }

  ui().setBusyCursor(false);
  ui().processEvents();
  FileDialogRequest request;
  request.initialDir = programFolder();
  request.filter = kFirmwareFilter;
  if (const auto path = ui().openFileDialog(request)) updateFromFile(window, frame, *path);

  DELAYMS(100);
  ui().setBusyCursor(true);
  ui().processEvents();
  frame.status("        ");
  ui().processEvents();

  if (window.STARTAPP()) {
    frame.status(frame.tr("VARDO neu gestartet !!!"));
  } else {
    const std::string text = frame.tr("VARDO konnte nicht gestartet werden !!!");
    frame.status(text);
    ui().setBusyCursor(false);
    ui().messageBox(MsgKind::Error, text, Buttons::Ok);
    ui().setBusyCursor(true);
  }

  progrout::TESTPROGRAMMERREADY();
  if (f.fileNameVisible) f.fileNameVisible();
  CLOSECOM();
  if (f.refreshInfo) f.refreshInfo();
  ui().setBusyCursor(false);
}

std::function<void()> updateMenuHandler(TFVardo2Update& window, const UpdateMenuFrame& frame) {
  return [&window, &frame] { MI_VARDO2UPDATECLICK(window, frame); };
}

}  // namespace vardo
