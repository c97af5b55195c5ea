// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language of the texts Qt itself supplies (standard buttons such as Ja/Nein/Abbrechen, the
// file dialogs, the message-box titles of the Ui): German loads Qt's own translation (qtbase_de,
// from Qt's translations folder), English goes back to Qt's built-in texts.
namespace vardo {

// Cheap when the language does not change; needs the QApplication.
void setQtLanguage(bool german);
bool qtLanguageIsGerman();
// True while Qt's German translation is installed (false when its file is not on this machine).
bool qtGermanTranslationInstalled();

}  // namespace vardo
