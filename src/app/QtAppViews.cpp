#include "app/QtAppViews.h"

#include "help/QtProgramIcon.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace vardo {

AppViews::AppViews(AppWindows& w, QtUi& u) : windows(w), qtUi(u) {
  FMain = std::make_unique<TFMainView>(*windows.FMain);
  FMain->setWindowIcon(programIcon());
  qtUi.registerView(*windows.FMain, *FMain);
  qtUi.setMainWidget(FMain.get());

  HelpProgKabel = std::make_unique<THelpProgKabelView>(*windows.HelpProgKabel, FMain.get());
  qtUi.registerView(*windows.HelpProgKabel, *HelpProgKabel);
  FCopyRight = std::make_unique<TFCopyRightView>(*windows.FCopyRight, FMain.get());
  qtUi.registerView(*windows.FCopyRight, *FCopyRight);
  FHlpProgSig = std::make_unique<TFHlpProgSigView>(*windows.FHlpProgSig, FMain.get());
  qtUi.registerView(*windows.FHlpProgSig, *FHlpProgSig);

  qtUi.onModalWindowsClosed = [this] { activateMainWindow(); };
}

AppViews::~AppViews() {
  qtUi.onModalWindowsClosed = nullptr;
  qtUi.setMainWidget(nullptr);
  qtUi.unregisterView(*windows.FHlpProgSig);
  qtUi.unregisterView(*windows.FCopyRight);
  qtUi.unregisterView(*windows.HelpProgKabel);
  qtUi.unregisterView(*windows.FMain);
  // The dialogs are children of the main view; they go before it, not with it.
  FHlpProgSig.reset();
  FCopyRight.reset();
  HelpProgKabel.reset();
  FMain.reset();
}

void AppViews::showMainWindow() {
  FMain->adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = FMain->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    FMain->move(frame.topLeft());
  }
  windows.FMain->visible = true;
  FMain->show();
  QTimer::singleShot(0, FMain.get(), [this] { activateMainWindow(); });
}

void AppViews::activateMainWindow() {
  // Not through runHandler: a modal window closes inside a running handler, and the activation
  // belongs there, before that handler goes on.
  windows.FMain->FORMACTIVATE();
  FMain->syncFromState();
}

}  // namespace vardo
