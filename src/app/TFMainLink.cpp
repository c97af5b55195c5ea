// SPDX-License-Identifier: GPL-3.0-or-later
// TFMain: start-up, activation and close; the port choice, the connection test and the slot
// directory (everything that talks to the programmer).
#include "app/TFMain.h"

#include "app/MainTexts.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "link/PortDiagnostics.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/TextLimit.h"

namespace vardo {

namespace {
// The longest caption a slot entry keeps.
constexpr std::size_t kSlotCaptionLength = 50;
}  // namespace

void TFMain::FORMCREATE() {
  ComRt::USBFLAGSLOESCHEN();
  ComRt::CREATECOM();
  CoTypVar::LOADDEFAULTDATA();
  CoTypVar::BAUD = 115200;
  // Stays open until the first activation has tested the programmer.
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  StatusMsg.text.clear();
  MemRout::INITMEMROUT();
  progrout::PGFILEANZ = 16;
  SETLANGUAGE(CoVarStd::LANGUAGE);
  for (int n = 1; n <= 10; ++n) {
    menu.at("SER" + std::to_string(n)).caption = ComRt::GETPORTNAME(n);
  }
}

void TFMain::FORMACTIVATE() {
  // The first activation tests on the link FORMCREATE left open. Every later one opens the link
  // for its test as every command does: the command before it has closed the port, and a test on
  // a closed port would show "???" until the next connection test.
  if (activatedBefore_) ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  activatedBefore_ = true;
  const bool ready = progrout::TESTPROGRAMMERREADY();
  if (ready) {
    LOADFILELIST();
    ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
    progrout::INITPROGMODE();
    StatusMsg.text = LKORR("Bereit");
  }
  ComRt::CLOSECOM();
  // A copy read from the chip is kept until a file is opened or picked again: reloading the
  // current file here would replace it before the user could save it. A file that loads leaves
  // the programmer's state on the status line; one that does not says why.
  if (CoTypVar::AKTFILENAME > " " && !MemRout::bufferHoldsChipData) {
    const std::string loaded = loadImageFile(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
    StatusMsg.text = !loaded.empty() ? loaded : ready ? LKORR("Bereit") : std::string();
  }
  REFRESHINFO();
}

void TFMain::FORMCLOSEQUERY(bool& CanClose) {
  CanClose = true;
  // The view may ask twice (menu exit, then the window's own close); the settings go once.
  if (closeQueried_) return;
  if (othersMayClose && !othersMayClose()) {
    CanClose = false;
    return;
  }
  // A copy read from a chip exists nowhere else: it is not dropped without a word.
  if (MemRout::bufferHoldsChipData) {
    const Button answer = ui().question(MsgKind::Confirmation, TFMainTexts::quitWithChipDataQuestion(),
                                        Buttons::SaveDiscardCancel, Button::Save);
    if (answer == Button::Cancel || (answer == Button::Save && !saveBuffer())) {
      CanClose = false;
      REFRESHINFO();
      return;
    }
  }
  closeQueried_ = true;
  CoTypVar::SAVEDEFAULTDATA();
  ComRt::DESTROYCOM();
}

void TFMain::BEENDEN1CLICK() { ui().hideWindow(*this); }

// "Nicht bereit", followed by why the port could not be opened when that was the cause (no such
// device, permission denied, in use, not a serial device).
std::string TFMain::notReadyText() const {
  const std::string failure = portFailureText();
  return failure.empty() ? LKORR("Nicht bereit") : LKORR("Nicht bereit") + ": " + failure;
}

void TFMain::SETCOMPRT(int32_t PRT) {
  StatusMsg.text.clear();
  CoTypVar::AKTPORT = PRT;
  ui().setBusyCursor(true);
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (progrout::TESTPROGRAMMERREADY()) {
    StatusMsg.text = LKORR("Bereit");
    MI_LOADFILELISTCLICK();
  } else {
    StatusMsg.text = notReadyText();
  }
  ComRt::CLOSECOM();
  ui().setBusyCursor(false);
  REFRESHINFO();
}

void TFMain::VERBINDUNGPRFEN1CLICK() {
  StatusMsg.text.clear();
  ui().setBusyCursor(true);
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (progrout::TESTPROGRAMMERREADY()) {
    MI_LOADFILELISTCLICK();
    ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
    progrout::INITPROGMODE();
    StatusMsg.text = LKORR("Bereit");
    ui().setBusyCursor(false);
    REFRESHINFO();
    ui().messageBox(MsgKind::Information, LKORR("Programmer ist bereit"), Buttons::Ok);
  } else {
    StatusMsg.text = notReadyText();
    ui().setBusyCursor(false);
    REFRESHINFO();
    ui().messageBox(MsgKind::Error, LKORR("Programmer nicht erkannt"), Buttons::Ok);
  }
  ComRt::CLOSECOM();
}

std::string TFMain::slotCaption(int32_t n, const std::string& name, int32_t vnr) {
  std::string text = "P.: " + std::to_string(n) + " --> ";
  if (vnr == 255) {
    text += CoVarStd::LANGUAGE == CoVarStd::DEUTSCH ? "Frei" : "Empty";
  } else if (vnr >= 1 && vnr <= 254) {
    text += name + " / Vers.: " + std::to_string(vnr);
  } else {
    text += name;
  }
  return CoTypVar::limitText(text, kSlotCaptionLength);
}

bool TFMain::LOADFILELIST() {
  bool ok = false;
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (progrout::TESTPROGRAMMERREADY() && progrout::READFILELISTFROMVARDO()) {
    for (int i = 0; i < 16; ++i) {
      auto& rec = progrout::FLNMRECARY[i];
      rec.FN = slotCaption(i + 1, rec.FN, rec.VNR);
      menu.at("AVRDatenfrTaste" + std::to_string(i + 1) + "bertragen").caption = rec.FN;
    }
    ok = true;
  }
  ComRt::CLOSECOM();
  return ok;
}

void TFMain::MI_LOADFILELISTCLICK() {
  StatusMsg.text.clear();
  if (!LOADFILELIST()) {
    ui().messageBox(MsgKind::Error, TFMainTexts::fileListErrorText(), Buttons::Ok);
  }
}

}  // namespace vardo
