// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TFMain.h"

#include "app/MainTexts.h"
#include "avr/ProgTexts.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vardo {
namespace {

// Computes what the main window shows from the global state of the settings, the buffer, the port
// and the programmer. The handlers change that state first and then call REFRESHINFO, which
// derives the panel texts and menu flags afresh and hands the finished window to the Ui. Captions
// take a separate path: SETLANGUAGE looks each control name up among the panel labels and then in
// the menu. A language switch therefore needs both, captions first and the refresh after.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Pads to two digits, so 5 gives "05"; a value above 0xFF prints longer, up to eight digits, which
// the buffer holds.
std::string hex2(int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(value));
  return buffer;
}

// The extended-menu entries that the marker file shows.
constexpr const char* kExtendedEntries[] = {
    "MI_CopyRightTrenner", "MI_Copyright",         "MI_SonderFkt",           "MI_FaderPult",
    "MI_PrgDmxTr",         "MI_ProgOverDMX",       "MI_QuickProg",           "MI_Hexfile",
    "MI_Intelextendedfile", "MI_Tektronixhexfile", "MI_Tektronixexthexfile", "MI_MotorolaS1file",
    "MI_MotorolaS2file",   "MI_MotorolaS3file",    "MHlpSig",                "MI_FileSaveTrenner",
    "MI_SaveData",
};

// The menus a programmer firmware below version 25 disables.
constexpr const char* kVersionMenus[] = {"MI_QuickProg", "MI_ProgRead", "MI_DataInFlash"};

