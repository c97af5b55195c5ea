// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programming dialog: shows what is about to be programmed and, on one button, reloads the
// image, patches the serial number, erases, programs with the algorithm of the processor family,
// verifies, sets the lock bits, releases the target's reset and writes the history journal.
// Opens and closes the link around each run and each reset button.
#include "avr/AvrControls.h"
#include "avr/ChipWalk.h"
#include "avr/RunCause.h"
#include "production/Store.h"
#include "production/StoreFile.h"
#include "ui/Ui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vardo {

class TFSetBlSerNr;

class TProgAvr : public Window {
 public:
  // `serNrDialog` is the serial-number dialog that BtnSetSerNr opens (not owned).
  explicit TProgAvr(TFSetBlSerNr& serNrDialog);
  const char* windowName() const override { return "TProgAvr"; }

  std::string Caption = "AVR Programmieren";
  // Fixed labels before the values.
  avr::Label LabelFName{"Datei-Name"};
  avr::Label LabelProz{"Prozessor-Typ"};
  avr::Label LabelProzSize{"Speichergröße"};
  avr::Label LabelAnzData{"Anz.Datenbytes"};
  avr::Label LabelDataInfo{"Daten-Info"};
  avr::Label LabelInfo{"Info :"};
  avr::Label LabelPages{"Seiten zu senden"};
  // Values.
  avr::Label LSFName, LProz, LProzSize, LAnzData, LSDataInfo, LInfo;
  // How many flash pages the run will send of the pages the image spans ("33 von 512"): after an
  // erase the pages holding only 0xFF are left out. Hidden for the byte-wise families.
  avr::Label LPages;
  avr::Label LSerienNr{"Serien-Nr.", colours::Default, colours::Black, false};
  avr::Label LSerienNrDP{":", colours::Default, colours::Black, false};
  avr::Label LSerNr{"", colours::Default, colours::Black, false};
  avr::PushButton BtnSetSerNr{"Ser.Nr. einstellen", true, false};
  avr::CheckBox CBReloadFile{"Datei neu laden", true};
  avr::CheckBox ChErase{"Proz.löschen", true};
  avr::CheckBox ChVerify{"Daten prüfen", false};
  // The verify also reads the pages left out after the erase and checks that they hold 0xFF.
  // Kept in the program folder (ProgChecks.txt), not in the settings file.
  avr::CheckBox ChVerifyAll{"Alle Seiten prüfen", false};
  avr::CheckBox ChSetLock{"Proz.schützen", true};
  avr::CheckBox ChReset{"Reset freigeben", true};
  avr::PushButton BtnProgAvr{"Programmieren starten"};
  avr::PushButton BtnRes{"Reset-Puls"};
  avr::PushButton BtnResetOn{"Reset ON"};
  avr::PushButton BtnProgCancel{"Prog. abbrechen", true, false};
  avr::PushButton BtnBeenden{"Beenden"};
  avr::ProgressBar ProgBar;

  // The cancel request; false at the start of each run, set only by BtnProgCancel.
  bool PROGESC = false;
  // A programming run is in progress: the buttons that would start another link job, open the
  // serial-number dialog or close the dialog are disabled meanwhile and their handlers do nothing.
  bool RUNNING = false;
  // How the last programming run ended: true only when everything it did went without error.
  bool LASTRUNOK = false;
  // The serial text patched into the image the last run programmed; empty when none was.
  std::string LASTSERIAL;
  // The last run went as far as changing the chip (erasing or programming it).
  bool CHIPCHANGED = false;
  // Asked after a failed run that changed the chip, with the link still open, before the run's
  // serial number is given back: true keeps the number used, since the chip may hold it (the
  // programmer went away in the middle of the run). Unset: the number is given back.
  std::function<bool()> keepSerialAfterFailure;
  // Where the last run's programming lost the programmer: the address of the page (page-wise
  // families) or byte it was writing when no answer (or a wrong one) came; -1 when it did not.
  // LOSTVALUE is the byte a byte-wise write read back (-1: no answer).
  int32_t LOSTADR = -1;
  int32_t LOSTVALUE = -1;
  // The first difference the last run's verify found, and how many bytes differ from there on.
  avr::ChipDifference FIRSTDIFF;
  avr::DifferenceCount DIFFCOUNT;
  // Why the last run failed, under the error line: where the programmer was lost, the verify's
  // first difference and count, a cancel and where it came; empty after a good run.
  avr::Label LCause{"", colours::Default, colours::Red, false};
  // Told after each run's connection test whether the programmer answered (the main window's
  // status follows it).
  std::function<void(bool answered)> programmerAnswered;
  // How far the last run's programming wrote the chip: the last address of the last page sent to
  // be written (page-wise families) or of the last byte that read back right; -1 when it wrote
  // none (an erase alone writes nothing).
  int32_t REACHEDADR = -1;

