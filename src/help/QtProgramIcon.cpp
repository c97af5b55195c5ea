// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/QtProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace vardo {

// Draws the program icon in code: every coordinate is a fraction of the requested size, so the
// same picture comes out at each size that programIcon() collects.
QPixmap programPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // Pins on both sides of the package.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(170, 170, 170));
  // The pins are painted first and reach 2 % of the size under the package (left ones end at 0.20,
  // the package begins at 0.18), which hides their inner ends.
  for (int i = 0; i < 4; ++i) {
    const qreal y = s * (0.22 + 0.17 * i);
    p.drawRect(QRectF(s * 0.06, y, s * 0.14, s * 0.08));
    p.drawRect(QRectF(s * 0.80, y, s * 0.14, s * 0.08));
  }
  // Package.
  p.setBrush(QColor(40, 40, 48));
  p.drawRoundedRect(QRectF(s * 0.18, s * 0.10, s * 0.64, s * 0.80), s * 0.06, s * 0.06);
  p.setBrush(QColor(90, 90, 100));
  p.drawEllipse(QPointF(s * 0.30, s * 0.21), s * 0.04, s * 0.04);
  // The "V".
  QPainterPath v;
  v.moveTo(s * 0.32, s * 0.32);
  v.lineTo(s * 0.50, s * 0.76);
  v.lineTo(s * 0.68, s * 0.32);
  QPen pen(QColor(230, 40, 40), s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(v);
  return pixmap;
}

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(programPixmap(size));
  return icon;
}

}  // namespace vardo
