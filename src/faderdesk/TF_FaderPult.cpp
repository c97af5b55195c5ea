// SPDX-License-Identifier: GPL-3.0-or-later
// TF_FaderPult: the model routines, opening and closing, and the send timer.
#include "faderdesk/TF_FaderPult.h"

#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/ProgramFolder.h"

#include <algorithm>
#include <cstdio>

namespace vardo {

namespace UFaderPult {

// Holds a DMX image, a mirror of what was last sent and 24 fader positions, and lets the send
// timer carry changes from one to the next. Each tick reads the faders into the image, sends the
// entries that differ from the mirror, refreshes the labels and then copies the image to the
// mirror. Code that changes the image within the visible bank must therefore call SETFADERPOS, or
// the next tick puts the old fader values back. SHOWMOD prepares this state before the timer runs,
// and closeDesk ends it once per showing.
bool UPDOWNFADE = false;
int32_t FDVAL = 0;
double INCFD = 0;

void resetState() {
  UPDOWNFADE = false;
  FDVAL = 0;
  INCFD = 0;
}

}  // namespace UFaderPult

using CoTypVar::DMXSTART;

std::string TF_FaderPult::quickImageName(int n) {
  return "DmxQuickImage_" + std::to_string(n) + "1.dat";
}

std::string TF_FaderPult::quickLoadCaption(int n) { return "Quick Load " + std::to_string(n); }

void TF_FaderPult::SETLANGUAGE(int32_t L) {
  if (L != 1 && L != 2) return;
  const bool de = L == 1;
  captions.caption = de ? "Fader-Pult" : "Fader desk";
  captions.startLabel = de ? "DMX-Adr. Fader 1 :" : "DMX address of fader 1 :";
  captions.blackoutLabel = de ? "Adr. Blackout : " : "Blackout address : ";
  captions.blackout = de ? "Blackout   Ein/Aus" : "Blackout   on/off";
  captions.fade = de ? "Faden" : "Fade";
  captions.toggle = de ? "Fader autom. schalten" : "Toggle fader automatically";
  captions.toggleAdrLabel = de ? "Adr für   0 <--> 255 : " : "Address for   0 <--> 255 : ";
  captions.toggleTimeLabel = de ? "Zeit in 1/10s" : "Time in 1/10 s";
  captions.exit = de ? "Beenden" : "Exit";
  ui().refresh(*this);
}

TF_FaderPult::TF_FaderPult() { FORMCREATE(); }

void TF_FaderPult::FORMCREATE() {
  DMXSTART = 0;
  DMXSTARTOLD = -2;
  TOGGLERUN1 = TOGGLERUN2 = false;
  TOGGLEFLG1 = TOGGLEFLG2 = false;
  SHVALMODE = SHDEC;
  DMXARY.fill(0);
  DMXMARY.fill(0);
}

// At the upper limit fader 24 lands on index kLastBankStart + 23 = ANZDMXCH, the last entry that
// is sent.
int32_t TF_FaderPult::bankStart(int32_t DMXBASE) { return std::clamp(DMXBASE, 0, kLastBankStart); }

// ---- Model routines -----------------------------------------------------------------------------

void TF_FaderPult::SAVEDMXIMAGE(const std::string& FN) {
  UFaderPult::writeDmxImage(programFile(FN), DMXARY);
}

UFaderPult::DmxImageRead TF_FaderPult::LOADDMXIMAGE(const std::string& FN) {
  const auto result = UFaderPult::readDmxImage(programFile(FN), DMXARY);
  if (result == UFaderPult::DmxImageRead::Loaded) {
    // Only the sent channels: the entries above them are kept as the file has them.
    for (int32_t i = 0; i <= UFaderPult::ANZDMXCH; ++i) DMXARY[i] = std::clamp(DMXARY[i], 0, 255);
  }
  return result;
}

void TF_FaderPult::SC_DMXMIRROR(bool SCF) {
  if (SCF) {
    // Image values lie in 0 .. 255, so -1 differs from each of them and forces a resend.
    DMXMARY.fill(-1);
  } else {
    DMXMARY = DMXARY;
  }
}

void TF_FaderPult::GETFADERPOS(int32_t DMXBASE) {
  const int32_t base = bankStart(DMXBASE);
  // Positions count down from the top: position 55 stores the value 200.
  for (int k = 0; k < kFaderCount; ++k) DMXARY[base + k] = kMaxPosition - SbDmx[k];
}

void TF_FaderPult::SETFADERPOS(int32_t DMXBASE) {
  const int32_t base = bankStart(DMXBASE);
  for (int k = 0; k < kFaderCount; ++k) setFaderPosition(k, kMaxPosition - DMXARY[base + k]);
}

std::string TF_FaderPult::valueText(int32_t value) const {
  char text[16];
  switch (SHVALMODE) {
    case SHHEX:
      std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value) & 0xFFu);
      return text;
    case SHPRZ:
      // Integer division rounds down: 128 gives 50, 254 gives 99, and only 255 gives 100.
      return std::to_string(value * 100 / 255);
    default:
      return std::to_string(value);
  }
}

