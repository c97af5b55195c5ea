// SPDX-License-Identifier: GPL-3.0-or-later
// vardo: the desktop program. Creates the windows once, shows the main window and runs the event
// loop until the main window closes.
#include "app/AppWindows.h"
#include "app/QtAppViews.h"
#include "app/StartArgs.h"
#include "ui/qt/QtUi.h"
#include "help/QtProgramIcon.h"
#include "link/PortSignals.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

std::vector<std::string> argumentsAfterTheProgram(const QStringList& arguments) {
  std::vector<std::string> args;
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(QFile::encodeName(arguments[i]).toStdString());
  return args;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help, version and usage errors need no display: answered before the toolkit starts (without a
  // display it would abort).
  const vardo::StartArgs early = vardo::parseStartArgs(
      vardo::withoutToolkitOptions(std::vector<std::string>(argv + 1, argv + argc)));
  if (early.help || early.version) {
    std::fputs(early.help ? vardo::startHelp().c_str() : "vardo " VARDO_VERSION "\n", stdout);
    return 0;
  }
  if (!early.error.empty()) {
    std::fprintf(stderr, "vardo: %s (see vardo --help)\n", early.error.c_str());
    return 2;
  }

  QApplication app(argc, argv);
  vardo::releaseExclusivePortWhenKilled();
  QApplication::setApplicationName(QStringLiteral("vardo"));
  QApplication::setApplicationDisplayName(QStringLiteral("VARDO"));
  QApplication::setWindowIcon(vardo::programIcon());
  QApplication::setDesktopFileName(QStringLiteral(VARDO_APP_ID));
  const vardo::StartArgs start = vardo::parseStartArgs(argumentsAfterTheProgram(QApplication::arguments()));
  if (!start.error.empty()) {
    std::fprintf(stderr, "vardo: %s (see vardo --help)\n", start.error.c_str());
    return 2;
  }

  vardo::QtUi qtUi;
  vardo::AppWindows windows;  // the main window's creation runs here, before any other window
  if (!start.file.empty()) windows.FMain->openStartFile(start.file);
  vardo::AppViews views(windows, qtUi);
  views.showMainWindow();
  return QApplication::exec();
}
