// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-gallery FOLDER: draws every window of the desktop program in German and in English into
// FOLDER (`make gallery` draws those of docs/). Runs on Qt's offscreen platform unless another is
// chosen.
#include "Gallery.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vardo-gallery FOLDER\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("VARDO"));
  std::string error;
  const auto pictures = vardo::gallery::drawAll(argv[1], error);
  for (const std::string& path : pictures) std::printf("%s\n", path.c_str());
  if (!error.empty()) {
    std::fprintf(stderr, "vardo-gallery: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
