// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gallery: every window of the desktop program drawn as a user sees it, in German and in
// English, with the ATmega128 example loaded and a simulated programmer attached. `make gallery`
// draws the pictures of docs/ with it; the view tests draw them into the build folder and check
// them.
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vardo {
class AppViews;
class AppWindows;
}  // namespace vardo

namespace vardo::gallery {

// One picture: the window's view and the name of its file ("program" for program-de.png).
struct Shot {
  std::string name;
  QWidget* widget;
};

class Gallery {
 public:
  // Needs the QApplication. Makes a program folder of its own (removed again at the end), the
  // simulated programmer on COM1 with virtual time, and every window with its view.
  Gallery();
  ~Gallery();
  Gallery(const Gallery&) = delete;
  Gallery& operator=(const Gallery&) = delete;

  // Every window in the state a user sees in `language` (1 German, 2 English), in the order of the
  // gallery, the main window first.
  std::vector<Shot> prepare(int32_t language);

  AppWindows& windows();
  AppViews& views();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The suffix of a picture's file for `language`: "-de" or "-en".
std::string languageSuffix(int32_t language);

// The widget drawn as it is shown, in a 256-colour palette (small files, the same on every run).
QImage draw(QWidget* widget);

// Draws every window in both languages into `folder` as <name>-de.png and <name>-en.png; a file
// that already holds the same picture is left alone. The paths of the pictures, or an error text.
std::vector<std::string> drawAll(const std::string& folder, std::string& error);

}  // namespace vardo::gallery
