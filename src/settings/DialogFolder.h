// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where file dialogs open: the folder of the current image, else the last folder a file was chosen
// in, else the remembered file folder (AKTFILEPATH), else the home folder. Never the program
// folder with the settings and journals, which is no place for images.
#include <string>

namespace vardo::CoTypVar {

// The folder of the last file chosen in any file dialog of this run (empty: none yet).
extern std::string LASTDIALOGFOLDER;

// The folder a file dialog opens in, with a trailing '/'.
std::string dialogStartFolder();
// A file was chosen at `path`: its folder becomes the last folder used.
void rememberDialogFolder(const std::string& path);

}  // namespace vardo::CoTypVar
