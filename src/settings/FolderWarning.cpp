#include "settings/FolderWarning.h"

#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "ui/Ui.h"

namespace vardo::CoTypVar {
namespace {

bool warned = false;

}  // namespace

void warnFolderNotWritable() {
  if (warned) return;
  warned = true;
  const std::string folder = programFolder();
  const std::string text =
      CoVarStd::LANGUAGE == CoVarStd::ENGLISH
          ? "Settings and journals cannot be saved: the folder " + folder + " is not writable."
          : "Einstellungen und Protokolle koennen nicht gespeichert werden: der Ordner " + folder +
                " ist nicht beschreibbar.";
  ui().messageBox(MsgKind::Warning, text, Buttons::Ok);
}

void resetFolderWarning() { warned = false; }

}  // namespace vardo::CoTypVar
