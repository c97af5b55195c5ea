// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program folder: settings, journals, the association file, DMX images, the port map, the
// link log and the marker "qm.txt" live there. Which folder that is:
//   1. $VARDO_HOME, when set and not empty;
//   2. the folder of the program file, when the marker file "vardo.portable" lies beside it (the
//      build tree and `make run`: a copy that keeps everything next to itself);
//   3. the per-user folder $XDG_DATA_HOME/vardo, by default ~/.local/share/vardo (an installed
//      program, whose own folder the user cannot write).
// The chosen folder is created when it does not exist yet.
#include <string>

namespace vardo {

inline constexpr const char* kPortableMarker = "vardo.portable";

// The folder in use, with a trailing '/'; or the folder a test or vardo-cli set.
std::string programFolder();
// programFolder() + name
std::string programFile(const std::string& name);
// Points programFolder() elsewhere (tests, vardo-cli options); an empty path goes back to the
// rule above. A trailing '/' is added when missing.
void setProgramFolder(const std::string& folder);

// The rule above applied now, for the program file in `executableFolder` (with or without a
// trailing '/'), reading the environment; nothing is created. With a trailing '/'.
std::string chooseProgramFolder(const std::string& executableFolder);

// Where the files live, for the help texts of vardo and vardo-cli (several lines, each ending
// in '\n').
std::string programFolderHelp();

}  // namespace vardo
