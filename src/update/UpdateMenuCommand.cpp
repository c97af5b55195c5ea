// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/UpdateMenuCommand.h"

#include "buffer/MemRout.h"
#include "formats/FileFilters.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/DialogFolder.h"

#include <optional>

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

// The firmware version the image's information block names (a version 6 or 7 block), if any.
std::optional<int32_t> versionInImage() {
  if (MemRout::DATAINFO.empty() || MemRout::SIGTYP < 6) return std::nullopt;
  return MemRout::MAINVERSNR & 0xFF;
}

std::string restartingText() {
  return CoVarStd::LANGUAGE == CoVarStd::ENGLISH ? "Restarting VARDO ..." : "VARDO wird neu gestartet ...";
}

std::string otherVersionText(int32_t reported, int32_t expected) {
  const std::string r = std::to_string(reported), e = std::to_string(expected);
  if (CoVarStd::LANGUAGE == CoVarStd::ENGLISH) {
    return "VARDO reports firmware version " + r + ", the file has version " + e + " !!!";
  }
  return "VARDO meldet Firmware-Version " + r + ", die Datei hat Version " + e + " !!!";
}

// Step 6 with a file picked: check its name, load it, write it. The version the written image
// names, when it names one.
std::optional<int32_t> updateFromFile(TFVardo2Update& window, const Frame& frame, const std::string& path) {
  std::optional<int32_t> expected;
  ui().setBusyCursor(true);
  if (!UVardo2Update::isFirmwareFileName(path)) {
    frame.error(frame.tr("Nur VARDO2 oder VARDO3 - Datei erlaubt !!!"));
  } else if (const std::string loadError = RWFiles::LOADFILE(path, RWFiles::INTSTHEX); !loadError.empty()) {
    frame.error(loadError);
  } else {
    frame.status("Update  VARDO .....");
    ui().processEvents();
    expected = versionInImage();
    window.PROGAVROVERBL();
    frame.status(window.PRGSTATUS == UVardo2Update::kUpdateOk ? "Update OK !" : "Update  Error !!!");
    if (window.PRGSTATUS != UVardo2Update::kUpdateOk) expected.reset();
  }
  // The firmware image must not stay behind as the current image. The processor and fuses the user
  // had chosen stay: the cleared information block names none (taking its zeros over would set
  // processor code 0 and fuses 0 that nobody chose).
  CoTypVar::AKTFILENAME.clear();
  MemRout::CLEARMEM();
  return expected;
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
  request.initialDir = CoTypVar::dialogStartFolder();
  request.filter = RWFiles::firmwareFileFilters();
  std::optional<int32_t> expected;
  if (const auto path = ui().openFileDialog(request)) {
    CoTypVar::rememberDialogFolder(*path);
    expected = updateFromFile(window, frame, *path);
  }

  DELAYMS(100);
  ui().setBusyCursor(true);
  ui().processEvents();
  // The restart and the check after it take seconds: the status line says so meanwhile.
  frame.status(restartingText());
  ui().processEvents();

  const auto failure = [&frame](const std::string& text) {
    frame.status(text);
    ui().setBusyCursor(false);
    ui().messageBox(MsgKind::Error, text, Buttons::Ok);
    ui().setBusyCursor(true);
  };
  const bool started = window.STARTAPP();
  // The restart counts only when the programmer's application answers the identification: a
  // programmer still in its bootloader (it answers the probe) has not restarted. The restart text
  // stands until that is known.
  const bool answered = progrout::TESTPROGRAMMERREADY();
  const bool application = started && answered && progrout::PROGRTYP == progrout::VARDO;
  if (!application) {
    failure(frame.tr("VARDO konnte nicht gestartet werden !!!"));
  } else if (expected && (!progrout::CONFIRMVERSIONS() || progrout::PGVERS != *expected)) {
    failure(otherVersionText(progrout::PGVERS, *expected));
  } else {
    frame.status(frame.tr("VARDO neu gestartet !!!"));
  }
  if (f.fileNameVisible) f.fileNameVisible();
  CLOSECOM();
  if (f.refreshInfo) f.refreshInfo();
  ui().setBusyCursor(false);
}

std::function<void()> updateMenuHandler(TFVardo2Update& window, const UpdateMenuFrame& frame) {
  return [&window, &frame] { MI_VARDO2UPDATECLICK(window, frame); };
}

}  // namespace vardo
