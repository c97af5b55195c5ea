// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/ProgTexts.h"

#include "settings/CoVarStd.h"

#include <array>
#include <utility>

namespace vardo::Prog {
namespace {

using Pair = std::pair<const char*, const char*>;

// Supplies the texts of programming runs in German or English by two routes. Fixed status lines go
// through LKORR, which uses the German wording as the key into this table; the other texts are
// built by functions of their own. Both read CoVarStd::LANGUAGE at the moment of the call, so a
// text already returned keeps its language. The left column must match the callers' strings byte
// for byte, dots and umlauts included: changing one side alone turns the English text into "Text
// missing".
constexpr std::array<Pair, 16> kTable{{
    {"AVR --> Reset Puls !!!", "AVR --> reset pulsed !!!"},
    {"AVR --> gestoppt !!!", "AVR --> deactivated !!!"},
    {"Prozessor löschen !!!", "Erase processor !!!"},
    {"Programmieren läuft ....", "Program is running ..."},
    {"Daten prüfen ....", "Compare data ..."},
    {"Lock - Bits gesetzt !!!", "Set lock - bits"},
    {"Reset freigeben !!!", "Reset off !!!"},
    {"Programmieren ohne Fehler beendet !!!", "Programming finished with no errors !!!"},
    {"Fehler beim Programmieren / Progr. abgebrochen !!!",
     "Programing error / programming canceled !!!"},
    {"Fehler beim Prüfen !!!", "Test error !!!"},
    {"Datei wird neu geladen ....", "Reload file ..."},
    {"Datei erfolgreich geladen", "Read file successful"},
    {"Keine Verbindung um AVR-Prozessor", "Connection to AVR not ready"},
    {"Keine Verbindung zum Programmer", "Programmer not ready"},
    // Appended to the error line when the programmer did not answer a lock or fuse command.
    {"Lock - Bits nicht bestätigt !!!", "Lock - bits not confirmed !!!"},
    {"Fuse - Bits nicht bestätigt !!!", "Fuse - bits not confirmed !!!"},
}};

// The composed texts test for English alone, so any other language falls back to German here,
// where LKORR would give "Text missing".
bool english() { return CoVarStd::LANGUAGE == CoVarStd::ENGLISH; }

}  // namespace

std::string LKORR(const std::string& text) {
  std::string result = "Text missing";
  if (CoVarStd::LANGUAGE == CoVarStd::DEUTSCH) result = text;
  if (CoVarStd::LANGUAGE == CoVarStd::ENGLISH) {
    for (const auto& [german, englishText] : kTable) {
      // The scan goes on after a match, so if a German key stood in the table twice, the later
      // pair would win.
      if (text == german) result = englishText;
    }
  }
  return result;
}

// For 40000 bytes and a chip of 32768 the English line gives the image size, the chip size, then
// the name; the German one puts the name before the chip size.
std::string imageTooLargeText(int32_t imageBytes, int32_t chipBytes, const std::string& chipName) {
  const std::string image = std::to_string(imageBytes);
  const std::string chip = std::to_string(chipBytes);
  if (english()) {
    return "Data of " + image + " bytes do not fit into the " + chip + " bytes of the " +
           chipName + " !!!";
  }
  return "Daten (" + image + " Bytes) größer als Speicher des " + chipName + " (" + chip +
         " Bytes) !!!";
}

std::string unknownProcessorText(int32_t code) {
  const std::string c = std::to_string(code);
  if (english()) return "Unknown processor type " + c + " !!!";
  return "Unbekannter Prozessor-Typ " + c + " !!!";
}

std::string onlyErasedBytesText() {
  if (english()) return "The data hold only $FF bytes - nothing to program !!!";
  return "Die Daten enthalten nur $FF-Bytes - nichts zu programmieren !!!";
}

std::string chipDataText() {
  return english() ? "<data read from the chip, not saved>" : "<Daten aus dem Prozessor, nicht gespeichert>";
}

std::string reloadOverChipDataQuestion(const std::string& fileName) {
  if (english()) {
    return "The buffer holds the data read from the chip (not saved).\n\nReload the file " + fileName +
           " and program it instead ?";
  }
  return "Der Puffer enthält die aus dem Prozessor gelesenen Daten (nicht gespeichert).\n\nStattdessen "
         "die Datei " + fileName + " neu laden und programmieren ?";
}

}  // namespace vardo::Prog
