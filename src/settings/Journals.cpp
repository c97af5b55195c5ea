// SPDX-License-Identifier: GPL-3.0-or-later
// The text journals "HistoryW.TXT" and "LogW.TXT": one CR LF line appended per call.
#include "settings/CoTypVar.h"
#include "settings/DateTimeText.h"
#include "settings/FileWrite.h"
#include "settings/FolderWarning.h"
#include "settings/ProgramFolder.h"
#include "settings/TextLimit.h"

namespace vardo::CoTypVar {
namespace {

// A journal that cannot be written never fails the caller. The user hears once per run that the
// journal cannot be written at all, and of every line that a full disk or the like swallowed.
// A history line is flushed to the disk: it is the record of a chip that left the bench.
void appendLine(const char* fileName, const std::string& line, bool durable) {
  const std::string path = programFile(fileName);
  if (!canAppendToFile(path)) return warnFolderNotWritable();
  if (!appendToFile(path, line + "\r\n", durable)) warnJournalLineLost(path, line);
}

}  // namespace

void APPENDHISTORYFILE(std::optional<int32_t> serNr) {
  std::string line = "Prog-Datum/Zeit : " + dateTimeText() + "  Datei : " + AKTFILENAME;
  if (serNr) line += "  SerNr : " + std::to_string(*serNr);
  appendLine(HISTORYFILENAME, line, true);
}

void APPENDLOGFILE(const std::string& txt, int32_t data) {
  std::string line = limitText(txt, MAXTEXTLEN);
  if (data < LOGNODATA) line += "  " + std::to_string(data);
  appendLine(LOGFILENAME, line, false);
}

}  // namespace vardo::CoTypVar