void TF_FaderPult::SHOWFADERVAL(int32_t DMXBASE) {
  const int32_t base = bankStart(DMXBASE);
  if (DMXBASE != DMXSTARTOLD) {
    for (int k = 0; k < kFaderCount; ++k) L_DmxAdr[k] = std::to_string(base + k + 1);
    DMXSTARTOLD = DMXBASE;
  }
  for (int k = 0; k < kFaderCount; ++k) {
    // The comparison needs the old mirror, so this has to run before SC_DMXMIRROR(false).
    if (DMXARY[base + k] != DMXMARY[base + k]) L_DmxVal[k] = valueText(DMXARY[base + k]);
  }
}

// ---- Opening and closing ------------------------------------------------------------------------

void TF_FaderPult::SHOWMOD() {
  LOADDMXIMAGE(kStdImage);
  SE_DmxSA.set(DMXSTART + 1);
  SE_DmxBlOut.set(CoTypVar::BLACKOUTADR);
  // Comes before SHOWFADERVAL so that all 24 value labels are filled, and makes the first tick
  // send the full image.
  SC_DMXMIRROR(true);
  SETFADERPOS(DMXSTART);
  SHOWFADERVAL(DMXSTART);
  // A blackout still down from the previous showing is released here. This has to follow the load
  // and precede the reset of OLDBLACKOUT, so that the held value replaces the 0 saved in the
  // image.
  setBlackout(false);
  OLDBLACKOUT = -1;
  progrout::DMXONOFF(true);
  DmxSendTimer.Enabled = true;
  open_ = true;
  ui().showWindow(*this, true);
  // Closed by its own close control or by Escape: the same steps as Btn_Exit, so that the image
  // is kept and the send timer never writes to the link after the desk is gone.
  closeDesk();
}

void TF_FaderPult::closeDesk() {
  // Btn_Exit, FORMCLOSE and the end of SHOWMOD all lead here; the first one does the work and the
  // others return.
  if (!open_) return;
  open_ = false;
  progrout::DMXONOFF(false);
  SAVEDMXIMAGE(kStdImage);
  CoTypVar::BLACKOUTADR = SE_DmxBlOut.Value;
  CoTypVar::TOGGLEADR1 = SE_DmxAdr1.Value;
  CoTypVar::TOGGLEADR2 = SE_DmxAdr2.Value;
  CoTypVar::TOGGLETIME = SE_DmxToggleTime.Value;
  DmxSendTimer.Enabled = false;
}

void TF_FaderPult::BTN_EXITCLICK() {
  closeDesk();
  ui().hideWindow(*this);
}

void TF_FaderPult::FORMCLOSE() { closeDesk(); }

// ---- Send timer ---------------------------------------------------------------------------------

void TF_FaderPult::DMXSENDTIMERTIMER() {
  // A tick that was already queued when the desk closed must not reach the link.
  if (!DmxSendTimer.Enabled || !open_) return;
  // Read under the old DMXSTART first: after a bank change these positions would overwrite the new
  // bank's channels. With 25 in the spin edit, DMXSTART becomes 24 and the faders then show
  // channels 25 .. 48.
  GETFADERPOS(DMXSTART);
  if (SE_DmxSA.Value != DMXSTART + 1) {
    DMXSTART = SE_DmxSA.Value - 1;
    SETFADERPOS(DMXSTART);
    SC_DMXMIRROR(true);
  }
  bool sent = false;
  for (int32_t i = 0; i <= UFaderPult::ANZDMXCH; ++i) {
    if (DMXARY[i] == DMXMARY[i]) continue;
    progrout::SETDMXDATABYTE(DMXARY[i], i);
    std::string value = std::to_string(DMXARY[i]);
    value.resize(3, ' ');
    LDA = "Dat : " + value + "   Adr " + std::to_string(i + 1);
    sent = true;
  }
  if (sent) {
    SHOWFADERVAL(DMXSTART);
    SC_DMXMIRROR(false);
  }
  ++TIMERCNT;
  // Runs after the sending loop, so the value computed here goes out on the next tick.
  if (TB_Faden) fadeStep();
}

// ---- What the view forwards ---------------------------------------------------------------------

void TF_FaderPult::setFaderPosition(int k, int32_t position) {
  if (k < 0 || k >= kFaderCount) return;
  SbDmx[k] = std::clamp(position, 0, kMaxPosition);
}

void TF_FaderPult::setBlackout(bool down) {
  // Without this check a second "down" would store the blacked-out 0 in OLDBLACKOUT and lose the
  // real value.
  if (down == TB_Blackout) return;
  TB_Blackout = down;
  TB_BLACKOUTCHANGE();
}

void TF_FaderPult::setFaden(bool down) {
  if (down == TB_Faden) return;
  TB_Faden = down;
  // Pressing and releasing both restart the ramp at 0, rising. A time of 10 gives a step of 255 /
  // 20 = 12.75 per tick.
  TB_FADENCHANGE();
}

}  // namespace vardo
