// SPDX-License-Identifier: GPL-3.0-or-later
// The settings globals and their start-of-process values.
#include "settings/CoTypVar.h"

#include "settings/DialogFolder.h"
#include "settings/FolderWarning.h"
#include "settings/SerialNumbers.h"

namespace vardo::CoTypVar {

// Holds the globals that the settings file is read into and written from, plus fader values that
// stay out of it. Zero or empty is only the state before loading: LOADDEFAULTDATA then sets
// working defaults such as BAUD 115200, and resetState() undoes that.
int32_t AKTPORT = 0;
std::string AKTFILENAME;
int32_t FILEFORMAT = 0;
int32_t PROZTYP = 0;
int32_t DUMMY1 = 0;
int32_t BAUD = 0;
std::array<std::string, QUICKLISTSIZE + 1> FILENAMEARY;
std::array<int32_t, QUICKLISTSIZE + 1> FILEFORMATARY{};
std::array<int32_t, QUICKLISTSIZE + 1> PROZTYPARY{};
std::array<int32_t, QUICKLISTSIZE + 1> FUSEARY{};
std::string AKTFILEPATH;
int32_t FUSELOW = 0;
int32_t FUSEHIGH = 0;
int32_t FUSEEXT = 0;
int32_t NUXCRMPRTNR = 0;
int32_t AKTVLSERNR = 0;
int32_t BLSERNR = 0;
int32_t BLPGNR = 0;
std::string BLBSTVAR;

int32_t DMXSTART = 0;
int32_t BLACKOUTADR = 0;
int32_t TOGGLEADR1 = 0;
int32_t TOGGLEADR2 = 0;
int32_t TOGGLETIME = 0;

// Each global defined above needs its line here, or its value would survive the reset.
// CoVarStd::LANGUAGE is left alone, as CoVarStd has its own resetState().
void resetState() {
  AKTPORT = 0;
  AKTFILENAME.clear();
  FILEFORMAT = 0;
  PROZTYP = 0;
  DUMMY1 = 0;
  BAUD = 0;
  FILENAMEARY.fill(std::string());
  FILEFORMATARY.fill(0);
  PROZTYPARY.fill(0);
  FUSEARY.fill(0);
  AKTFILEPATH.clear();
  FUSELOW = 0;
  FUSEHIGH = 0;
  FUSEEXT = 0;
  NUXCRMPRTNR = 0;
  AKTVLSERNR = 0;
  BLSERNR = 0;
  BLPGNR = 0;
  BLBSTVAR.clear();
  DMXSTART = 0;
  BLACKOUTADR = 0;
  TOGGLEADR1 = 0;
  TOGGLEADR2 = 0;
  TOGGLETIME = 0;
  LASTDIALOGFOLDER.clear();
  resetFolderWarning();
  resetSerialNumbers();
}

}  // namespace vardo::CoTypVar
