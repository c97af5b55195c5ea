// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TFProgOverDMX: reprograms lighting fixtures over their DMX line. The programmer sends the
// bootloader frame that makes every fixture of the image's device type enter its bootloader, opens
// the byte tunnel to them, and the PC streams the image page by page, pacing itself by the fill
// level of the programmer's tunnel buffer. Nothing comes back from the fixtures.
//
// The run happens inside BTNPROGOVDMXCLICK on the user-interface thread; it lets the window
// process pending events at fixed points, which is when a click on the cancel button is seen.
#include "avr/AvrControls.h"
#include "settings/Translate.h"
#include "ui/Ui.h"

#include <cstdint>
#include <string>

namespace vardo {

namespace UProgOverDmx {
// The dialog's messages (German as the code writes them, English).
TextTable messages();
// The captions that TFProgOverDMX.SETLANGUAGE assigns.
CaptionTable captions();
// The text of a run that lost its programmer (German key of the message table).
inline constexpr const char* kContactLost =
    "Keine Antwort vom Programmer: die Geraete sind eventuell noch im Bootloader, bitte "
    "Programmierung wiederholen !";
// The dialog's translation: the input for LANGUAGE 1, the English text for 2, and "Text missing"
// for an English text not in the table and for any other language.
std::string LKORR(const std::string& text);

// Tunnel commands of the fixtures' bootloader.
inline constexpr int32_t kClearPointer = 245;
inline constexpr int32_t kStartMainCpu = 246;
inline constexpr int32_t kEraseApplication = 247;
inline constexpr int32_t kProgramPage = 248;
inline constexpr int32_t kVersionDone = 249;

// The four tunnel bytes of one data word (low byte first): for each byte a prefix (254 below 128,
// 255 from 128 on) and its 7-bit body masked with the prefix's word mask.
struct WordBytes {
  int32_t prefixLow, bodyLow, prefixHigh, bodyHigh;
};
WordBytes encodeWord(int32_t X1, int32_t X2);
}  // namespace UProgOverDmx

class TFProgOverDMX : public Window {
 public:
  const char* windowName() const override { return "TFProgOverDMX"; }

  // ---- What the dialog shows ---------------------------------------------------------------
  std::string Caption = "Spot ueber DMX programmieren";
  avr::Label LFSTitel{"Dateiname"};
  avr::Label LVersTitel1{"Versions.Nr."};
  avr::Label LVersTitel3{"Daten "};
  avr::Label LVersTitel2{"Prog.Buffer : "};
  avr::Label LInfoTitel{"Info :"};
  avr::Label LSFName;   // the image file, shortened
  avr::Label LVersNr;   // main version of the image
  avr::Label LProgDat;  // image size and " Bytes"
  avr::Label LInfo;     // the current step
  avr::CheckBox CB_VProg{"Gleiche Vers.Nr. programmieren"};
  avr::ProgressBar ProgBar;        // erase progress, then bytes sent
  avr::ProgressBar PB_ProgBuffer;  // the programmer's tunnel buffer in percent
  avr::PushButton BtnProgOvDmx{"Programmieren starten"};
  avr::PushButton BtnCancelProgOvDmx{"Programmieren abbrechen", false};
  avr::PushButton BtnBeenden{"Beenden"};

  // The cancel request: cleared at the start of a run, set by BtnCancelProgOvDmx.
  bool PROGESCFLG = false;
  // A run is in progress (the view keeps the dialog open meanwhile).
  bool RUNNING = false;
  // The next image address to send (the fixtures' write pointer, as far as the PC knows).
  int32_t AKTADR = 0;
  // The last run went through: every page was sent and the programmer answered to the end.
  bool LASTRUNOK = false;

  void FORMSHOW();
  void SETLANGUAGE(int32_t L);
  void BTNPROGOVDMXCLICK();
  void BTNCANCELPROGOVDMXCLICK();
  void BTNBEENDENCLICK();

  // Routines of the run.
  void CLEARAVRPROGPOINTER();
  void SENDWORD(int32_t X1, int32_t X2);
  // False when the programmer stopped answering the level reads (the rest of the page unsent).
  bool SENDPAGEDATA(int32_t PS);
  // Waits until the tunnel is empty, then programs the page just sent. False (nothing sent)
  // when the tunnel did not empty within its time limit: the programmer stopped answering.
  bool PROGAPPLIKATION();

  // A file name as LSFName shows it: over 40 characters it becomes its first 10 characters,
  // "..." and its last 36 characters (the view shows as much of the whole path as the row holds).
  static std::string shortFileName(const std::string& name);

 private:
  void showImageData();
  void showInfo(const std::string& germanText);
  void step();
  // Steps 5 .. 11 of a run, with the programmer ready and the image reloaded.
  void programFixtures();
  void finishRun();
  // Ends the run as failed: the red text that the fixtures may still be in their bootloader.
  void showContactLost();
  bool contactLost_ = false;
  void eraseFixtures();
  void bufferLevelToBar(int32_t level);
};

}  // namespace vardo
