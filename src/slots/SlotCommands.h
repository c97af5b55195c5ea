// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's slot commands: storing the current image in slot 1 .. 16, erasing all slots,
// and switching the programmer between 4 and 16 slots. The main window gives them what they need
// of it through SlotMenuFrame (its status line, refresh, translation, slot directory and
// connection check).
#include "slots/TFFlashSave.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vardo {

// What the commands need of the main window. Empty functions are skipped (lkorr: text unchanged,
// loadFileList: false).
struct SlotMenuFrame {
  std::function<void(const std::string&)> setStatus;       // StatusMsg := text
  std::function<std::string()> status;                     // the text of StatusMsg
  std::function<void()> refreshInfo;                       // TFMain.REFRESHINFO
  std::function<std::string(const std::string&)> lkorr;    // TFMain.LKORR
  std::function<bool()> loadFileList;                      // TFMain.LOADFILELIST
  std::function<void()> fileNameVisible;                   // TFMain.FILENAMEVISIBLE
  std::function<void()> connectionCheck;                   // TFMain.VERBINDUNGPRFEN1CLICK
};

// TFMain.DATENINFLASHSENDEN: stores the current image file in slot 1 .. 16.
void DATENINFLASHSENDEN(TFFlashSave& dialog, const SlotMenuFrame& frame, int32_t slot);
// TFMain.MI_DELPROGFLASHCLICK: erases all slots after a confirmation.
void MI_DELPROGFLASHCLICK(TFFlashSave& dialog, const SlotMenuFrame& frame);
// TFMain.MI_PGFILEANZ4CLICK / MI_PGFILEANZ16CLICK: erases the storage and switches the slot count.
void MI_PGFILEANZ4CLICK(TFFlashSave& dialog, const SlotMenuFrame& frame);
void MI_PGFILEANZ16CLICK(TFFlashSave& dialog, const SlotMenuFrame& frame);

// The handlers by menu control name: "AVRDatenfrTaste1bertragen" ... "AVRDatenfrTaste16bertragen"
// (AVRDATENFRTASTE<n>BERTRAGENCLICK), "MI_DelProgFlash", "MI_PgFileAnz4", "MI_PgFileAnz16"; bound
// to `dialog` and `frame`, which must outlive them.
std::vector<std::pair<std::string, std::function<void()>>> slotMenuHandlers(TFFlashSave& dialog,
                                                                            const SlotMenuFrame& frame);

}  // namespace vardo
