#pragma once
// The one message of a run about a program folder that cannot be written: settings and journals
// cannot be saved there. The program goes on with what it has in memory.
namespace vardo::CoTypVar {

// Shows the message through the Ui port, the first time only (until resetFolderWarning).
void warnFolderNotWritable();
void resetFolderWarning();

}  // namespace vardo::CoTypVar
