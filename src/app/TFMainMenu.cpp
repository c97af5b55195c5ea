// SPDX-License-Identifier: GPL-3.0-or-later
// TFMain: which menu entry runs which handler, the keys, and the help windows.
#include "app/TFMain.h"

#include "help/TFCopyRight.h"
#include "help/TFHlpProgSig.h"
#include "help/THelpProgKabel.h"
#include "settings/CoVarStd.h"

namespace vardo {

// Fills the menu model with behaviour: control names are tied to TFMain member functions, and a
// few entries also get a key. The view later looks an entry up by the same name and calls the
// handler stored there, so a name used here has to match the one in the window definition. The
// click handlers below share one path: return if the window pointer is null, bring the window's
// contents up to date, then have ui() show it.
void TFMain::connectMenu() {
  auto on = [this](const char* name, void (TFMain::*handler)()) {
    // The closure copies the member pointer and this, so it needs nothing of connectMenu once that
    // has returned. It stays bound to this object, which must therefore outlive it.
    menu.at(name).handler = [this, handler] { (this->*handler)(); };
  };
  on("MI_Binaer", &TFMain::MI_BINAERCLICK);
  on("MI_Hexfile", &TFMain::MI_HEXFILECLICK);
  on("MI_IntelHexstandard", &TFMain::MI_INTELHEXSTANDARDCLICK);
  on("MI_Intelextendedfile", &TFMain::MI_INTELEXTENDEDFILECLICK);
  on("MI_Tektronixhexfile", &TFMain::MI_TEKTRONIXHEXFILECLICK);
  on("MI_Tektronixexthexfile", &TFMain::MI_TEKTRONIXEXTHEXFILECLICK);
  on("MI_MotorolaS1file", &TFMain::MI_MOTOROLAS1FILECLICK);
  on("MI_MotorolaS2file", &TFMain::MI_MOTOROLAS2FILECLICK);
  on("MI_MotorolaS3file", &TFMain::MI_MOTOROLAS3FILECLICK);
  on("MI_Datei_Oeffnen", &TFMain::MI_DATEI_OEFFNENCLICK);
  on("MI_SaveData", &TFMain::MI_SAVEDATACLICK);
  on("SER1", &TFMain::SER1CLICK);
  on("SER2", &TFMain::SER2CLICK);
  on("SER3", &TFMain::SER3CLICK);
  on("SER4", &TFMain::SER4CLICK);
  on("SER5", &TFMain::SER5CLICK);
  on("SER6", &TFMain::SER6CLICK);
  on("SER7", &TFMain::SER7CLICK);
  on("SER8", &TFMain::SER8CLICK);
  on("SER9", &TFMain::SER9CLICK);
  on("SER10", &TFMain::SER10CLICK);
  on("Verbindungprfen1", &TFMain::VERBINDUNGPRFEN1CLICK);
  on("Beenden1", &TFMain::BEENDEN1CLICK);
  on("FileName1", &TFMain::FILENAME1CLICK);
  on("FileName2", &TFMain::FILENAME2CLICK);
  on("FileName3", &TFMain::FILENAME3CLICK);
  on("FileName4", &TFMain::FILENAME4CLICK);
  on("FileName5", &TFMain::FILENAME5CLICK);
  on("FileName6", &TFMain::FILENAME6CLICK);
  on("FileName7", &TFMain::FILENAME7CLICK);
  on("FileName8", &TFMain::FILENAME8CLICK);
  on("FileName9", &TFMain::FILENAME9CLICK);
  on("FileName10", &TFMain::FILENAME10CLICK);
  on("FileName11", &TFMain::FILENAME11CLICK);
  on("FileName12", &TFMain::FILENAME12CLICK);
  on("FileName13", &TFMain::FILENAME13CLICK);
  on("FileName14", &TFMain::FILENAME14CLICK);
  on("FileName15", &TFMain::FILENAME15CLICK);
  on("FileName16", &TFMain::FILENAME16CLICK);
  on("FileName17", &TFMain::FILENAME17CLICK);
  on("FileName18", &TFMain::FILENAME18CLICK);
  on("FileName19", &TFMain::FILENAME19CLICK);
  on("FileName20", &TFMain::FILENAME20CLICK);
  on("QPListeLoeschen_", &TFMain::QPLISTELOESCHEN_CLICK);
  on("Mi_LoadFileList", &TFMain::MI_LOADFILELISTCLICK);
  on("Kabelbelegung1", &TFMain::KABELBELEGUNG1CLICK);
  on("MHlpSig", &TFMain::MHLPSIGCLICK);
  on("MI_Copyright", &TFMain::MI_COPYRIGHTCLICK);
  on("DeutschEnglish1", &TFMain::DEUTSCHENGLISH1CLICK);
  on("MI_DateiHinzuFuegen", &TFMain::MI_DATEIHINZUFUEGENCLICK);
  on("MiDateiSpeichern", &TFMain::MIDATEISPEICHERNCLICK);

  // The window definition has no keys; these are the ones people expect of a desktop program.
  menu.at("MI_Datei_Oeffnen").shortcut = "Ctrl+O";
  // Keys are plain text that TFMainView::buildMenu parses into a QKeySequence. syncMenu does not
  // copy them, so a key changed after the menu is built shows up only with the next rebuild.
  menu.at("MI_SaveData").shortcut = "Ctrl+S";
  menu.at("Beenden1").shortcut = "Ctrl+Q";
  menu.at("Verbindungprfen1").shortcut = "F5";
}

void TFMain::KABELBELEGUNG1CLICK() {
  if (!helpProgKabel) return;
  // The language is handed over at every opening and before the window is shown, so that a switch
  // made since the last time takes effect.
  helpProgKabel->SETLANGUAGE(CoVarStd::LANGUAGE);
  ui().showWindow(*helpProgKabel, true);
}

void TFMain::MHLPSIGCLICK() {
  if (!hlpProgSig) return;
  hlpProgSig->SETLANGUAGE(CoVarStd::LANGUAGE);
  ui().showWindow(*hlpProgSig, true);
}

// The size test must stay, because substr throws when its start lies past the end. A text of six
// characters or fewer gives an empty version; a longer one such as "Vers.: 6.21b" is cut to "
// 6.21".
void TFMain::MI_COPYRIGHTCLICK() {
  if (!copyRight) return;
  // Characters 7 to 11 of "Vers.: 6.21": " 6.21", the leading blank included.
  copyRight->LCrVers = LSVersion.text.size() > 6 ? LSVersion.text.substr(6, 5) : std::string();
  ui().showWindow(*copyRight, true);
}

}  // namespace vardo
