// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FolderWarning.h"

#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "ui/Ui.h"

namespace vardo::CoTypVar {
namespace {

// Set by the first folder warning and cleared only by resetFolderWarning(). The warnings about a
// failed write neither read nor set it, so they show each time they are called.
bool warned = false;
std::optional<int32_t> warningLanguage;

// Evaluated anew for each message, so a change of LANGUAGE shows in the next warning unless a
// language was set here. A value other than ENGLISH gives the German text.
bool english() { return warningLanguage.value_or(CoVarStd::LANGUAGE) == CoVarStd::ENGLISH; }

void warn(const std::string& text) { ui().messageBox(MsgKind::Warning, text, Buttons::Ok); }

}  // namespace

void warnFolderNotWritable() {
  if (warned) return;
  // Set before the box opens, so that a call made while it is still up returns at once instead of
  // showing a second one.
  warned = true;
  const std::string folder = programFolder();
  warn(english() ? "Settings and journals cannot be saved: the folder " + folder + " is not writable."
                 : "Einstellungen und Protokolle koennen nicht gespeichert werden: der Ordner " + folder +
                       " ist nicht beschreibbar.");
}

void resetFolderWarning() { warned = false; }

void setWarningLanguage(std::optional<int32_t> language) { warningLanguage = language; }

void warnSettingsNotSaved(const std::string& path) {
  warn(english() ? "The settings could not be saved: " + path + " keeps its previous contents."
                 : "Die Einstellungen konnten nicht gespeichert werden: " + path +
                       " behaelt den bisherigen Inhalt.");
}

void warnJournalLineLost(const std::string& path, const std::string& line) {
  warn(english() ? "This line could not be added to " + path + ": " + line
                 : "Diese Zeile konnte nicht an " + path + " angehaengt werden: " + line);
}

}  // namespace vardo::CoTypVar
