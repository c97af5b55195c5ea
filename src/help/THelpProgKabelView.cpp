// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/THelpProgKabelView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardo {
namespace {

// Draws the cable pin-out twice from THelpProgKabel::kLines: as a table of labels and as pictures
// of the three connectors. CableDrawing paints the pictures, with a small function per connector
// choosing which pin number of a line counts; signalAt() turns that into a signal name, and
// drawPin() into colour and label. signalColour() serves both table and pictures, so a signal
// looks the same in each. Pins and signals are fixed, while captions come from the window object
// and are refreshed by syncFromState().
QColor signalColour(const QString& signal) {
  if (signal == "GND") return QColor(40, 40, 40);
  if (signal == "+5V") return QColor(210, 30, 30);
  if (signal == "MOSI") return QColor(30, 90, 200);
  if (signal == "MISO") return QColor(20, 150, 60);
  if (signal == "SCK") return QColor(230, 140, 0);
  if (signal == "RESET") return QColor(140, 50, 170);
  // A signal name added to kLines gets grey here until it has a case of its own.
  return Qt::gray;
}

// The signal on `pin` of the connector that `pinOf` picks from a cable line; empty when unused.
template <typename PinOf>
QString signalAt(int pin, PinOf pinOf) {
  for (const auto& line : THelpProgKabel::kLines) {
    if (pinOf(line) == pin) return QString::fromLatin1(line.signal);
  }
  // On the Sub-D socket pins 4, 8 and 9 have no line and end up here; drawPin() then shows them
  // light grey without a label.
  return {};
}

void drawPin(QPainter& p, QPointF centre, qreal radius, int pin, const QString& signal,
             bool labelAbove, qreal labelGap = 2) {
  const bool used = !signal.isEmpty();
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(used ? signalColour(signal) : QColor(225, 225, 225));
  p.drawEllipse(centre, radius, radius);
  p.setPen(used ? Qt::white : Qt::black);
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
             Qt::AlignCenter, QString::number(pin));
  if (!used) return;
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(signalColour(signal));
  // The label box is 12 high, so its near edge lies labelGap from the circle on either side.
  const qreal dy = labelAbove ? -radius - 12 - labelGap : radius + labelGap;
  p.drawText(QRectF(centre.x() - 20, centre.y() + dy, 40, 12), Qt::AlignCenter, signal);
}

// A 2 x 3 pin header: odd pins in the upper row, even pins in the lower row.
template <typename PinOf>
void drawHeader(QPainter& p, QRectF area, const QString& caption, bool needles, PinOf pinOf) {
  // The 40 above the body holds the caption (20 high) and the plug's upper labels, which begin 13
  // above the body.
  const QRectF body(area.center().x() - 70, area.top() + 40, 140, 90);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(needles ? QColor(250, 235, 180) : QColor(70, 70, 80));
  if (needles) {
    p.drawRect(body);
  } else {
    p.drawRoundedRect(body, 6, 6);
    p.setBrush(QColor(70, 70, 80));
    p.drawRect(QRectF(body.left() - 8, body.center().y() - 14, 8, 28));  // polarisation key
  }
  // Pins run in columns of two: pin 4 has column (4 - 1) / 2 = 1 and is even, so it sits in the
  // middle of the lower row.
  for (int pin = 1; pin <= 6; ++pin) {
    const int column = (pin - 1) / 2;
    const bool upper = pin % 2 == 1;
    const QPointF centre(body.left() + 30 + column * 40, upper ? body.top() + 26 : body.bottom() - 26);
    // Labels outside the dark plug body, inside the light adapter.
    drawPin(p, centre, needles ? 9 : 11, pin, signalAt(pin, pinOf), upper, needles ? 2 : 16);
  }
  // drawPin() leaves its own pen and font in the painter, so both are set again for the caption.
  p.setPen(Qt::black);
  QFont f = p.font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(area.left(), area.top(), area.width(), 20), Qt::AlignCenter, caption);
}

