// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user is told when a file of the program folder cannot be written: once per run that
// files there cannot be written at all (a folder that takes no files, a read-only file, a folder
// in a file's place: settings and journals cannot be saved; the program goes on with what it has
// in memory), and every time a write that could be made fails (a full disk, a size limit), so
// that nothing is lost unseen.
#include <cstdint>
#include <optional>
#include <string>

namespace vardo::CoTypVar {

// The language of these warnings: LANGUAGE unless a program keeps its messages in a language of
// its own while LANGUAGE follows the settings file (vardo-cli's --lang); nullopt: LANGUAGE again.
void setWarningLanguage(std::optional<int32_t> language);

// Shows the message through the Ui port, the first time only (until resetFolderWarning).
void warnFolderNotWritable();
void resetFolderWarning();

// The settings file `path` could not be replaced although it seemed possible: it keeps its
// previous contents.
void warnSettingsNotSaved(const std::string& path);
// The journal line `line` could not be appended to `path` although it seemed possible; the
// message shows the line.
void warnJournalLineLost(const std::string& path, const std::string& line);

}  // namespace vardo::CoTypVar
