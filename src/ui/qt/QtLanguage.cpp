// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt/QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace vardo {
namespace {

// Switches Qt's own texts between German and built-in English by installing or removing one
// translator. The translator is loaded on first need and kept afterwards, so switching back to
// German does not read the file again.
bool german = false;
std::unique_ptr<QTranslator> translator;  // installed while German and found
bool installed = false;

}  // namespace

void setQtLanguage(bool wantGerman) {
  // A failed load counts as settled: with no translator, installed is false as expected, and
  // asking for German again does not repeat the search.
  if (wantGerman == german && installed == (wantGerman && translator)) return;
  german = wantGerman;
  if (installed) {
    QCoreApplication::removeTranslator(translator.get());
    installed = false;
  }
  if (!german || !QCoreApplication::instance()) return;
  if (!translator) {
    auto t = std::make_unique<QTranslator>();
    if (!t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      return;  // not installed here: Qt's texts stay English
    }
    translator = std::move(t);
  }
  installed = QCoreApplication::installTranslator(translator.get());
}

bool qtLanguageIsGerman() { return german; }

bool qtGermanTranslationInstalled() { return installed; }

}  // namespace vardo
