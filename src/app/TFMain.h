// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the status panel, the main menu and the commands of the application shell.
// Plain C++: the state below is what the window shows; TFMainView copies it to widgets after every
// handler. Every panel field is written by REFRESHINFO alone, except the status line StatusMsg.
#include "app/MenuModel.h"
#include "ui/Colour.h"
#include "ui/Ui.h"
#include "viewer/MapLayout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vardo {

class THelpProgKabel;
class TFHlpProgSig;
class TFCopyRight;

// One label of the panel: its text and colours.
struct PanelLabel {
  std::string text;
  Colour font = colours::Default;
  Colour background = colours::Default;
  std::string tooltip = {};  // the whole text where the label shows it shortened
};

class TFMain : public Window {
 public:
  static constexpr int kClientWidth = 1000;
  static constexpr int kClientHeight = 472;
  static constexpr int kFontPixelSize = 16;
  static constexpr const char* kFontFamily = "Arial";
  // The marker file in the program folder that shows the extended menu entries.
  static constexpr const char* kExtendedMenuMarker = "qm.txt";

  TFMain();
  const char* windowName() const override { return "TFMain"; }

  // ---- What the window shows -------------------------------------------------------------------
  std::string caption = "VARDO2  /  VARDO3";
  PanelLabel LInfoHeader{"I  n  f  o", colours::White, colours::Green};
  PanelLabel LSVersion{"Vers.: 6.21", colours::White, colours::Red};

  // Row captions, top to bottom (SETLANGUAGE replaces the window definition's texts).
  PanelLabel Label2{"Dateiname"};
  PanelLabel Label3{"Datei - Typ"};
  PanelLabel Label4{"Prozessor"};
  PanelLabel Label5{"Speichergröße"};
  PanelLabel Label20{"Fuse-Einstellung"};
  PanelLabel Label10{"Daten im Puffer"};
  PanelLabel Label17{"Daten-Info"};
  PanelLabel Label15{"Port-Info"};
  PanelLabel Label14{"Programmer-Typ"};
  PanelLabel Label12{"Status Info"};

  // Row values.
  PanelLabel FileName;
  PanelLabel FileTyp;
  PanelLabel ProzessorTyp;
  PanelLabel ProzessorSize;
  PanelLabel FuseSetting;
  PanelLabel MemSize;
  PanelLabel LSDataInfo;
  PanelLabel LPortInfo;
  PanelLabel LSProgTyp;
  PanelLabel StatusMsg;

  struct PanelRow {
    const char* captionControl;
    PanelLabel* caption;
    PanelLabel* value;
  };
  // The ten rows in display order.
  std::array<PanelRow, 10> rows();
  // The panel label with that control name ("Label2", "FileName", ...), or nullptr.
  PanelLabel* panelLabel(const std::string& control);

  MenuModel menu;

  // The thin memory map under the panel: where the image lies in the processor's memory.
  MapLayout::MapStrip memMapStrip;

  // The windows this one opens; set by whoever creates them (nullptr: not created).
  THelpProgKabel* helpProgKabel = nullptr;
  TFHlpProgSig* hlpProgSig = nullptr;
  TFCopyRight* copyRight = nullptr;
  // Asked first when the program is to end: false keeps it running (the production window while
  // its bays run asks its operator). Unset: nothing to ask.
  std::function<bool()> othersMayClose;

  // ---- Start, activation, close ----------------------------------------------------------------
  void FORMCREATE();
  void FORMACTIVATE();
  void FORMCLOSEQUERY(bool& CanClose);
  void BEENDEN1CLICK();
  bool closeQueried() const { return closeQueried_; }

  // ---- Status panel ----------------------------------------------------------------------------
  void REFRESHINFO();
  void FILENAMEVISIBLE();

  // ---- Port and connection ---------------------------------------------------------------------
  void SETCOMPRT(int32_t PRT);
  void SER1CLICK() { SETCOMPRT(1); }
  void SER2CLICK() { SETCOMPRT(2); }
  void SER3CLICK() { SETCOMPRT(3); }
  void SER4CLICK() { SETCOMPRT(4); }
  void SER5CLICK() { SETCOMPRT(5); }
  void SER6CLICK() { SETCOMPRT(6); }
  void SER7CLICK() { SETCOMPRT(7); }
  void SER8CLICK() { SETCOMPRT(8); }
  void SER9CLICK() { SETCOMPRT(9); }
  void SER10CLICK() { SETCOMPRT(10); }
  void VERBINDUNGPRFEN1CLICK();

