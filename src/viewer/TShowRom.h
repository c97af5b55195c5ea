// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TShowRom: the modal hex-dump window over four sources: the target's program memory
// ("CPU-Flash"), the programmer's working memory ("CPU-RAM"), one sector of the programmer's own
// flash ("VARDO-Flash") and the image buffer ("Eingelesene Datei"). German only, no language
// switch.
#include "ui/Ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vardo {

class TShowRom : public Window {
 public:
  static constexpr int32_t kAdrMin = 0;
  static constexpr int32_t kAdrMax = 511;

  const char* windowName() const override { return "TShowRom"; }

  // ---- What the window shows ------------------------------------------------------------------
  std::string caption = "HEX-Dump";
  int width = 0;
  int height = 0;
  std::vector<std::string> RomWin;   // the dump, one entry per line, in a fixed-pitch font
  std::string BtnOk = "Beenden";
  std::string Btn_Einlesen = "Einlesen";
  int32_t SE_ADR = 0;                // 0 .. 511: a 256-byte block, or a sector number
  std::string LAdr = "High-Adr :";
  bool RB1 = true;                   // "CPU-Flash"
  bool RB2 = false;                  // "CPU-RAM"
  bool RB3 = false;                  // "VARDO-Flash"
  bool RB4 = false;                  // "Eingelesene Datei"

  // Where the next dump starts (a sector number for the programmer flash).
  int32_t ADR = 0;

  TShowRom() { FORMCREATE(); }

  void FORMCREATE();
  void FORMACTIVATE();
  void RB1CHANGE();
  void RB2CHANGE();
  void RB3CHANGE();
  void RB4CHANGE();
  // Checks radio button 1 .. 4 and unchecks the others; the newly checked one runs its change
  // handler (as a click on it does).
  void selectSource(int source);
  // The spin edit's value, kept inside its limits.
  void setAdr(int32_t value);
  void BTN_EINLESENCLICK();
  void SHOWDATA();
  void SHOWROM();
  void SHOWRAM();
  void SHOWFLASH();
  void SHOWFILEDATA();
  void BTNOKCLICK();

 private:
  void startDump(const char* title);
};

// TFMain.MEMORYDUMPANZEIGEN1CLICK ("Hauptspeicher anzeigen"): shows the viewer modally.
void MEMORYDUMPANZEIGEN1CLICK(TShowRom& viewer);

}  // namespace vardo
