// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TFVardo2Update: replaces the programmer's own firmware through the programmer's bootloader,
// which the PC speaks to directly over the link: presence query, page size, erase, the image as
// data words page by page with an acknowledgement per page, and the start of the new application.
// The window shows the current step and the progress; the update runs on the user-interface
// thread while the window is shown without being modal.
#include "avr/AvrControls.h"
#include "ui/Ui.h"

#include <cstdint>
#include <string>

namespace vardo {

namespace UVardo2Update {

// The next image address to send.
extern int32_t AKTADR;

// Bootloader commands.
inline constexpr int32_t kOnline = 241;
inline constexpr int32_t kPageSize = 242;
inline constexpr int32_t kClearPointer = 245;
inline constexpr int32_t kStartApp = 246;
inline constexpr int32_t kErase = 247;
inline constexpr int32_t kProgramPage = 248;
// Answers.
inline constexpr int32_t kOnlineAnswer = 10;
inline constexpr int32_t kAck = 6;
inline constexpr int32_t kRefused = 21;

// Results of PROGVARDO2 (PRGSTATUS).
inline constexpr int32_t kUpdateOk = 0;
inline constexpr int32_t kNoContact = 1;
inline constexpr int32_t kEraseFailed = 2;
inline constexpr int32_t kProgramFailed = 3;

// Words per page: the answer to 242 times 16, or 0 when none came.
int32_t GETPAGESIZE();
// A page size in words that an AVR can have: 16 x n with n a power of two from 1 to 16.
bool isAvrPageSize(int32_t words);
// Sends PS + 1 data words from AKTADR on (AKTADR advances by 2 per word).
void SENDPAGEDATA(int32_t PS);
// One data word (X1 low byte, X2 high byte) as four bytes in one write.
void SENDWORD(int32_t X1, int32_t X2);
// Programs the page just sent: true when the bootloader answered 6.
bool PROGAPPLIKATION();

// The text of a step or result in the current language (English for LANGUAGE 2, else German).
enum class Step { Connecting, Connected, Erasing, Erased, Programming, Done };
std::string stepText(Step step);
// The text of result 1 .. 3; empty for any other value.
std::string resultText(int32_t result);

// True when the file name (without folder) starts with one of the accepted prefixes of
// programmer firmware files, in any letter case.
bool isFirmwareFileName(const std::string& path);

// Back to the start-of-process values.
void resetState();

}  // namespace UVardo2Update

class TFVardo2Update : public Window {
 public:
  const char* windowName() const override { return "TFVardo2Update"; }

  std::string Caption = "Vardo  UpDate - Info";
  avr::Label L_Info;  // centred: the current step
  avr::ProgressBar PB_Prog;
  bool PB_ProgVisible = true;
  // Result of the last update: 0 success, 1 no contact, 2 erase failed, 3 programming failed.
  int32_t PRGSTATUS = 0;

  // Presence of the bootloader: two queries 500 ms apart.
  bool BL_ONLINE();
  void CLEARAVRPROGPOINTER();
  // Erase with one retry; true when the last answer was 6.
  bool ERASEAPPLIKATION();
  // The update itself: 0 .. 3.
  int32_t PROGVARDO2();
  // Restarts the programmer's application: false only when the bootloader refused (21).
  bool STARTAPP();
  // Shows the window, runs PROGVARDO2, reports a failure in a message box, hides the window.
  void PROGAVROVERBL();
  // A cancel request (vardo-cli on Ctrl-C): the update stops before the erase, or after the page
  // being written, with result 3; the programmer's application is then started as after any end.
  void cancel() { cancelRequested = true; }
  bool cancelRequested = false;

 private:
  void show(UVardo2Update::Step step);
  void step();
};

}  // namespace vardo
