// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppWindows.h"

#include "settings/CoVarStd.h"

namespace vardo {

AppWindows::AppWindows() {
  FMain = std::make_unique<TFMain>();
  FMain->FORMCREATE();
  // The order of the window definition. The empty form of the definition has no function and is
  // not made; the AVR dialogs come as one group at the place of TVerifyAvr (TFSetBlSerNr, last in
  // the definition, has no state that depends on the order).
  avr = std::make_unique<AvrDialogs>();
  avr->ProgAvr.followLineStore = true;  // the desktop program's runs keep to the line settings
  // The panel's status follows what each programming run found of the programmer.
  avr->ProgAvr.programmerAnswered = [m = FMain.get()](bool answered) {
    m->StatusMsg.text = answered ? m->LKORR("Bereit") : m->notReadyText();
    ui().refresh(*m);
  };
  ShowRom = std::make_unique<TShowRom>();
  HelpProgKabel = std::make_unique<THelpProgKabel>();
  FFlashSave = std::make_unique<TFFlashSave>();
  FCopyRight = std::make_unique<TFCopyRight>();
  FProgOverDMX = std::make_unique<TFProgOverDMX>();
  FaderPult = std::make_unique<TF_FaderPult>();
  FVardo2Update = std::make_unique<TFVardo2Update>();
  FHlpProgSig = std::make_unique<TFHlpProgSig>();
  FMemMap = std::make_unique<TFMemMap>();
  FMemMap->showRom = ShowRom.get();
  FProduction = std::make_unique<TFProduction>();

  FMain->helpProgKabel = HelpProgKabel.get();
  FMain->copyRight = FCopyRight.get();
  FMain->hlpProgSig = FHlpProgSig.get();
  FMain->othersMayClose = [production = FProduction.get()] { return production->FORMCLOSEQUERY(); };
  makeFrames();
  wireMenu();
}

void AppWindows::makeFrames() {
  TFMain* m = FMain.get();
  auto clearStatus = [m] { m->StatusMsg.text.clear(); };
  auto refreshInfo = [m] { m->REFRESHINFO(); };
  auto lkorr = [m](const std::string& s) { return m->LKORR(s); };
  auto setStatus = [m](const std::string& t) { m->StatusMsg.text = t; };
  auto fileNameVisible = [m] { m->FILENAMEVISIBLE(); };
  auto setLanguage = [m] { m->SETLANGUAGE(CoVarStd::LANGUAGE); };

  progFrame = {clearStatus, refreshInfo, setLanguage, lkorr};
  slotFrame.setStatus = setStatus;
  slotFrame.status = [m] { return m->StatusMsg.text; };
  slotFrame.refreshInfo = refreshInfo;
  slotFrame.lkorr = lkorr;
  slotFrame.loadFileList = [m] { return m->LOADFILELIST(); };
  slotFrame.fileNameVisible = fileNameVisible;
  slotFrame.connectionCheck = [m] { m->VERBINDUNGPRFEN1CLICK(); };
  dmxProgFrame = {clearStatus, refreshInfo, setLanguage, lkorr};
  faderFrame.refreshInfo = refreshInfo;
  // The update's status texts stand for seconds-long steps: each is painted when it is set.
  auto showStatus = [m](const std::string& t) {
    m->StatusMsg.text = t;
    ui().refresh(*m);
    ui().processEvents();
  };
  updateFrame = {showStatus, refreshInfo, lkorr, fileNameVisible};
}

namespace {

// A menu entry of the desktop program's own, beyond the window definition, in both languages.
MenuEntry ownEntry(const char* name, const char* parent, const char* german, const char* english,
                   const char* shortcut, std::function<void()> handler) {
  MenuEntry entry;
  entry.name = name;
  entry.parent = parent;
  entry.germanCaption = german;
  entry.englishCaption = english;
  entry.caption = entry.germanCaption;
  entry.shortcut = shortcut;
  entry.handler = std::move(handler);
  return entry;
}

}  // namespace

void AppWindows::wireMenu() {
  MenuModel& menu = FMain->menu;
  for (auto& [name, handler] : progMenuHandlers(*avr, progFrame)) menu.at(name).handler = handler;
  for (auto& [name, handler] : slotMenuHandlers(*FFlashSave, slotFrame)) menu.at(name).handler = handler;
  menu.at("MemoryDumpanzeigen1").handler = [viewer = ShowRom.get()] { MEMORYDUMPANZEIGEN1CLICK(*viewer); };
  menu.at("MI_ProgOverDMX").handler = dmxProgMenuHandler(*FProgOverDMX, dmxProgFrame);
  menu.at("MI_FaderPult").handler = faderMenuHandler(*FaderPult, faderFrame);
  menu.at("MI_Vardo2Update").handler = updateMenuHandler(*FVardo2Update, updateFrame);

  menu.add(ownEntry("MI_MemMap", "Datei1", "Speicherbelegung anzeigen", "Show memory map", "Ctrl+M",
                    [map = FMemMap.get()] { MI_MEMMAPCLICK(*map); }),
           "MI_Datei_Oeffnen");
  menu.add(ownEntry("MI_Production", "MI_ProgRead", "Produktion mit mehreren Programmern ...",
                    "Production with several programmers ...", "Ctrl+L",
                    [window = FProduction.get()] { MI_PRODUCTIONCLICK(*window); }),
           "MI_ProgOverDMX");
  menu.applyOwnCaptions(CoVarStd::LANGUAGE);
}

}  // namespace vardo
