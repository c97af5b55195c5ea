// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-icon-png FOLDER SIZE...: writes the program icon as FOLDER/<size>x<size>/apps/vardo.png
// for each size, the hicolor theme's layout. Runs at build time under the offscreen platform.
#include "help/QtProgramIcon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: vardo-icon-png FOLDER SIZE...\n");
    return 2;
  }
  for (qsizetype i = 2; i < args.size(); ++i) {
    const int size = args[i].toInt();
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
    if (size <= 0 || !QDir().mkpath(folder) || !vardo::programPixmap(size).save(folder + "/vardo.png")) {
      std::fprintf(stderr, "vardo-icon-png: cannot write the %s pixel icon\n", qPrintable(args[i]));
      return 1;
    }
  }
  return 0;
}
