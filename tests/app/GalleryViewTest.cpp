// SPDX-License-Identifier: GPL-3.0-or-later
// Every window as a user sees it, in German and in English (the gallery's pictures, drawn into
// the build folder): each picture holds a drawn window, its title and a known text are in the
// right language, and no text of any window is in the other language.
#include "QtTestApp.h"

#include "Gallery.h"
#include "app/AppWindows.h"
#include "app/QtAppViews.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vardo::test {
namespace {

using gallery::Gallery;
using gallery::Shot;

// Every text a window shows: its title, labels, buttons, menus and text boxes (one entry per line).
std::vector<QString> textsOf(QWidget* window) {
  std::vector<QString> texts{window->windowTitle()};
  auto add = [&texts](QString text) {
    text.remove(QLatin1Char('&'));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      if (!line.trimmed().isEmpty()) texts.push_back(line);
    }
  };
  for (QLabel* l : window->findChildren<QLabel*>()) add(l->text());
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) add(b->text());
  for (QPlainTextEdit* e : window->findChildren<QPlainTextEdit*>()) add(e->toPlainText());
  for (QMenu* m : window->findChildren<QMenu*>()) add(m->title());
  for (QAction* a : window->findChildren<QAction*>()) {
    if (!a->isSeparator()) add(a->text());
  }
  return texts;
}

bool contains(const std::vector<QString>& texts, const QString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class GalleryTest : public ::testing::Test {
 protected:
  GalleryTest() { qtTestApp(); }
  ~GalleryTest() override { CoVarStd::resetState(); }
};

struct Known {
  const char* name;
  const char* titleDe;
  const char* titleEn;
  const char* textDe;  // a text the window shows in German
  const char* textEn;  // ... and in English
};

const Known kKnown[] = {
    {"main-window", "VARDO2  /  VARDO3", "VARDO2  /  VARDO3", "Dateiname", "File name"},
    {"program", "AVR Programmieren", "Programming AVR", "Programmieren starten", "Start programming"},
    {"compare", "AVR mit Puffer vergleichen", "Compare AVR with buffer", "Pruefen", "Check"},
    {"read", "AVR  zuruecklesen", "Read back AVR", "Einlesen", "Read"},
    {"serial-number", "Seriennummer einstellen", "Set serial number", "Abbrechen", "Cancel"},
    {"memory", "HEX-Dump", "HEX-Dump", "Eingelesene Datei", "Loaded file"},
    {"cable", "Kabelbelegung", "Program connector", "Nadeladapter", "Needle adapter"},
    {"signature", "Signatur", "Signature", "Aufbau der Signatur (Info-Block) in der Programmdatei",
     "Layout of the signature (information block) in the program file"},
    {"slot-store", "Daten zum Programmer senden", "Transfer data to programmer", "Abbrechen", "Cancel"},
    {"about", "Copyright", "Copyright", "AVR - Programmer", "AVR - Programmer"},
    {"dmx-program", "Gerät ueber RS485 (DMX) programmieren", "Program fixture via RS485 (DMX)",
     "Versions.Nr.", "Version no."},
    {"fader-desk", "Fader-Pult", "Fader desk", "Blackout   Ein/Aus", "Blackout   on/off"},
    {"firmware-update", "Vardo  UpDate - Info", "Vardo  UpDate - Info", "Speicher im VARDO2 programmieren ...",
     "Program Vardo ..."},
    {"memory-map", "Speicherbelegung", "Memory map", "Passt in den Prozessor", "Fits the processor"},
    {"production", "Produktion", "Production", "Bediener", "Operator"},
};

// Pixels that differ from the window's most frequent colour (its background).
int drawnPixels(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  }
  int most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  return image.width() * image.height() - most;
}

