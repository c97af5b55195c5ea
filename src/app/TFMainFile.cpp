// SPDX-License-Identifier: GPL-3.0-or-later
// TFMain: the file menu (format choice, open, save, merge), dropped files and the Quick-Prog list.
#include "app/TFMain.h"

#include "buffer/MemRout.h"
#include "app/MainTexts.h"
#include "formats/FileFilters.h"
#include "formats/RWFiles.h"
#include "settings/CoTypVar.h"
#include "settings/DialogFolder.h"
#include "settings/CoVarStd.h"
#include "settings/TextLimit.h"

#include <filesystem>
#include <system_error>

namespace vardo {
namespace {

// The image file dialogs: in the folder of the current image or the last one used, with a filter
// per kind of file (the current format's chosen) and all files.
FileDialogRequest fileRequest() {
  FileDialogRequest request;
  request.initialDir = CoTypVar::dialogStartFolder();
  request.filter = RWFiles::imageFileFilters();
  request.selectedFilter = RWFiles::imageFileFilterFor(CoTypVar::FILEFORMAT);
  return request;
}

// The open-file dialog; a chosen file's folder is the last folder used.
std::optional<std::string> chooseFileToOpen() {
  auto chosen = ui().openFileDialog(fileRequest());
  if (chosen) CoTypVar::rememberDialogFolder(*chosen);
  return chosen;
}

// The folder of a path, with its trailing separator.
std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string TFMain::loadImageFile(const std::string& name, int32_t format) {
  std::error_code ec;
  const auto status = std::filesystem::status(name, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
      !std::filesystem::is_directory(status)) {
    MemRout::CLEARMEM();
    return RWFiles::limitText("Error :  File not found  : " + name);
  }
  return RWFiles::LOADFILE(name, format);
}

void TFMain::selectFormat(int32_t format) {
  StatusMsg.text.clear();
  CoTypVar::FILEFORMAT = format;
  REFRESHINFO();
}

void TFMain::MI_BINAERCLICK() { selectFormat(RWFiles::BINFILE); }
void TFMain::MI_HEXFILECLICK() { selectFormat(RWFiles::HEXFILE); }
void TFMain::MI_INTELHEXSTANDARDCLICK() { selectFormat(RWFiles::INTSTHEX); }
void TFMain::MI_INTELEXTENDEDFILECLICK() { selectFormat(RWFiles::INTEXHEX); }
void TFMain::MI_TEKTRONIXHEXFILECLICK() { selectFormat(RWFiles::TEKTHEX); }
void TFMain::MI_TEKTRONIXEXTHEXFILECLICK() { selectFormat(RWFiles::TEKTEXHEX); }
void TFMain::MI_MOTOROLAS1FILECLICK() { selectFormat(RWFiles::MOTS1); }
void TFMain::MI_MOTOROLAS2FILECLICK() { selectFormat(RWFiles::MOTS2); }
void TFMain::MI_MOTOROLAS3FILECLICK() { selectFormat(RWFiles::MOTS3); }

void TFMain::openChosenFile(const std::string& path) {
  CoTypVar::AKTFILENAME = CoTypVar::limitText(path, CoTypVar::MAXTEXTLEN);
  CoTypVar::AKTFILEPATH = CoTypVar::limitText(folderOf(path), CoTypVar::MAXTEXTLEN);
  CoTypVar::GETPROZFILEASS();
  StatusMsg.text = loadImageFile(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
}

void TFMain::MI_DATEI_OEFFNENCLICK() {
  StatusMsg.text.clear();
  if (auto chosen = chooseFileToOpen()) openChosenFile(*chosen);
  REFRESHINFO();
}

void TFMain::openDroppedFile(const std::string& path) {
  StatusMsg.text.clear();
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    openChosenFile(path);
  } else {
    // Not a file (a folder, a device, gone again): the current image stays as it is.
    StatusMsg.text = RWFiles::limitText("Error :  File not found  : " + path);
  }
  REFRESHINFO();
}

void TFMain::openStartFile(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string full = ec ? path : absolute.lexically_normal().string();
  CoTypVar::AKTFILENAME = CoTypVar::limitText(full, CoTypVar::MAXTEXTLEN);
  CoTypVar::AKTFILEPATH = CoTypVar::limitText(folderOf(full), CoTypVar::MAXTEXTLEN);
  CoTypVar::GETPROZFILEASS();
  CoTypVar::FILEFORMAT = RWFiles::formatForFileName(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
}

std::optional<std::string> TFMain::chooseFileToSave() {
  FileDialogRequest request = fileRequest();
  for (;;) {
    auto chosen = ui().saveFileDialog(request);
    if (!chosen) return std::nullopt;
    CoTypVar::rememberDialogFolder(*chosen);
    std::error_code ec;
    if (!std::filesystem::exists(*chosen, ec)) return chosen;
    if (ui().question(MsgKind::Confirmation, TFMainTexts::replaceFileQuestion(*chosen), Buttons::YesNo,
                      Button::No) == Button::Yes) {
      return chosen;
    }
    // Not replaced: the dialog again, in the same folder.
    request.initialDir = CoTypVar::LASTDIALOGFOLDER;
    request.fileName = std::filesystem::path(*chosen).filename().string();
  }
}

void TFMain::MI_SAVEDATACLICK() {
  StatusMsg.text.clear();
  if (auto chosen = chooseFileToSave()) {
    CoTypVar::AKTFILENAME = CoTypVar::limitText(*chosen, CoTypVar::MAXTEXTLEN);
    CoTypVar::AKTFILEPATH = CoTypVar::limitText(folderOf(*chosen), CoTypVar::MAXTEXTLEN);
    // A path remembered in the association file is written in its remembered format.
    CoTypVar::GETPROZFILEASS();
    StatusMsg.text = RWFiles::SAVEFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
    // The saved file now holds the buffer: a copy read from the chip is safe in it.
    if (StatusMsg.text.empty()) MemRout::bufferHoldsChipData = false;
  }
  REFRESHINFO();
}

bool TFMain::saveBuffer() {
  auto chosen = chooseFileToSave();
  if (!chosen) return false;
  CoTypVar::AKTFILENAME = CoTypVar::limitText(*chosen, CoTypVar::MAXTEXTLEN);
  const std::string result = RWFiles::SAVEFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
  if (!result.empty()) {
    ui().messageBox(MsgKind::Error, result, Buttons::Ok);
    return false;
  }
  MemRout::bufferHoldsChipData = false;
  return true;
}

void TFMain::MIDATEISPEICHERNCLICK() {
  StatusMsg.text.clear();
  saveBuffer();
  REFRESHINFO();
}

void TFMain::MI_DATEIHINZUFUEGENCLICK() {
  StatusMsg.text.clear();
  if (auto chosen = chooseFileToOpen()) {
    MemRout::CLRMEMFLG = false;
    const std::string result = loadImageFile(*chosen, CoTypVar::FILEFORMAT);
    MemRout::CLRMEMFLG = true;
    if (!result.empty()) {
      ui().messageBox(MsgKind::Plain, result, Buttons::Ok);
      StatusMsg.text = result;
    }
  }
  REFRESHINFO();
}

// ---- Quick-Prog list ----------------------------------------------------------------------------

void TFMain::LOADQUICKFILE(int32_t N) {
  if (N < 1 || N > CoTypVar::QUICKLISTSIZE) return;
  using namespace CoTypVar;
  StatusMsg.text.clear();
  AKTFILENAME = FILENAMEARY[N];
  FILEFORMAT = FILEFORMATARY[N];
  PROZTYP = PROZTYPARY[N];
  FUSELOW = FUSEARY[N] & 0xFF;
  FUSEHIGH = (FUSEARY[N] >> 8) & 0xFF;
  FUSEEXT = (FUSEARY[N] >> 16) & 0xFF;
  loadImageFile(AKTFILENAME, FILEFORMAT);  // its result text is not shown
  REFRESHINFO();
}

void TFMain::QPLISTELOESCHEN_CLICK() {
  using namespace CoTypVar;
  if (ui().question(MsgKind::Information, TFMainTexts::quickListDeleteQuestion(), Buttons::YesNo,
                    Button::No) == Button::Yes) {
    for (int i = 1; i <= QUICKLISTSIZE; ++i) {
      FILENAMEARY[i].clear();
      FILEFORMATARY[i] = 2;
      PROZTYPARY[i] = 1;
      FUSEARY[i] = 0;
    }
  }
  REFRESHINFO();
}

}  // namespace vardo
