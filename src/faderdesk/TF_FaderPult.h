// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fader desk: 24 faders over a bank of 24 consecutive DMX channels, a blackout button, a fade
// ramp, two automatic toggles and four quick images. Plain C++: the fields below are what the
// window's controls show and hold, the handlers are what the controls and timers run. The view
// (TF_FaderPultView) draws the controls, forwards fader positions and spin-edit values, and calls
// the three timer handlers from its QTimers; tests call them directly.
//
// Nothing listens to the faders: the send timer polls their positions every 50 ms, sends every
// channel whose value differs from the mirror of what was last sent, and refreshes the labels.
#include "faderdesk/DmxImageFile.h"
#include "ui/Ui.h"

#include <array>
#include <cstdint>
#include <string>

namespace vardo {

namespace UFaderPult {

// The fade ramp: rising while UPDOWNFADE, current value FDVAL, step per send-timer tick INCFD.
extern bool UPDOWNFADE;
extern int32_t FDVAL;
extern double INCFD;

// Back to the start-of-process values of the fade ramp.
void resetState();

}  // namespace UFaderPult

// A spin edit: the value is kept within MinValue .. MaxValue whatever is assigned.
struct SpinEdit {
  int32_t MinValue;
  int32_t MaxValue;
  int32_t Value;
  void set(int32_t v) { Value = v < MinValue ? MinValue : (v > MaxValue ? MaxValue : v); }
};

// A timer's settings; the view keeps a QTimer in step with them after every handler.
struct DeskTimer {
  int32_t Interval;  // milliseconds
  bool Enabled;
};

class TF_FaderPult : public Window {
 public:
  using TDMXARY = UFaderPult::TDMXARY;

  static constexpr int kFaderCount = 24;
  // Highest bank start index: fader 24 then shows channel 511.
  static constexpr int32_t kLastBankStart = UFaderPult::ANZDMXCH + 1 - kFaderCount;
  static constexpr int32_t kMaxPosition = 255;
  // The longest toggle period in tenths of a second that the time spin edit takes.
  static constexpr int32_t kMaxToggleTime = 6000;

  // Display modes of the value labels.
  static constexpr int32_t SHDEC = 0;
  static constexpr int32_t SHHEX = 1;
  static constexpr int32_t SHPRZ = 2;

  static constexpr const char* kStdImage = "StdDmxAry02.dat";
  // "DmxQuickImage_11.dat" ... "DmxQuickImage_41.dat" for n = 1 ... 4.
  static std::string quickImageName(int n);

  // The captions: those of the window definition (German) until SETLANGUAGE gives the English
  // ones. The quick-image buttons read the same in both languages.
  struct Captions {
    std::string caption = "Fader-Pult";
    std::string startLabel = "DMX-Adr. Fader 1 :";
    std::string blackoutLabel = "Adr. Blackout : ";
    std::string blackout = "Blackout   Ein/Aus";
    std::string fade = "Faden";
    std::string toggle = "Fader autom. schalten";
    std::string toggleAdrLabel = "Adr für   0 <--> 255 : ";
    std::string toggleTimeLabel = "Zeit in 1/10s";
    std::string save = "Save";
    std::string exit = "Beenden";
  };
  Captions captions;
  // "Quick Load 1" ... "Quick Load 4".
  static std::string quickLoadCaption(int n);
  // German captions for 1, English for 2; any other value changes nothing.
  void SETLANGUAGE(int32_t L);

  // Creation at program start: runs FORMCREATE.
  TF_FaderPult();
  const char* windowName() const override { return "TF_FaderPult"; }

  // ---- The model ------------------------------------------------------------------------------
  TDMXARY DMXARY{};   // the current DMX image
  TDMXARY DMXMARY{};  // value of each entry as last sent and shown; -1 = send and show again
  int32_t DMXSTARTOLD = -2;  // bank start whose channel numbers the labels show
  int32_t SHVALMODE = SHDEC;
  int32_t OLDBLACKOUT = -1;  // value of the blackout channel while blackout is on
  int32_t TIMERCNT = 0;
  bool TOGGLERUN1 = false;
  bool TOGGLERUN2 = false;
  bool TOGGLEFLG1 = false;
  bool TOGGLEFLG2 = false;

