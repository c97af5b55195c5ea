// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/TShowRomView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vardo {

// Puts a Qt dialog in front of a TShowRom, which keeps the whole state, while the widgets only
// mirror it. User actions go to the window's methods. Picking a source or reading then calls
// syncFromState, which copies captions, checked source, number and dump lines back into the
// widgets. The widgets are created without texts, so the constructor ends with that same call,
// once all of them exist.
TShowRomView::TShowRomView(TShowRom& window, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), window_(window) {
  resize(window_.width, window_.height);
  auto* layout = new QHBoxLayout(this);
  romWin_ = new QPlainTextEdit(this);
  romWin_->setReadOnly(true);
  romWin_->setLineWrapMode(QPlainTextEdit::NoWrap);
  romWin_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  romWin_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(romWin_, 1);

  auto* side = new QVBoxLayout;
  for (int i = 0; i < 4; ++i) {
    sources_[i] = new QRadioButton(this);
    side->addWidget(sources_[i]);
    // Switching sources also emits toggled(false) for the button that goes off; only the one going
    // on counts, and index 0 to 3 becomes source 1 to 4.
    connect(sources_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (!on) return;
      window_.selectSource(i + 1);
      syncFromState();
    });
  }
  side->addSpacing(12);
  adrLabel_ = new QLabel(this);
  side->addWidget(adrLabel_);
  adr_ = new QSpinBox(this);
  adr_->setRange(TShowRom::kAdrMin, TShowRom::kAdrMax);
  side->addWidget(adr_);
  connect(adr_, &QSpinBox::valueChanged, this, [this](int v) { window_.setAdr(v); });
  read_ = new QPushButton(this);
  side->addWidget(read_);
  connect(read_, &QPushButton::clicked, this, [this] {
    window_.BTN_EINLESENCLICK();
    syncFromState();
  });
  side->addStretch(1);
  ok_ = new QPushButton(this);
  side->addWidget(ok_);
  connect(ok_, &QPushButton::clicked, this, [this] { window_.BTNOKCLICK(); });
  layout->addLayout(side);
  syncFromState();
}

void TShowRomView::syncFromState() {
  setWindowTitle(toQString(window_.caption));
  const bool checked[] = {window_.RB1, window_.RB2, window_.RB3, window_.RB4};
  const std::string* captions[] = {&window_.RB1Caption, &window_.RB2Caption, &window_.RB3Caption,
                                   &window_.RB4Caption};
  for (int i = 0; i < 4; ++i) {
    // Without the blocker, setChecked(true) would emit toggled and re-enter selectSource and this
    // method.
    const QSignalBlocker block(sources_[i]);
    sources_[i]->setText(toQString(*captions[i]));
    sources_[i]->setChecked(checked[i]);
  }
  {
    // Keeps setValue from calling setAdr with the value just taken from the window.
    const QSignalBlocker block(adr_);
    adr_->setValue(window_.SE_ADR);
  }
  adrLabel_->setText(toQString(window_.LAdr));
  read_->setText(toQString(window_.Btn_Einlesen));
  ok_->setText(toQString(window_.BtnOk));
  QString text;
  for (const auto& line : window_.RomWin) {
    text += toQString(line);
    text += QLatin1Char('\n');
  }
  // setPlainText resets cursor and scroll position, so an unchanged dump is left alone.
  if (romWin_->toPlainText() != text) romWin_->setPlainText(text);
}

}  // namespace vardo