  // The desktop program's runs follow the line settings of the program folder (LineStore.txt):
  // each board is begun in the store they name (its serial number and its started entry) before
  // any device command, and its result entry is written after. vardo-cli keeps its own boards.
  bool followLineStore = false;
  // The store and pool of the line settings; hidden without them.
  avr::Label LStore{"", colours::Default, colours::Black, false};

  void FORMSHOW();
  void FORMACTIVATE();
  void SHOWAVRDATA();
  void SETLANGUAGE(int32_t L);

  void BTNPROGAVRCLICK();
  void BTNRESCLICK();
  void BTNRESETONCLICK();
  void BTNPROGCANCELCLICK();
  void BTNSETSERNRCLICK();
  void BTNBEENDENCLICK();
  // The erase box changes which pages are sent; the all-pages box is kept for the next start.
  void CHERASECLICK();
  void CHVERIFYALLCLICK();
  // Fills LPages from the buffer, the processor and the erase box.
  void showPageCount();

  // Family algorithms: true when programmed without error.
  bool PROGATMEGA();
  bool PROGTINY();
  bool PROGAT90SXXXX();

  // Buffer address of offset 4 of the serial-number area (behind the marker A5 55 AA 01), or 0.
  static int32_t TSTBLSERPATCHPOS();
  // Programmer number (two digits at least) followed by the serial number (six digits at least).
  static std::string MRGSERNR(int32_t blSerNr, int32_t blPgNr);
  // Writes serial text (of BLSERNR and BLPGNR), date/time and order variant into the area at
  // `snpp` and saves the patched image beside the image file ("..._Patched.HEX").
  static void PATCHSERNR(int32_t snpp);
  // The name of the patched image file beside `fileName`: its extension (up to four letters and
  // digits after the last dot of the name, at least one a letter) replaced by "_Patched.HEX", or
  // that appended to a name without one. Empty for a path that names no file in a folder.
  static std::string patchedFileName(const std::string& fileName);

  // A reason to refuse the run before anything is erased (a processor the catalogue does not
  // know, an image larger than the chip, no byte to program), or empty.
  std::string refusalReason() const;

 private:
  TFSetBlSerNr& serNrDialog_;

  void setRunning(bool running);
  void showStep(const std::string& germanText);
  void showError(const std::string& text);
  // The run cannot start (no programmer, no programming mode): an error box, and the same text
  // on the info line, so that the line never names the previous run's result for this one.
  void showNoConnection(const std::string& germanText);
  // Whether this run reloads the image file: the box is ticked, a file is named, and a copy read
  // from a chip is replaced only when the user confirms.
  bool reloadWanted();
  bool reloadImage(bool reload);
  bool programAndCheck();
  bool programPagewise();
  bool verifyChip();
  void finishRun(bool ok, int32_t snpp);
  // Fills LCause after a failed run, with the link still open.
  void explainFailure();
  // Where the cancel came (-1: before the chip was touched) and whether it came while checking.
  int32_t cancelAdr_ = -1;
  bool cancelWhileChecking_ = false;
  // The verify could not put the target into programming mode.
  bool verifyNotStarted_ = false;
  // Reserves the serial number of the chip about to be programmed and shows it; false (with the
  // reason in an error box and the info line) when none can be reserved.
  bool reserveSerialNumber();
  void showNextSerialNumber();
  // The line settings read at activation, and the store they name.
  std::optional<production::LineStore> line_;
  std::unique_ptr<production::Store> store_;
  std::optional<production::BoardStart> started_;
  std::optional<int32_t> startedNumber_;
  void openLineStore();
  // Begins the board in the line's store; false (with the reason shown) when it must not be
  // touched.
  bool beginLineBoard();
  void finishLineBoard();
  // The step whose command the programmer did not answer (German key of the message table),
  // named after the error line; empty when none.
  std::string unconfirmedStep_;
  // The page-wise programming of this run needed its second attempt.
  bool secondAttempt_ = false;
  void resetButton(bool pulse);
  // Shows the state and lets events through (a status text before a wait).
  void step();
  // The same for each step of a programming or verify loop: the Ui may take it less often.
  void loopStep();
};

}  // namespace vardo
