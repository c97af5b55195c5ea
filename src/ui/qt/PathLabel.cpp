// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt/PathLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QStringList>

namespace vardo {

// Shortens text to a pixel width and keeps a label in step with its room. PathLabel holds the
// whole text in full_, and both setFullText and a resize recompute the shown text from it, so
// widening the label brings back what was cut. Text with a slash goes through elidePath; other
// text is cut at its right end.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(path) <= width) return path;
  const QStringList parts = path.split(QLatin1Char('/'));
  const QString mark = QStringLiteral("\u2026/");
  const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
  // Without a folder boundary, or when even the mark and the file name are too wide, the cut falls
  // between characters.
  if (parts.size() < 2 || !fits(mark + parts.last())) return metrics.elidedText(path, Qt::ElideMiddle, width);
  // The first folder ("/home/") when there is room for it besides the file name.
  int firstTail = 1;
  QString head;
  // "/home/work/examples/fw.hex" splits into "", "home", "work", "examples" and "fw.hex", so the
  // head becomes "/home/" and the tail may reach back to part 2.
  if (parts.size() > 3 && fits(parts[0] + QLatin1Char('/') + parts[1] + QLatin1Char('/') + mark + parts.last())) {
    head = parts[0] + QLatin1Char('/') + parts[1] + QLatin1Char('/');
    firstTail = 2;
  }
  QString tail = parts.last();
  for (qsizetype i = parts.size() - 2; i >= firstTail; --i) {
    const QString longer = parts[i] + QLatin1Char('/') + tail;
    if (!fits(head + mark + longer)) break;
    tail = longer;
  }
  return head + mark + tail;
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  // Keeps characters in a file name from being read as markup.
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::setFullText(const QString& text) {
  if (text == full_ && !text.isEmpty()) return;
  full_ = text;
  elide();
}

QSize PathLabel::sizeHint() const { return {fontMetrics().averageCharWidth() * 20, QLabel::sizeHint().height()}; }

QSize PathLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void PathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void PathLabel::elide() {
  const int room = contentsRect().width();
  const QString shown = full_.contains(QLatin1Char('/')) ? elidePath(full_, fontMetrics(), room)
                                                         : fontMetrics().elidedText(full_, Qt::ElideRight, room);
  // An unchanged text is not set again, which spares a new layout pass on every resize.
  if (shown != text()) setText(shown);
  setToolTip(shown == full_ ? QString() : full_);
}

}  // namespace vardo