TEST_F(GalleryTest, EveryWindowIsDrawnInBothLanguages) {
  const QString folder = QString::fromLatin1(VARDO_BINARY_DIR "/gallery");
  ASSERT_TRUE(QDir().mkpath(folder));
  Gallery g;
  for (const int language : {CoVarStd::DEUTSCH, CoVarStd::ENGLISH}) {
    const bool de = language == CoVarStd::DEUTSCH;
    const std::vector<Shot> shots = g.prepare(language);
    ASSERT_EQ(shots.size(), std::size(kKnown));
    for (size_t i = 0; i < shots.size(); ++i) {
      const Known& k = kKnown[i];
      SCOPED_TRACE(std::string(k.name) + gallery::languageSuffix(language));
      ASSERT_EQ(shots[i].name, k.name);
      const QImage picture = gallery::draw(shots[i].widget);
      EXPECT_GE(picture.width(), 200);
      EXPECT_GE(picture.height(), 80);
      // A window with its texts and controls, not a blank area.
      EXPECT_GT(drawnPixels(picture), 1000);
      EXPECT_TRUE(picture.save(folder + "/" + k.name + QString::fromStdString(gallery::languageSuffix(language)) + ".png"));
      EXPECT_EQ(shots[i].widget->windowTitle().toStdString(), de ? k.titleDe : k.titleEn);
      const auto texts = textsOf(shots[i].widget);
      EXPECT_TRUE(contains(texts, QString::fromUtf8(de ? k.textDe : k.textEn)));
    }
    // Drawn as the windows are live: the fader desk's channel numbers and values, the version of
    // the fixture firmware in the DMX dialog, the file's dump in the memory viewer.
    const auto desk = textsOf(shots[11].widget);
    EXPECT_TRUE(contains(desk, "24"));
    EXPECT_TRUE(contains(desk, "200"));
    EXPECT_TRUE(contains(textsOf(shots[10].widget), "2"));
    const auto memory = textsOf(shots[5].widget);
    EXPECT_TRUE(std::any_of(memory.begin(), memory.end(), [](const QString& t) { return t.startsWith("  000000 "); }));
  }
}

// Words that appear only in German texts of the program, and only in English ones.
const std::set<QString> kGermanWords = {
    "Datei", "Dateien", "Dateiname", "Daten", "Beenden", "Einlesen", "Speicher", "Programmieren",
    "programmieren", "starten", "abbrechen", "Abbrechen", "prüfen", "pruefen", "Pruefen", "löschen",
    "loeschen", "Loeschen", "schützen", "freigeben", "neu", "laden", "Puffer", "Prozessor", "Seriennummer",
    "einstellen", "Verbindung", "Zeit", "Adresse", "Eingelesene", "Kabelbelegung", "Belegung", "Stecker",
    "Buchse", "Ansicht", "Signatur", "Aufbau", "Gerät", "ueber", "über", "Ein", "Aus", "Faden", "schalten",
    "autom", "für", "Speichergröße", "Anz", "Datenbytes", "Programmierkabels", "Nadeladapter", "Best",
    "Variante", "Hauptspeicher", "Sonderfunktionen", "Hilfe", "Bereit", "noch", "nicht", "geprueft",
    "eingelesen", "Vergleich", "vergleichen", "Fehler", "zuruecklesen", "Versions", "Gleiche", "senden",
    "übertragen", "uebertragen", "Alle", "und", "der", "die", "das", "mit", "zum", "wird", "läuft",
    "Serien", "Typ", "Einstellung", "oeffnen", "speichern", "Speichergr", "Kennung", "Bytes dafür",
    "Stelle", "Titel", "Sekunden", "reserviert", "Hauptversion", "Geraetetyp", "Seitenlaenge", "Lesen",
    "Prog.-Daten", "Dateiliste", "Speicherplaetze", "Deutsch", "Binaer", "Verbindung", "pruefen"};
const std::set<QString> kEnglishWords = {
    "File", "Files", "file", "files", "Save", "Load", "Exit", "Read", "Check", "Cancel", "Start", "Erase",
    "Memory", "Data", "data", "Program", "program", "Compare", "Serial", "number", "Set", "Signature",
    "Sector", "Address", "address", "Time", "Help", "Special", "Type", "Size", "of", "the", "with", "and",
    "to", "not", "yet", "All", "on", "off", "Ready", "Error", "Programming", "programming",
    "Reading", "Reload", "Fixture", "fixture", "Loaded", "Needle", "adapter", "socket", "plug", "View",
    "Layout", "Transfer", "Show", "main", "Choose", "Test", "line", "Number", "English", "Fade",
    "Toggle", "Exit", "Cancel", "Processor", "Order", "variant", "reserve", "buffer", "chip", "blank"};

