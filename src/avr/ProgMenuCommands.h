// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five commands of the main menu "Prog./Lesen": erase, program, compare with buffer, set lock
// bits, read. They follow one frame: clear the status line, (where data are needed) refuse an
// empty buffer, open the link, check the programmer, act, close the link, refresh the panel.
// The main window gives them what they need of it through ProgMenuFrame.
#include "avr/TFReadAvr.h"
#include "avr/TFSetBlSerNr.h"
#include "avr/TProgAvr.h"
#include "avr/TVerifyAvr.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vardo {

// The AVR dialogs, created once and reused.
struct AvrDialogs {
  TFSetBlSerNr SetBlSerNr;
  TProgAvr ProgAvr{SetBlSerNr};
  TVerifyAvr VerifyAvr;
  TFReadAvr ReadAvr;
};

// What the commands need of the main window. Empty functions are skipped (lkorr: text unchanged).
struct ProgMenuFrame {
  std::function<void()> clearStatus;                         // StatusMsg := empty
  std::function<void()> refreshInfo;                         // TFMain.REFRESHINFO
  std::function<void()> setLanguage;                         // TFMain.SETLANGUAGE(LANGUAGE)
  std::function<std::string(const std::string&)> lkorr;      // TFMain.LKORR
};

void PROZESSORLSCHEN1CLICK(AvrDialogs& dialogs, const ProgMenuFrame& frame);
void PROGRAMMIEREN2CLICK(AvrDialogs& dialogs, const ProgMenuFrame& frame);
void PRFEN1CLICK(AvrDialogs& dialogs, const ProgMenuFrame& frame);
void LOCKBITSSETZTEN1CLICK(AvrDialogs& dialogs, const ProgMenuFrame& frame);
void EINLESEN1CLICK(AvrDialogs& dialogs, const ProgMenuFrame& frame);

// The handlers by menu control name ("Prozessorlschen1", "Programmieren2", "Prfen1",
// "LockBitssetzten1", "Einlesen1"), bound to `dialogs` and `frame`; both must outlive them.
std::vector<std::pair<std::string, std::function<void()>>> progMenuHandlers(
    AvrDialogs& dialogs, const ProgMenuFrame& frame);

}  // namespace vardo