  // ---- Slot directory --------------------------------------------------------------------------
  bool LOADFILELIST();
  void MI_LOADFILELISTCLICK();
  // The menu caption of slot n (1 .. 16) for a directory entry, in the current language.
  static std::string slotCaption(int32_t n, const std::string& name, int32_t vnr);

  // ---- Language --------------------------------------------------------------------------------
  void SETLANGUAGE(int32_t L);
  std::string LKORR(const std::string& S) const;
  // The status line's "Nicht bereit" with the port's open failure, when there was one.
  std::string notReadyText() const;
  void DEUTSCHENGLISH1CLICK();

  // ---- File menu -------------------------------------------------------------------------------
  void MI_BINAERCLICK();
  void MI_HEXFILECLICK();
  void MI_INTELHEXSTANDARDCLICK();
  void MI_INTELEXTENDEDFILECLICK();
  void MI_TEKTRONIXHEXFILECLICK();
  void MI_TEKTRONIXEXTHEXFILECLICK();
  void MI_MOTOROLAS1FILECLICK();
  void MI_MOTOROLAS2FILECLICK();
  void MI_MOTOROLAS3FILECLICK();
  void MI_DATEI_OEFFNENCLICK();
  void MI_SAVEDATACLICK();
  void MIDATEISPEICHERNCLICK();
  void MI_DATEIHINZUFUEGENCLICK();
  // A file dropped on the window: opened like Open with `path` as the chosen file. A folder or a
  // path that is no file changes nothing but the status line.
  void openDroppedFile(const std::string& path);
  // The file named when the program is started (`vardo FILE`, "open with" of a file manager),
  // after the creation and before the first activation: it becomes the current file like a file
  // chosen with Open, in the format its extension names (else the remembered one); the first
  // activation then reads it and shows the result in the status line.
  void openStartFile(const std::string& path);

  // ---- Quick-Prog list -------------------------------------------------------------------------
  void LOADQUICKFILE(int32_t N);
  void FILENAME1CLICK() { LOADQUICKFILE(1); }
  void FILENAME2CLICK() { LOADQUICKFILE(2); }
  void FILENAME3CLICK() { LOADQUICKFILE(3); }
  void FILENAME4CLICK() { LOADQUICKFILE(4); }
  void FILENAME5CLICK() { LOADQUICKFILE(5); }
  void FILENAME6CLICK() { LOADQUICKFILE(6); }
  void FILENAME7CLICK() { LOADQUICKFILE(7); }
  void FILENAME8CLICK() { LOADQUICKFILE(8); }
  void FILENAME9CLICK() { LOADQUICKFILE(9); }
  void FILENAME10CLICK() { LOADQUICKFILE(10); }
  void FILENAME11CLICK() { LOADQUICKFILE(11); }
  void FILENAME12CLICK() { LOADQUICKFILE(12); }
  void FILENAME13CLICK() { LOADQUICKFILE(13); }
  void FILENAME14CLICK() { LOADQUICKFILE(14); }
  void FILENAME15CLICK() { LOADQUICKFILE(15); }
  void FILENAME16CLICK() { LOADQUICKFILE(16); }
  void FILENAME17CLICK() { LOADQUICKFILE(17); }
  void FILENAME18CLICK() { LOADQUICKFILE(18); }
  void FILENAME19CLICK() { LOADQUICKFILE(19); }
  void FILENAME20CLICK() { LOADQUICKFILE(20); }
  void QPLISTELOESCHEN_CLICK();

  // ---- Help ------------------------------------------------------------------------------------
  void KABELBELEGUNG1CLICK();
  void MHLPSIGCLICK();
  void MI_COPYRIGHTCLICK();

  // The file name as the panel shows it: names over 30 characters become their first 10
  // characters, "..." and their last 31 characters.
  static std::string shortFileName(const std::string& name);
  // LOADFILE for the main window's commands. A path that exists but is no regular file (a device
  // such as /dev/zero, a pipe) counts as not found, like a folder: a reader would wait on it for
  // ever.
  static std::string loadImageFile(const std::string& name, int32_t format);

 private:
  void connectMenu();
  void selectFormat(int32_t format);
  // The confirmed part of Open (and of a drop): take the path over, restore the remembered
  // settings, load.
  void openChosenFile(const std::string& path);
  // The save-file dialog, with the question before an existing file is replaced (No: the dialog
  // again). The chosen path, or nullopt when the user cancelled.
  std::optional<std::string> chooseFileToSave();
  // "Puffer in Datei speichern": the buffer into a chosen file in the current format; an error in
  // a box. True when the buffer was saved.
  bool saveBuffer();

  bool closeQueried_ = false;
  bool activatedBefore_ = false;
};

}  // namespace vardo
