// SPDX-License-Identifier: GPL-3.0-or-later
// TF_FaderPult: blackout, fade, the two automatic toggles and the quick images.
#include "faderdesk/TF_FaderPult.h"

#include "settings/CoTypVar.h"

#include <cmath>

namespace vardo {

using CoTypVar::DMXSTART;

void TF_FaderPult::TB_BLACKOUTCHANGE() {
  if (TB_Blackout) {
    CoTypVar::BLACKOUTADR = SE_DmxBlOut.Value - 1;
    blackoutIndex_ = CoTypVar::BLACKOUTADR;
    OLDBLACKOUT = DMXARY[blackoutIndex_];
    DMXARY[blackoutIndex_] = 0;
  } else if (blackoutIndex_ >= 0) {
    // The value goes back to the channel that was blacked out, even when the blackout spin edit
    // was moved meanwhile: restoring it elsewhere would overwrite that channel and leave this one
    // dark.
    CoTypVar::BLACKOUTADR = blackoutIndex_;
    if (OLDBLACKOUT >= 0) DMXARY[blackoutIndex_] = OLDBLACKOUT;
    blackoutIndex_ = -1;
  }
  SETFADERPOS(DMXSTART);
}

void TF_FaderPult::TB_FADENCHANGE() {
  UFaderPult::UPDOWNFADE = true;
  UFaderPult::FDVAL = 0;
  UFaderPult::INCFD = 255.0 / (SE_DmxToggleTime.Value * 2.0);
}

void TF_FaderPult::fadeStep() {
  using namespace UFaderPult;
  // std::nearbyint in the default rounding mode takes halves to the even integer.
  if (UPDOWNFADE) {
    FDVAL = static_cast<int32_t>(std::nearbyint(FDVAL + INCFD));
    if (FDVAL > 255) {
      FDVAL = 255;
      UPDOWNFADE = false;
    }
  } else {
    FDVAL = static_cast<int32_t>(std::nearbyint(FDVAL - INCFD));
    if (FDVAL < 0) {
      FDVAL = 0;
      UPDOWNFADE = true;
    }
  }
  DMXARY[SE_DmxAdr1.Value - 1] = FDVAL;
  SETFADERPOS(DMXSTART);
}

void TF_FaderPult::startStopToggle(bool& run, DeskTimer& timer, int32_t& toggleAdr,
                                   const SpinEdit& adrEdit) {
  toggleAdr = adrEdit.Value;
  const bool wasRunning = run;
  run = !run;
  if (wasRunning) {
    timer.Enabled = false;
    DMXARY[toggleAdr - 1] = 0;
    SETFADERPOS(DMXSTART);
  } else {
    // Before the first toggle-timer tick of the run TOGGLETIME was never set; a zero interval
    // would never fire (or fire without pause), so the time spin edit serves then.
    const int32_t tenths = CoTypVar::TOGGLETIME >= SE_DmxToggleTime.MinValue
                               ? CoTypVar::TOGGLETIME
                               : SE_DmxToggleTime.Value;
    timer.Interval = tenths * 100;
    timer.Enabled = true;
  }
}

void TF_FaderPult::BTNFADERTOGGLE1CLICK() {
  startStopToggle(TOGGLERUN1, FaderToggleTi1, CoTypVar::TOGGLEADR1, SE_DmxAdr1);
}

void TF_FaderPult::BTNFADERTOGGLE2CLICK() {
  startStopToggle(TOGGLERUN2, FaderToggleTi2, CoTypVar::TOGGLEADR2, SE_DmxAdr2);
}

void TF_FaderPult::toggleTick(bool run, bool& flag, DeskTimer& timer, int32_t& toggleAdr,
                              const SpinEdit& adrEdit, int32_t msPerTenth) {
  toggleAdr = adrEdit.Value;
  CoTypVar::TOGGLETIME = SE_DmxToggleTime.Value;
  timer.Interval = CoTypVar::TOGGLETIME * msPerTenth;
  flag = !flag;
  if (run) {
    DMXARY[toggleAdr - 1] = flag ? 0 : 255;
    SETFADERPOS(DMXSTART);
  }
}

void TF_FaderPult::FADERTOGGLETI1TIMER() {
  if (!FaderToggleTi1.Enabled) return;
  toggleTick(TOGGLERUN1, TOGGLEFLG1, FaderToggleTi1, CoTypVar::TOGGLEADR1, SE_DmxAdr1, 100);
}

// Toggle 2 counts 205 ms per tenth: from its second period on it switches at a little more than
// half the rate of toggle 1 for the same time setting.
void TF_FaderPult::FADERTOGGLETI2TIMER() {
  if (!FaderToggleTi2.Enabled) return;
  toggleTick(TOGGLERUN2, TOGGLEFLG2, FaderToggleTi2, CoTypVar::TOGGLEADR2, SE_DmxAdr2, 205);
}

void TF_FaderPult::quickLoad(int n) {
  LOADDMXIMAGE(quickImageName(n));
  SC_DMXMIRROR(true);
  SETFADERPOS(DMXSTART);
}

void TF_FaderPult::quickSave(int n) { SAVEDMXIMAGE(quickImageName(n)); }

}  // namespace vardo
