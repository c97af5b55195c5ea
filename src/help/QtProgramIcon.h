// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program icon, drawn rather than shipped: a chip with the programmer's "V".
#include <QIcon>
#include <QPixmap>

namespace vardo {

QPixmap programPixmap(int size);
QIcon programIcon();

}  // namespace vardo
