// SPDX-License-Identifier: GPL-3.0-or-later
#include "faderdesk/TF_FaderPultView.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace vardo {
namespace {

// A QTimer follows the desk's timer: (re)started when it is enabled or its interval changes, as
// the desk's timers behave; an interval of 0 never fires.
void follow(QTimer& timer, const DeskTimer& desk) {
  if (!desk.Enabled || desk.Interval <= 0) {
    timer.stop();
    return;
  }
  // Syncs follow every handler, including the 50 ms send tick. Restarting unconditionally would
  // set a 1000 ms toggle timer back each time, and it would never run out while the desk is
  // sending.
  if (!timer.isActive() || timer.interval() != desk.Interval) timer.start(desk.Interval);
}

}  // namespace

TF_FaderPultView::TF_FaderPultView(TF_FaderPult& window, QWidget* parent)
    : QDialog(parent), window_(window) {
  // The widgets and timers must all exist before the first syncFromState, which uses their
  // pointers without a check.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(buildFaders());
  layout->addWidget(buildControls());

  sendTimer_ = new QTimer(this);
  toggleTimer1_ = new QTimer(this);
  toggleTimer2_ = new QTimer(this);
  // Timer ticks go through run like button clicks, so that faders, labels and timer settings
  // changed by the desk show up at once.
  connect(sendTimer_, &QTimer::timeout, this, [this] { run([this] { window_.DMXSENDTIMERTIMER(); }); });
  connect(toggleTimer1_, &QTimer::timeout, this,
          [this] { run([this] { window_.FADERTOGGLETI1TIMER(); }); });
  connect(toggleTimer2_, &QTimer::timeout, this,
          [this] { run([this] { window_.FADERTOGGLETI2TIMER(); }); });
  // The toggle timers tick from program start, whether the desk is shown or not.
  syncFromState();
}

QWidget* TF_FaderPultView::buildFaders() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setHorizontalSpacing(4);
  for (int k = 0; k < TF_FaderPult::kFaderCount; ++k) {
    adrLabels_[k] = new QLabel(box);
    valLabels_[k] = new QLabel(box);
    sliders_[k] = new QSlider(Qt::Vertical, box);
    // The slider shows the channel value: 255 at the top, which is fader position 0.
    sliders_[k]->setRange(0, TF_FaderPult::kMaxPosition);
    sliders_[k]->setMinimumHeight(256);
    adrLabels_[k]->setAlignment(Qt::AlignCenter);
    valLabels_[k]->setAlignment(Qt::AlignCenter);
    // Room for three digits keeps the columns from shifting when a value grows from 9 to 255.
    valLabels_[k]->setMinimumWidth(valLabels_[k]->fontMetrics().horizontalAdvance("255") + 4);
    grid->addWidget(adrLabels_[k], 0, k, Qt::AlignHCenter);
    grid->addWidget(sliders_[k], 1, k, Qt::AlignHCenter);
    grid->addWidget(valLabels_[k], 2, k, Qt::AlignHCenter);
    // Turns the slider value into a position: 200 becomes 55. It only stores the position and does
    // not sync; the next send tick picks it up, sends the channel and refreshes the label.
    connect(sliders_[k], &QSlider::valueChanged, this, [this, k](int value) {
      window_.setFaderPosition(k, TF_FaderPult::kMaxPosition - value);
    });
  }
  return box;
}

QSpinBox* TF_FaderPultView::spinEdit(SpinEdit& edit) {
  auto* spin = new QSpinBox(this);
  // The array has five slots and buildControls fills all five, so another spin edit needs a larger
  // array.
  spins_[spinCount_++] = {spin, &edit};
  // Typing only stores the number; the desk reads it at its next tick or button handler. The
  // captured edit is a member of the desk, which must outlive this view.
  connect(spin, &QSpinBox::valueChanged, this, [&edit](int value) { edit.set(value); });
  return spin;
}

