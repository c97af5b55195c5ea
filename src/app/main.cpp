// vardo: the desktop program. Creates the windows once, shows the main window and runs the event
// loop until the main window closes.
#include "app/AppWindows.h"
#include "app/QtAppViews.h"
#include "ui/qt/QtUi.h"
#include "help/QtProgramIcon.h"
#include "link/PortSignals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  vardo::releaseExclusivePortWhenKilled();
  QApplication::setApplicationName(QStringLiteral("vardo"));
  QApplication::setApplicationDisplayName(QStringLiteral("VARDO"));
  QApplication::setWindowIcon(vardo::programIcon());

  vardo::QtUi qtUi;
  vardo::AppWindows windows;  // the main window's creation runs here, before any other window
  vardo::AppViews views(windows, qtUi);
  views.showMainWindow();
  return QApplication::exec();
}
