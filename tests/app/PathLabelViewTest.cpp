// SPDX-License-Identifier: GPL-3.0-or-later
// File paths in rows of limited room: as much of the path as fits, cut at folder boundaries, the
// whole path as tooltip.
#include "QtTestApp.h"

#include "ui/qt/PathLabel.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace vardo::test {
namespace {

TEST(PathLabel, ShowsAsMuchOfThePathAsTheRowHolds) {
  qtTestApp();
  const QFontMetrics fm(QApplication::font());
  const QString path = "/home/anna/projects/2024/customer/firmware/device_v1.hex";
  const auto room = [&fm](const char* text) { return fm.horizontalAdvance(QString::fromUtf8(text)) + 1; };
  EXPECT_EQ(elidePath(path, fm, fm.horizontalAdvance(path)), path);
  EXPECT_EQ(elidePath(path, fm, room("/home/…/firmware/device_v1.hex")), QString::fromUtf8("/home/…/firmware/device_v1.hex"));
  EXPECT_EQ(elidePath(path, fm, room("/home/…/customer/firmware/device_v1.hex")),
            QString::fromUtf8("/home/…/customer/firmware/device_v1.hex"));
  // No room for the first folder: the file name and what fits before it.
  EXPECT_EQ(elidePath(path, fm, room("…/device_v1.hex")), QString::fromUtf8("…/device_v1.hex"));
  // Not even the file name fits: it is cut in the middle, within the room.
  const int narrow = fm.horizontalAdvance("device_v1.hex") / 2;
  EXPECT_LE(fm.horizontalAdvance(elidePath(path, fm, narrow)), narrow);

  PathLabel label;
  label.show();
  label.resize(room("/home/…/firmware/device_v1.hex"), 20);
  label.setFullText(path);
  EXPECT_EQ(label.text(), QString::fromUtf8("/home/…/firmware/device_v1.hex"));
  EXPECT_EQ(label.toolTip(), path);
  // More room: more of the path, and no tooltip once it is whole.
  label.resize(fm.horizontalAdvance(path) + 10, 20);
  EXPECT_EQ(label.text(), path);
  EXPECT_EQ(label.toolTip(), "");
  // The label never asks its window for the room of the whole path.
  EXPECT_LT(label.minimumSizeHint().width(), fm.horizontalAdvance("device_v1.hex"));
}

}  // namespace
}  // namespace vardo::test