QWidget* TF_FaderPultView::buildControls() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  const TF_FaderPult::Captions& c = window_.captions;
  // The captions follow the desk's state (its language) at every sync.
  auto label = [this, box](const std::string& text) {
    auto* l = new QLabel(box);
    // Keeps the address of the text, not a copy, so that a language change appears at the next
    // sync. The string must therefore live as long as the view.
    labelTexts_.push_back({l, &text});
    return l;
  };
  auto button = [this, box](const std::string& text, std::function<void()> handler) {
    auto* b = new QPushButton(box);
    buttonTexts_.push_back({b, &text});
    connect(b, &QPushButton::clicked, this, [this, handler] { run(handler); });
    return b;
  };

  grid->addWidget(label(c.startLabel), 0, 0);
  grid->addWidget(spinEdit(window_.SE_DmxSA), 0, 1);
  grid->addWidget(label(c.blackoutLabel), 1, 0);
  grid->addWidget(spinEdit(window_.SE_DmxBlOut), 1, 1);
  blackout_ = new QPushButton(box);
  buttonTexts_.push_back({blackout_, &c.blackout});
  blackout_->setCheckable(true);
  // Down is unmistakable: the whole DMX output is dark while it is.
  blackout_->setStyleSheet(QStringLiteral(
      "QPushButton:checked { background-color: #c00000; color: white; border: 2px inset #600000; }"));
  connect(blackout_, &QPushButton::toggled, this,
          [this](bool down) { run([this, down] { window_.setBlackout(down); }); });
  grid->addWidget(blackout_, 1, 2);

  grid->addWidget(button(c.toggle, [this] { window_.BTNFADERTOGGLE1CLICK(); }), 2, 0);
  grid->addWidget(label(c.toggleAdrLabel), 2, 1);
  // This address serves toggle 1 and the fade alike: fadeStep writes its ramp value to the same
  // channel.
  grid->addWidget(spinEdit(window_.SE_DmxAdr1), 2, 2);
  faden_ = new QPushButton(box);
  buttonTexts_.push_back({faden_, &c.fade});
  faden_->setCheckable(true);
  connect(faden_, &QPushButton::toggled, this,
          [this](bool down) { run([this, down] { window_.setFaden(down); }); });
  grid->addWidget(faden_, 2, 3);
  grid->addWidget(button(c.toggle, [this] { window_.BTNFADERTOGGLE2CLICK(); }), 3, 0);
  grid->addWidget(label(c.toggleAdrLabel), 3, 1);
  grid->addWidget(spinEdit(window_.SE_DmxAdr2), 3, 2);
  grid->addWidget(label(c.toggleTimeLabel), 4, 1);
  // One time setting drives three things. A value of 10 makes toggle 1 switch every 1000 ms,
  // toggle 2 every 2050 ms from its second period on, and the fade rise in about 20 send ticks.
  grid->addWidget(spinEdit(window_.SE_DmxToggleTime), 4, 2);

  auto* quick = new QHBoxLayout;
  const std::function<void()> loads[] = {
      [this] { window_.BTNQCKLOAD1CLICK(); }, [this] { window_.BTNQCKLOAD2CLICK(); },
      [this] { window_.BTNQCKLOAD3CLICK(); }, [this] { window_.BTNQCKLOAD4CLICK(); }};
  const std::function<void()> saves[] = {
      [this] { window_.BTNQCKSAVE1CLICK(); }, [this] { window_.BTNQCKSAVE2CLICK(); },
      [this] { window_.BTNQCKSAVE3CLICK(); }, [this] { window_.BTNQCKSAVE4CLICK(); }};
  for (int n = 1; n <= 4; ++n) {
    // Stored in a member first, because the button keeps a pointer to its caption and a temporary
    // string would be gone by the next sync.
    quickLoadCaptions_[size_t(n - 1)] = TF_FaderPult::quickLoadCaption(n);
    quick->addWidget(button(quickLoadCaptions_[size_t(n - 1)], loads[n - 1]));
    quick->addWidget(button(c.save, saves[n - 1]));
    quick->addSpacing(12);
  }
  grid->addLayout(quick, 5, 0, 1, 4);

  lda_ = new QLabel(box);
  // Sized for a full three-digit text in the form the send timer writes to LDA.
  lda_->setMinimumWidth(lda_->fontMetrics().horizontalAdvance("Dat : 255   Adr 511") + 8);
  grid->addWidget(lda_, 6, 0, 1, 2);
  auto* exit = button(c.exit, [this] { window_.BTN_EXITCLICK(); });
  grid->addWidget(exit, 6, 3);
  blackout_->setFocus();
  return box;
}

void TF_FaderPultView::run(const std::function<void()>& handler) {
  handler();
  syncFromState();
}

void TF_FaderPultView::syncFromState() {
  setWindowTitle(toQString(window_.captions.caption));
  for (auto [label, text] : labelTexts_) label->setText(toQString(*text));
  for (auto [button, text] : buttonTexts_) button->setText(toQString(*text));
  for (int k = 0; k < TF_FaderPult::kFaderCount; ++k) {
    const int value = TF_FaderPult::kMaxPosition - window_.SbDmx[k];
    if (sliders_[k]->value() != value) {
      // The value comes from the desk, so the slider must not report it back through
      // setFaderPosition.
      const QSignalBlocker block(sliders_[k]);
      sliders_[k]->setValue(value);
    }
    adrLabels_[k]->setText(QString::fromStdString(window_.L_DmxAdr[k]));
    valLabels_[k]->setText(QString::fromStdString(window_.L_DmxVal[k]));
  }
  for (std::size_t i = 0; i < spinCount_; ++i) {
    auto [spin, edit] = spins_[i];
    // A new QSpinBox holds 0, and setRange(5, 6000) lifts that to 5. Unblocked, the signal would
    // store 5 in the desk's edit before its real value, 10, is read on the line after.
    const QSignalBlocker block(spin);
    spin->setRange(edit->MinValue, edit->MaxValue);
    spin->setValue(edit->Value);
  }
  {
    // setChecked would otherwise emit toggled, which runs a desk handler and enters this function
    // again from within itself.
    const QSignalBlocker b1(blackout_);
    const QSignalBlocker b2(faden_);
    blackout_->setChecked(window_.TB_Blackout);
    faden_->setChecked(window_.TB_Faden);
  }
  lda_->setText(QString::fromStdString(window_.LDA));
  // Timers come last, and this is where a changed Interval or Enabled takes effect on the QTimers.
  syncTimers();
}

void TF_FaderPultView::syncTimers() {
  follow(*sendTimer_, window_.DmxSendTimer);
  follow(*toggleTimer1_, window_.FaderToggleTi1);
  follow(*toggleTimer2_, window_.FaderToggleTi2);
}

void TF_FaderPultView::done(int result) {
  // Runs before the dialog ends, while SHOWMOD has not returned and the link is still open for
  // switching the output off. After Btn_Exit it finds the desk closed and does nothing.
  window_.FORMCLOSE();
  // Stops the send QTimer, as closeDesk has disabled it; the toggle timers keep their own
  // settings.
  syncTimers();
  QDialog::done(result);
}

void TF_FaderPultView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres the window including its title bar and borders: a 1000 x 600 frame on a free area of
    // 1920 x 1040 starts near (460, 220). Without a primary screen the window stays where it is.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace vardo
