// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one byte pipe between the PC and the programmer: the programmer's USB bridge when one with a
// known description is attached, else the serial COM port. Nothing here reports an error: a
// receive that gets nothing returns -1, and the caller decides what that means.
#include "link/Types.h"

#include <cstdint>
#include <string>

namespace vardo::ComRt {

// The USB bridge is the transport in use (cleared only by CREATECOM).
extern bool D2XXAKT;
// The bridge is open and its last queue query succeeded.
extern bool D2XXRUN;
// Bytes fetched from the bridge into D2XXUnit::FT_IN_BUFFER by the last fetch.
extern int32_t RDBFCNT;
// Index in FT_IN_BUFFER of the next byte to hand out.
extern int32_t RDPOS;

// Creates the serial port object (from the installed SerialPort factory) and clears the bridge
// state. Called once at start-up.
void CREATECOM();
// CLOSECOM, then destroys the serial port object.
void DESTROYCOM();
// Opens the link: a bridge with a known description wins; otherwise the COM port
// GETPORTNAME(PRT) at BR baud. Every caller passes CoTypVar::AKTPORT and CoTypVar::BAUD.
void OPENCOM(int32_t PRT, int32_t BR);
// Closes the COM port; a healthy bridge stays open for the rest of the run.
void CLOSECOM();

// Sends one byte (the low 8 bits of DAT).
void OUTCOM(int32_t DAT);
// Sends the four bytes as one write.
void OUTCOM4BT(int32_t DB1, int32_t DB2, int32_t DB3, int32_t DB4);
// Sends the eight bytes as one write.
void OUTCOM8BT(int32_t DB1, int32_t DB2, int32_t DB3, int32_t DB4, int32_t DB5, int32_t DB6,
               int32_t DB7, int32_t DB8);
// Sends 33 bytes as one write: CB, then the low byte of DA[0] ... DA[31].
void OUTCOM32DBT(int32_t CB, const TDATARY& DA);

// The next received byte 0..255, or -1 when none arrived within 500 ms.
int32_t INCOM();
// The same with a time-out of 30 ms.
int32_t INCOMFST();
// The same with a time-out of DLY ms (a negative DLY counts as 0).
int32_t INCOMDLY(int32_t DLY);
// Drops pending input. On the bridge only the bytes already fetched go; bytes still queued in the
// device come with later receives.
void CLEARINCOM();

// Sleeps DLY ms through vardo::clock(); 0 returns at once.
void DELAYMS(uint16_t DLY);
// "COM1" ... "COM10" for 1 ... 10; "COM1" for any other number.
std::string GETPORTNAME(int32_t PNR);
// Deletes the regular files named "COM1" ... "COM255" in the program folder (only there: files of
// that name in the folder the program was started from belong to the user).
void USBFLAGSLOESCHEN();

// What the last OPENCOM reached: the USB bridge's device description when the bridge is in use,
// else the device path the COM port resolved to ("COM3" through the port map, a path as given).
std::string portDevice();
// Why the COM port of the last OPENCOM could not be opened, as an errno value; 0 when it opened
// (or the bridge is in use). PortDiagnostics turns it into a message.
int portOpenError();

// vardo-cli: connect the COM port to this device path instead of GETPORTNAME(PRT); empty goes
// back to the port number. Cleared by resetState.
void setPortPath(const std::string& path);

// Back to the start-of-process values (no serial port object, bridge not in use), D2XXUnit's
// included. The installed serial port factory and bridge backend are left as they are.
void resetState();

}  // namespace vardo::ComRt