  // ---- The controls ---------------------------------------------------------------------------
  // Fader positions SbDmx1 ... SbDmx24: 0 at the top, 255 at the bottom; the value is 255 - position.
  std::array<int32_t, kFaderCount> SbDmx{};
  std::array<std::string, kFaderCount> L_DmxAdr;  // channel number of each fader
  std::array<std::string, kFaderCount> L_DmxVal;  // value of each fader's channel
  SpinEdit SE_DmxSA{1, kLastBankStart + 1, 1};
  SpinEdit SE_DmxBlOut{1, kLastBankStart + 1, 1};
  SpinEdit SE_DmxAdr1{1, kLastBankStart + 1, 1};
  SpinEdit SE_DmxAdr2{1, kLastBankStart + 1, 1};
  SpinEdit SE_DmxToggleTime{5, kMaxToggleTime, 10};
  bool TB_Blackout = false;  // down = blackout on
  bool TB_Faden = false;     // down = fade running
  std::string LDA;           // the last value sent
  DeskTimer DmxSendTimer{50, false};
  DeskTimer FaderToggleTi1{1000, true};
  DeskTimer FaderToggleTi2{1000, true};

  // ---- Model routines -------------------------------------------------------------------------
  // Writes DMXARY to the file FN of the program folder; a file that cannot be written is ignored.
  void SAVEDMXIMAGE(const std::string& FN);
  // Reads the file FN of the program folder into DMXARY. A missing, unreadable or short file
  // leaves the image as it was; values of the sent channels are clamped to 0 .. 255.
  UFaderPult::DmxImageRead LOADDMXIMAGE(const std::string& FN);
  // SCF true: every mirror entry := -1; false: the mirror := the image.
  void SC_DMXMIRROR(bool SCF);
  // Entry DMXBASE + k - 1 := 255 - position of fader k, k = 1 .. 24.
  void GETFADERPOS(int32_t DMXBASE);
  // Position of fader k := 255 - entry DMXBASE + k - 1, k = 1 .. 24.
  void SETFADERPOS(int32_t DMXBASE);
  // Refreshes the channel-number labels (on a new bank) and the value labels that changed.
  void SHOWFADERVAL(int32_t DMXBASE);

  // ---- Window ---------------------------------------------------------------------------------
  void FORMCREATE();
  // Prepares the desk, switches the DMX output on and shows the desk modally; returns when it has
  // closed. The link must be open and the programmer checked. However the window closes, the
  // closing steps of Btn_Exit have run when this returns.
  void SHOWMOD();
  // True from SHOWMOD until the closing steps ran.
  bool isOpen() const { return open_; }

  // ---- Handlers -------------------------------------------------------------------------------
  void BTN_EXITCLICK();
  // The window closes by another route (its close control, Escape): the closing steps of
  // BTN_EXITCLICK, unless they already ran.
  void FORMCLOSE();
  void TB_BLACKOUTCHANGE();
  void TB_FADENCHANGE();
  void BTNFADERTOGGLE1CLICK();
  void BTNFADERTOGGLE2CLICK();
  void BTNQCKLOAD1CLICK() { quickLoad(1); }
  void BTNQCKLOAD2CLICK() { quickLoad(2); }
  void BTNQCKLOAD3CLICK() { quickLoad(3); }
  void BTNQCKLOAD4CLICK() { quickLoad(4); }
  void BTNQCKSAVE1CLICK() { quickSave(1); }
  void BTNQCKSAVE2CLICK() { quickSave(2); }
  void BTNQCKSAVE3CLICK() { quickSave(3); }
  void BTNQCKSAVE4CLICK() { quickSave(4); }
  void DMXSENDTIMERTIMER();
  void FADERTOGGLETI1TIMER();
  void FADERTOGGLETI2TIMER();

  // ---- What the view forwards -----------------------------------------------------------------
  // A person moved fader k (0 .. 23) to `position` (clamped to 0 .. 255).
  void setFaderPosition(int k, int32_t position);
  // The toggle buttons: a change of state runs its change handler, the same state does nothing.
  void setBlackout(bool down);
  void setFaden(bool down);

 private:
  void quickLoad(int n);
  void quickSave(int n);
  void closeDesk();
  void fadeStep();
  void startStopToggle(bool& run, DeskTimer& timer, int32_t& toggleAdr, const SpinEdit& adrEdit);
  void toggleTick(bool run, bool& flag, DeskTimer& timer, int32_t& toggleAdr,
                  const SpinEdit& adrEdit, int32_t msPerTenth);
  // The bank start kept within 0 .. kLastBankStart.
  static int32_t bankStart(int32_t DMXBASE);
  std::string valueText(int32_t value) const;

  bool open_ = false;
  int32_t blackoutIndex_ = -1;  // the channel index blacked out while TB_Blackout is down
};

}  // namespace vardo
