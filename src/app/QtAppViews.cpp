// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtAppViews.h"

#include "help/QtProgramIcon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace vardo {

template <class View, class W>
void AppViews::makeView(std::unique_ptr<View>& view, W& window) {
  view = std::make_unique<View>(window, FMain.get());
  qtUi.registerView(window, *view);
  registered_.push_back(&window);
}

AppViews::AppViews(AppWindows& w, QtUi& u) : windows(w), qtUi(u), oldFont_(QApplication::font()) {
  // Every window, pop-up menu, message box and file dialog in the program's font, the main
  // window's bold Arial.
  QFont font(QString::fromLatin1(TFMain::kFontFamily));
  font.setPixelSize(TFMain::kFontPixelSize);
  font.setBold(true);
  QApplication::setFont(font);
  FMain = std::make_unique<TFMainView>(*windows.FMain);
  FMain->setWindowIcon(programIcon());
  qtUi.registerView(*windows.FMain, *FMain);
  qtUi.setMainWidget(FMain.get());

  avr = std::make_unique<AvrDialogsView>(*windows.avr, qtUi, FMain.get());
  makeView(ShowRom, *windows.ShowRom);
  makeView(HelpProgKabel, *windows.HelpProgKabel);
  makeView(FFlashSave, *windows.FFlashSave);
  makeView(FCopyRight, *windows.FCopyRight);
  makeView(FProgOverDMX, *windows.FProgOverDMX);
  makeView(FaderPult, *windows.FaderPult);
  makeView(FVardo2Update, *windows.FVardo2Update);
  makeView(FHlpProgSig, *windows.FHlpProgSig);
  makeView(FMemMap, *windows.FMemMap);
  makeView(FProduction, *windows.FProduction);

  qtUi.onModalWindowsClosed = [this] { activateMainWindow(); };
}

AppViews::~AppViews() {
  qtUi.onModalWindowsClosed = nullptr;
  qtUi.setMainWidget(nullptr);
  for (auto it = registered_.rbegin(); it != registered_.rend(); ++it) qtUi.unregisterView(**it);
  // The dialogs are children of the main view; they go before it, not with it.
  FProduction.reset();
  FMemMap.reset();
  FHlpProgSig.reset();
  FVardo2Update.reset();
  FaderPult.reset();
  FProgOverDMX.reset();
  FCopyRight.reset();
  FFlashSave.reset();
  HelpProgKabel.reset();
  ShowRom.reset();
  avr.reset();
  qtUi.unregisterView(*windows.FMain);
  FMain.reset();
  QApplication::setFont(oldFont_);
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