// Uses the error-code form, so a path that cannot be examined counts as no marker instead of
// throwing. A folder of that name does not count either.
bool extendedMenuMarkerExists() {
  std::error_code ec;
  const auto status = std::filesystem::status(programFile(TFMain::kExtendedMenuMarker), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The text starts with its own separator because it is appended directly to "Vardo."; for other
// flash codes it is empty and the version follows at once.
std::string programmerStorage() {
  using namespace progrout;
  if (FLASHCODE == 38) return PGFILEANZ == 16 ? " / 2 MByte / 16" : " / 2 MByte / 4";
  if (FLASHCODE == 40) return PGFILEANZ == 16 ? " / 8 MByte / 16" : " / 8 MByte / 4";
  return "";
}

}  // namespace

TFMain::TFMain() { connectMenu(); }

// The pointers lead into this object, so the rows must not outlive the window.
std::array<TFMain::PanelRow, 10> TFMain::rows() {
  return {{
      {"Label2", &Label2, &FileName},
      {"Label3", &Label3, &FileTyp},
      {"Label4", &Label4, &ProzessorTyp},
      {"Label5", &Label5, &ProzessorSize},
      {"Label20", &Label20, &FuseSetting},
      {"Label10", &Label10, &MemSize},
      {"Label17", &Label17, &LSDataInfo},
      {"Label15", &Label15, &LPortInfo},
      {"Label14", &Label14, &LSProgTyp},
      {"Label12", &Label12, &StatusMsg},
  }};
}

PanelLabel* TFMain::panelLabel(const std::string& control) {
  // Must keep the order and number of rows(), because one index runs along both: a row added there
  // without a name here would read past the end.
  static constexpr const char* kValueNames[] = {"FileName",  "FileTyp",    "ProzessorTyp",
                                                "ProzessorSize", "FuseSetting", "MemSize",
                                                "LSDataInfo", "LPortInfo", "LSProgTyp",
                                                "StatusMsg"};
  int index = 0;
  for (const PanelRow& row : rows()) {
    if (control == row.captionControl) return row.caption;
    if (control == kValueNames[index]) return row.value;
    ++index;
  }
  if (control == "LSVersion") return &LSVersion;
  return nullptr;
}

std::string TFMain::shortFileName(const std::string& name) {
  if (name.size() <= 30) return name;
  // Lengths and cuts count bytes. A cut inside a UTF-8 character moves outwards, back for the head
  // and forward for the tail, so that the character is dropped whole. A plain name of 60 bytes
  // keeps bytes 0 to 9 and 29 to 59.
  std::size_t headEnd = 10;
  while (headEnd > 0 && isContinuationByte(name[headEnd])) --headEnd;
  std::size_t tailStart = name.size() - 31;
  while (tailStart < name.size() && isContinuationByte(name[tailStart])) ++tailStart;
  return name.substr(0, headEnd) + "..." + name.substr(tailStart);
}

// ---- Language -----------------------------------------------------------------------------------

void TFMain::SETLANGUAGE(int32_t L) {
  // Any other value leaves the captions as they are.
  if (L != CoVarStd::DEUTSCH && L != CoVarStd::ENGLISH) return;
  for (const CaptionRow& row : TFMainTexts::captions()) {
    const std::string text = L == CoVarStd::DEUTSCH ? row.german : row.english;
    if (PanelLabel* label = panelLabel(row.control)) {
      label->text = text;
    } else if (MenuEntry* entry = menu.find(row.control)) {
      entry->caption = text;
    }
  }
  menu.applyOwnCaptions(L);
}

std::string TFMain::LKORR(const std::string& S) const { return TFMainTexts::mainLKORR(S); }

void TFMain::DEUTSCHENGLISH1CLICK() {
  // A status that says whether the programmer is ready is said again in the new language; any
  // other status is cleared.
  const bool ready = !StatusMsg.text.empty() && StatusMsg.text == LKORR("Bereit");
  // Only the start is compared, since notReadyText may have appended the port's failure. Both
  // tests have to run before LANGUAGE changes, while LKORR still gives the wording on display.
  const bool notReady = !StatusMsg.text.empty() && StatusMsg.text.rfind(LKORR("Nicht bereit"), 0) == 0;
  CoVarStd::LANGUAGE = CoVarStd::LANGUAGE == 1 ? 2 : 1;
  SETLANGUAGE(CoVarStd::LANGUAGE);
  StatusMsg.text = ready ? LKORR("Bereit") : notReady ? notReadyText() : std::string();
  // Every panel row (the file type, the chip-copy mark, the memory map's legend) follows at once.
  REFRESHINFO();
}

// ---- Status panel -------------------------------------------------------------------------------

void TFMain::REFRESHINFO() {
  using namespace CoTypVar;
  using namespace MemRout;

  if (MemRout::bufferHoldsChipData) {
    FileName.text = Prog::chipDataText();
    FileName.tooltip.clear();
  } else {
    FileName.text = shortFileName(AKTFILENAME);
    // The tooltip is set only when the name was shortened.
    FileName.tooltip = FileName.text == AKTFILENAME ? std::string() : AKTFILENAME;
  }
  FileTyp.text = RWFiles::GETFILETYPSTR(FILEFORMAT);

  if (PROZNUMMER > 0) {
    // The image names its processor: its values overrule the user's choice at every refresh.
    PROZTYP = PROZNUMMER;
    FUSELOW = PROZFUSEL;
    FUSEHIGH = PROZFUSEH;
    FUSEEXT = PROZFUSEE;
    ProzessorTyp.text = GETPROZNAME(PROZTYP) + "  (File Info)";
  } else {
    ProzessorTyp.text = GETPROZNAME(PROZTYP);
  }

  // Counted from address 0 whatever the lowest used address is; 64 bits because a file can widen
  // the range to the largest address a reader accepts.
  const int64_t size = GETPROZSIZEINBYTE(PROZTYP);
  // The last used address plus one: 0x1FF gives 512. Fewer than 10 bytes show as 0, and a count
  // that reaches the size less one shows as the full size: with 8192 bytes, 8191 becomes 8192 but
  // 8190 stays.
  int64_t used = static_cast<int64_t>(MEMSTOPADR) + 1;
  if (used < 10) used = 0;
  if (size - 2 < used) used = size;
  ProzessorSize.text = std::to_string(size) + " Bytes";
  MemSize.text = std::to_string(used) + " Bytes";

  if (PROZTYP >= ATMEGABEGIN && PROZTYP <= ATMEGAEXTFUSE) {
    FuseSetting.text = "Ext.: " + hex2(FUSEEXT) + "  / " + "High: " + hex2(FUSEHIGH) + "  / " +
                       "Low: " + hex2(FUSELOW);
  } else {
    FuseSetting.text = "---";
  }

  LSDataInfo.text = DATAINFO;
  memMapStrip.follow(PROZTYP, CoVarStd::LANGUAGE == CoVarStd::ENGLISH);

  // The port choice is locked while the D2XX link is active, and the port line below then names no
  // COM port.
  menu.at("MSelPort").enabled = !ComRt::D2XXAKT;
  // The device the COM name reached at the last open, where the port object knows it.
  const std::string device = ComRt::portDevice();
  LPortInfo.text = ComRt::D2XXAKT   ? "USB <--> VARDO"
                   : device.empty() ? ComRt::GETPORTNAME(AKTPORT)
                                    : ComRt::GETPORTNAME(AKTPORT) + " -> " + device;

  bool versionMenusEnabled = true;
  if (progrout::PROGRTYP == progrout::VARDO && progrout::PGVERS < 25) {
    LSProgTyp = {" Update Vardo. on Vers.>=25 / Akt.Vers.: " + std::to_string(progrout::PGVERS) + " ",
                 colours::White, colours::Red};
    versionMenusEnabled = false;
  } else if (progrout::PROGRTYP == progrout::VARDO) {
    LSProgTyp = {"Vardo." + programmerStorage() + " / Vers.: " + std::to_string(progrout::PGVERS),
                 colours::Black, colours::Default};
  } else {
    LSProgTyp = {"???", colours::Black, colours::Default};
  }
  for (const char* name : kVersionMenus) menu.at(name).enabled = versionMenusEnabled;

  FILENAMEVISIBLE();

  if (GETPROZSIZEINBYTE(PROZTYP) < MEMSTOPADR) {
    // The one place where a refresh writes the status line: it replaces what the handler put
    // there, such as "Bereit", and returns at every refresh while the condition holds.
    StatusMsg.text = LKORR("Prozessor-Speicher zu klein !!!");
  }

  // The list counts from 1, as the menu names do; empty places are hidden.
  for (int n = 1; n <= QUICKLISTSIZE; ++n) {
    MenuEntry& entry = menu.at("FileName" + std::to_string(n));
    entry.caption = FILENAMEARY[n];
    entry.visible = !FILENAMEARY[n].empty();
  }

  // Looked up at every refresh, so adding or removing the marker file takes effect without a
  // restart.
  const bool extended = extendedMenuMarkerExists();
  for (const char* name : kExtendedEntries) menu.at(name).visible = extended;

  // Comes after all fields are set: a change made below this call would not be shown until the
  // next refresh.
  ui().refresh(*this);
  ui().processEvents();
}

void TFMain::FILENAMEVISIBLE() {
  // Slots 1 to 4 are left alone here; the other twelve show only when the programmer has 16 files.
  for (int n = 5; n <= 16; ++n) {
    menu.at("AVRDatenfrTaste" + std::to_string(n) + "bertragen").visible = progrout::PGFILEANZ == 16;
  }
}

}  // namespace vardo
