// SPDX-License-Identifier: GPL-3.0-or-later
#include "UsageTexts.h"

#include "Options.h"

#include "settings/CoVarStd.h"

#include <utility>

namespace vardo::cli {
namespace {

// Whole texts first, then the phrases of composed texts (replaced wherever they occur, in this
// order: a longer phrase before the shorter one it holds).
const std::pair<const char*, const char*> kPhrases[] = {
    {"--fuses takes EXT:HIGH:LOW in hexadecimal, e.g. FF:D9:E1", "--fuses nimmt EXT:HIGH:LOW hexadezimal, z. B. FF:D9:E1"},
    {"--station takes 1..99 (with three digits the serial texts would repeat another station's)",
     "--station nimmt 1..99 (mit drei Ziffern wiederholten die Seriennummern die einer anderen Station)"},
    {"--expect-sha256 takes the 64 hexadecimal digits of a SHA-256 (as sha256sum prints it)",
     "--expect-sha256 nimmt die 64 Hexadezimalziffern eines SHA-256 (wie sha256sum sie ausgibt)"},
    {"--repeat takes a board count 1..1000000 (or none: until Ctrl-C)",
     "--repeat nimmt eine Platinenzahl 1..1000000 (oder keine: bis Strg-C)"},
    {"--port takes COM1..COM10 or a device path", "--port nimmt COM1..COM10 oder einen Gerätepfad"},
    {"--source takes flash, ram, storage or buffer", "--source nimmt flash, ram, storage oder buffer"},
    {"--block takes a number from 0 to 511", "--block nimmt eine Zahl von 0 bis 511"},
    {"--source buffer needs an image file", "--source buffer braucht eine Image-Datei"},
    {"--processor goes with --map", "--processor nur zusammen mit --map"},
    {"--yes and --no exclude each other", "--yes und --no schliessen einander aus"},
    {"--operator takes a NAME", "--operator nimmt einen NAMEN"},
    {"one image FILE is required", "eine Image-Datei FILE ist nötig"},
    {"one firmware FILE is required", "eine Firmware-Datei FILE ist nötig"},
    {"one OUTPUT file is required", "eine Ausgabedatei OUTPUT ist nötig"},
    {"one record FILE is required", "eine Protokolldatei FILE ist nötig"},
    {"expected one FILE", "eine Datei FILE erwartet"},
    {"expected INPUT and OUTPUT", "INPUT und OUTPUT erwartet"},
    {"expected at most one FOLDER", "höchstens einen Ordner FOLDER erwartet"},
    {"expected a slot number and an image file", "eine Platznummer und eine Image-Datei erwartet"},
    {"expected the slot count 4 or 16", "die Platzanzahl 4 oder 16 erwartet"},
    {"' is not a number from 1 to 16", "' ist keine Zahl von 1 bis 16"},
    {"no CH=VALUE given", "kein CH=VALUE angegeben"},
    {"expected init or status", "init oder status erwartet"},
    {"a database is needed: --store CONNINFO or VARDO_STORE (the program folder needs no store command)",
     "eine Datenbank ist nötig: --store CONNINFO oder VARDO_STORE (der Programmordner braucht keinen store-Befehl)"},
    {"--lang must be de or en", "--lang nimmt de oder en"},
    {"--lang takes de or en", "--lang nimmt de oder en"},
    {"unexpected argument '", "unerwartetes Argument '"},
    {"missing path in '", "Pfad fehlt in '"},
    {"missing value for ", "Wert fehlt für "},
    {"unknown option ", "unbekannte Option "},
    {"unknown format '", "unbekanntes Format '"},
    {" needs a value", " braucht einen Wert"},
    {" is required", " ist nötig"},
    {"slot '", "Platz '"},
    {" takes ", " nimmt "},
};

}  // namespace

// Translates a finished usage message by search and replace over a table of English and German
// phrases. Commands pass plain English to usageError, which calls this just before the text is
// reported and printed. The result depends on the language set by then, so main applies --lang
// first. Text that matches no phrase stays in English.
std::string usageText(const std::string& text) {
  if (cliLanguage() != CoVarStd::DEUTSCH) return text;
  std::string out = text;
  // Each pair works on the result of the pairs before it, so order matters. "--lang takes de or
  // en" has to match as a whole first; if " takes " came earlier, the message would end up as
  // "--lang nimmt de or en". For the same reason a German text must not contain an English phrase
  // that stands later in the table.
  for (const auto& [en, de] : kPhrases) {
    const std::string from(en), to(de);
    // The search resumes behind the inserted German, so a translation that held its own English
    // phrase could not loop forever. For "unknown option --foo" the 15 characters of "unknown
    // option " at position 0 become the 18 of "unbekannte Option ", and the next search starts at
    // 18, leaving --foo as it is.
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
  }
  return out;
}

}  // namespace vardo::cli
