// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TShowRom: the modal hex-dump window over four sources: the target's program memory
// ("CPU-Flash"), the programmer's working memory ("CPU-RAM"), one sector of the programmer's own
// flash ("VARDO-Flash") and the image buffer ("Eingelesene Datei"). German until SETLANGUAGE
// gives it English texts (captions, dump titles, messages).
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
  int missingBytes = 0;              // bytes of the last dump the programmer did not answer ("--")
  std::string BtnOk = "Beenden";
  std::string Btn_Einlesen = "Einlesen";
  int32_t SE_ADR = 0;                // 0 .. 511: a 256-byte block, or a sector number
  std::string LAdr = "High-Adr :";
  bool RB1 = true;                   // "CPU-Flash"
  bool RB2 = false;                  // "CPU-RAM"
  bool RB3 = false;                  // "VARDO-Flash"
  bool RB4 = false;                  // "Eingelesene Datei"
  std::string RB1Caption = "CPU-Flash";
  std::string RB2Caption = "CPU-RAM";
  std::string RB3Caption = "VARDO-Flash";
  std::string RB4Caption = "Eingelesene Datei";

  // Where the next dump starts (a sector number for the programmer flash).
  int32_t ADR = 0;

  TShowRom() { FORMCREATE(); }

  void FORMCREATE();
  // German texts for 1, English for 2; any other value changes nothing.
  void SETLANGUAGE(int32_t L);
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

  // Shows the image buffer modally from the 256-byte block that holds `address` on, as far as
  // the image goes but at most 64 KiB (a click into the memory map).
  void showBufferAt(int32_t address);

 private:
  void startDump(const char* german, const char* english);
  // The image buffer from `from` on, 16 bytes a line, while the next line's address is not above
  // `last`; at least one line.
  void dumpBuffer(int64_t from, int64_t last);
  // The address label for the checked source.
  void showAdrLabel();
  void errorBox(const char* german, const char* english);
  bool english_ = false;
};

// TFMain.MEMORYDUMPANZEIGEN1CLICK ("Hauptspeicher anzeigen"): shows the viewer modally.
void MEMORYDUMPANZEIGEN1CLICK(TShowRom& viewer);

}  // namespace vardo