// A 9-pin Sub-D socket seen onto its mating side: pins 1 .. 5 in the upper row from right to left,
// 6 .. 9 in the lower row.
template <typename PinOf>
void drawSubD(QPainter& p, QRectF area, const QString& caption, PinOf pinOf) {
  const qreal cx = area.center().x();
  const qreal top = area.top() + 40;
  QPolygonF shell;
  shell << QPointF(cx - 104, top) << QPointF(cx + 104, top) << QPointF(cx + 84, top + 90)
        << QPointF(cx - 84, top + 90);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(190, 195, 205));
  p.drawPolygon(shell);
  for (int pin = 1; pin <= 9; ++pin) {
    const bool upper = pin <= 5;
    const int index = upper ? pin - 1 : pin - 6;
    // Rows have a pitch of 40 and the lower one is shifted by half of it: pin 1 is at cx + 80, pin
    // 5 at cx - 80, pin 6 at cx + 60 and pin 9 at cx - 60.
    const qreal x = upper ? cx + 80 - index * 40 : cx + 60 - index * 40;
    drawPin(p, QPointF(x, upper ? top + 24 : top + 64), 11, pin, signalAt(pin, pinOf), upper);
  }
  p.setPen(Qt::black);
  QFont f = p.font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(area.left(), area.top(), area.width(), 20), Qt::AlignCenter, caption);
}

}  // namespace

CableDrawing::CableDrawing(THelpProgKabel& window, QWidget* parent)
    : QWidget(parent), window_(window) {
  // The connectors have fixed pixel sizes; at 640 wide a third is about 213, just enough for the
  // 208 of the Sub-D shell.
  setMinimumSize(sizeHint());
}

void CableDrawing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  const qreal third = width() / 3.0;
  const qreal h = height() - 20;
  drawHeader(p, QRectF(0, 0, third, h), toQString(window_.LProgPlug), false,
             [](const THelpProgKabel::CableLine& l) { return l.progPlug; });
  drawHeader(p, QRectF(third, 0, third, h), toQString(window_.LNeedle), true,
             [](const THelpProgKabel::CableLine& l) { return l.needleAdapter; });
  drawSubD(p, QRectF(2 * third, 0, third, h), toQString(window_.LSubD),
           [](const THelpProgKabel::CableLine& l) { return l.subD; });
  QFont f = p.font();
  f.setPixelSize(11);
  // Undoes the bold that the caption of drawSubD() left in the painter's font.
  f.setBold(false);
  f.setItalic(true);
  p.setFont(f);
  p.setPen(Qt::darkGray);
  p.drawText(QRectF(0, height() - 18, width(), 16), Qt::AlignCenter, toQString(window_.LPinView));
}

THelpProgKabelView::THelpProgKabelView(THelpProgKabel& window, QWidget* parent)
    : QDialog(parent), window_(window) {
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(16);
  titleFont.setBold(true);
  title_->setFont(titleFont);
  layout->addWidget(title_);

  auto* grid = new QGridLayout;
  for (int c = 0; c < 4; ++c) {
    headers_[c] = new QLabel(this);
    QFont f = headers_[c]->font();
    f.setBold(true);
    headers_[c]->setFont(f);
    grid->addWidget(headers_[c], 0, c);
  }
  // Row 0 holds the headers. Signal names and pin numbers are the same in both languages, so these
  // labels are made once and not kept.
  int row = 1;
  for (const auto& line : THelpProgKabel::kLines) {
    auto* signal = new QLabel(QString::fromLatin1(line.signal), this);
    QPalette pal = signal->palette();
    pal.setColor(QPalette::WindowText, signalColour(signal->text()));
    signal->setPalette(pal);
    QFont f = signal->font();
    f.setBold(true);
    signal->setFont(f);
    grid->addWidget(signal, row, 0);
    grid->addWidget(new QLabel(QString::number(line.progPlug), this), row, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QString::number(line.needleAdapter), this), row, 2, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QString::number(line.subD), this), row, 3, Qt::AlignHCenter);
    ++row;
  }
  layout->addLayout(grid);
  drawing_ = new CableDrawing(window_, this);
  layout->addWidget(drawing_);
  ok_ = new QPushButton(this);
  ok_->setDefault(true);
  layout->addWidget(ok_, 0, Qt::AlignHCenter);
  connect(ok_, &QPushButton::clicked, this, [this] { window_.BTNOKCLICK(); });
  syncFromState();
}

void THelpProgKabelView::syncFromState() {
  setWindowTitle(toQString(window_.caption));
  title_->setText(toQString(window_.LTitle));
  // Index order must match the columns filled in the constructor: signal, plug, needle adapter,
  // Sub-D.
  headers_[0]->setText(toQString(window_.LSignal));
  headers_[1]->setText(toQString(window_.LProgPlug));
  headers_[2]->setText(toQString(window_.LNeedle));
  headers_[3]->setText(toQString(window_.LSubD));
  ok_->setText(toQString(window_.BtnOk));
  // The drawing reads its captions while painting, so a repaint is enough to show new ones.
  drawing_->update();
}

}  // namespace vardo
