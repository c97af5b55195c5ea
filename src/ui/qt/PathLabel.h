// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A label for a file path in a row of limited room: it shows as much of the whole path as the
// row holds, cut at folder boundaries ("/home/…/examples/fw.hex"), and the whole path as tooltip.
// It never widens its window.
#include <QLabel>
#include <QString>

class QFontMetrics;

namespace vardo {

// `path` shortened to `width` pixels: whole when it fits; else its first folder, "…/" and as many
// of its last parts as fit (the file name at least); a file name alone too long is cut in the
// middle.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width);

class PathLabel : public QLabel {
 public:
  explicit PathLabel(QWidget* parent = nullptr);
  // The text to show in the room there is; a path when it contains '/'.
  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString full_;
};

}  // namespace vardo