// Texts the program shows alike in both languages: captions kept from the window definition,
// names of formats and menus, and texts of windows defined in one language only.
const std::set<QString> kSameInBoth = {
    "Signature", "Copyright", "Fader-Pult", "Prog.Update", "VARDO  update", "Quick-Prog.", "BIN file",
    "HEX dump file", "Intel standard file (HEX-File)", "Intel extended file", "Tektronix hex file",
    "Tektronix ext. hex file", "Motorola S1 file", "Motorola S2 file", "Motorola S3 file", "Sector-Nr.",
    "Save", "Quick Load 1", "Quick Load 2", "Quick Load 3", "Quick Load 4", "<Deutsch>/English",
    "AVR - Programmer", "Datei in Puffer an/einfuegen", "Puffer in Datei speichern", "Reset-puls"};

std::vector<std::string> wordsOfTheOtherLanguage(const std::vector<QString>& texts, bool german) {
  static const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]+"));
  std::vector<std::string> found;
  for (QString text : texts) {
    if (kSameInBoth.count(text.trimmed())) continue;
    // File paths are names, whatever their words.
    if (text.startsWith(QLatin1Char('/')) && !text.contains(QLatin1Char(' '))) continue;
    // The mark of a processor taken from the image reads the same in both languages.
    text.remove(QStringLiteral("(File Info)"));
    // Umlauts are German whatever the word.
    bool hit = !german && text.contains(QRegularExpression(QStringLiteral("[ÄÖÜäöüß]")));
    for (auto it = word.globalMatch(text); it.hasNext() && !hit;) {
      const QString w = it.next().captured();
      hit = german ? kEnglishWords.count(w) > 0 : kGermanWords.count(w) > 0;
    }
    if (hit) found.push_back(text.toStdString());
  }
  return found;
}

TEST_F(GalleryTest, NoWindowShowsTextsOfTheOtherLanguage) {
  // The check finds what it is for.
  EXPECT_EQ(wordsOfTheOtherLanguage({"Datei oeffnen", "Load file"}, false), std::vector<std::string>{"Datei oeffnen"});
  EXPECT_EQ(wordsOfTheOtherLanguage({"Datei oeffnen", "Load file"}, true), std::vector<std::string>{"Load file"});
  EXPECT_EQ(wordsOfTheOtherLanguage({"Speichergröße"}, false).size(), 1u);
  Gallery g;
  for (const int language : {CoVarStd::DEUTSCH, CoVarStd::ENGLISH}) {
    const bool de = language == CoVarStd::DEUTSCH;
    for (const Shot& shot : g.prepare(language)) {
      SCOPED_TRACE(shot.name + gallery::languageSuffix(language));
      shot.widget->show();  // as it is shown: a dialog that hides rows shows them as they are
      EXPECT_EQ(wordsOfTheOtherLanguage(textsOf(shot.widget), de), std::vector<std::string>{});
      shot.widget->hide();
    }
  }
}

// The texts of every message, question and file dialog that the windows' commands show follow
// the language too: here the ones Qt supplies (buttons, file dialog) and the filters.
TEST_F(GalleryTest, TheFileDialogSpeaksTheProgramsLanguage) {
  Gallery g;
  for (const int language : {CoVarStd::DEUTSCH, CoVarStd::ENGLISH}) {
    const bool de = language == CoVarStd::DEUTSCH;
    g.prepare(language);
    QStringList filters;
    QString accept;
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        timer->stop();
        filters = dialog->nameFilters();
        accept = dialog->labelText(QFileDialog::Accept);
        dialog->reject();
      }
    });
    timer->start();
    g.views().FMain->actionOf("MI_Datei_Oeffnen")->trigger();
    delete timer;
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters.front(), de ? "Intel-HEX-Dateien (*.hex *.HEX *.ihx *.ihex)"
                                  : "Intel HEX files (*.hex *.HEX *.ihx *.ihex)");
    EXPECT_EQ(filters.back(), de ? "Alle Dateien (*)" : "All files (*)");
    EXPECT_EQ(filters.size(), 6);
    accept.remove(QLatin1Char('&'));
    EXPECT_EQ(accept, de ? QString::fromUtf8("Öffnen") : QString("Open"));
  }
}

}  // namespace
}  // namespace vardo::test
