// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows of the program, created once at start in their fixed order and kept until the end.
// The main window comes first and its creation (FORMCREATE) runs before any other window exists.
// The commands of the other windows are put into the main window's menu here, each with the frame
// that gives it the main window's status line, refresh, language and translation.
#include "app/TFMain.h"
#include "avr/ProgMenuCommands.h"
#include "dmxprog/DmxProgMenuCommand.h"
#include "dmxprog/TFProgOverDMX.h"
#include "faderdesk/FaderMenuCommand.h"
#include "faderdesk/TF_FaderPult.h"
#include "help/TFCopyRight.h"
#include "help/TFHlpProgSig.h"
#include "help/THelpProgKabel.h"
#include "production/TFProduction.h"
#include "slots/SlotCommands.h"
#include "slots/TFFlashSave.h"
#include "update/TFVardo2Update.h"
#include "update/UpdateMenuCommand.h"
#include "viewer/TFMemMap.h"
#include "viewer/TShowRom.h"

#include <memory>

namespace vardo {

class AppWindows {
 public:
  AppWindows();
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  // The frames come before the windows: the menu handlers hold them by reference, so they must
  // outlive the main window that keeps the handlers.
  ProgMenuFrame progFrame;
  SlotMenuFrame slotFrame;
  DmxProgMenuFrame dmxProgFrame;
  FaderMenuFrame faderFrame;
  UpdateMenuFrame updateFrame;

  std::unique_ptr<TFMain> FMain;
  // TVerifyAvr, TProgAvr, TFReadAvr and TFSetBlSerNr, created together at TVerifyAvr's place.
  std::unique_ptr<AvrDialogs> avr;
  std::unique_ptr<TShowRom> ShowRom;
  std::unique_ptr<THelpProgKabel> HelpProgKabel;
  std::unique_ptr<TFFlashSave> FFlashSave;
  std::unique_ptr<TFCopyRight> FCopyRight;
  std::unique_ptr<TFProgOverDMX> FProgOverDMX;
  std::unique_ptr<TF_FaderPult> FaderPult;
  std::unique_ptr<TFVardo2Update> FVardo2Update;
  std::unique_ptr<TFHlpProgSig> FHlpProgSig;
  // Not in the window definition: made after its windows.
  std::unique_ptr<TFMemMap> FMemMap;
  // The production window: several programmers at once, each bay a vardo-cli board loop.
  std::unique_ptr<TFProduction> FProduction;

 private:
  void makeFrames();
  void wireMenu();
};

}  // namespace vardo
