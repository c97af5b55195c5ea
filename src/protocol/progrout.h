// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// progrout: the programmer's command set over the ComRt byte pipe. The PC is always the master:
// it sends a command byte (0xC0..0xFF) with its arguments and, for commands that have one, reads
// exactly one answer (the block read and the version query answer with a fixed count of bytes).
// Answers are neither framed nor numbered; the PC relies on the strict order of question and
// answer and drops pending input only at the synchronisation points.
//
// None of these routines opens or closes the link (except BOOTLOADERSTARTEN, which reopens it);
// callers bracket every job with ComRt::OPENCOM ... ComRt::CLOSECOM and start it with
// TESTPROGRAMMERREADY. Every wait goes through vardo::clock() (ComRt::DELAYMS, INCOM*), and every
// routine returns within the sum of its stated time-outs.
#include "link/Types.h"

#include <array>
#include <cstdint>
#include <string>

namespace vardo::progrout {

// ---- Programmer identity, set by every synchronisation -------------------------------------

inline constexpr int32_t VARDO = 164;      // the programmer's firmware answered
inline constexpr int32_t VARDOBL = 165;    // the programmer's bootloader answered
inline constexpr int32_t VEV8ERORE = 162;  // another programmer model (not accepted)

// What answered the last synchronisation: VARDO, VARDOBL, 0 before a connection, or the last
// unaccepted identification answer (-1 for none).
extern int32_t PROGRTYP;
extern int32_t PGVERS;     // firmware version byte (-1 when the answer was missing)
extern int32_t PGBLVERS;   // bootloader version byte
extern int32_t FLASHCODE;  // code of the storage flash; 0 when unknown
extern int32_t PGFILEANZ;  // storage slots: 4 or 16
// The last version data came whole: all four answers arrived and the slot count was 4 or 16.
// PGFILEANZ is otherwise a default, which must not choose what a command changes.
extern bool VERSIONSCOMPLETE;

// ---- Address mirrors and the last block read -----------------------------------------------

// Mirror of the programmer's target address pointer; -1 = unknown (the next access sends it).
extern int32_t AKTADR;
// Mirror of the programmer's DMX buffer address; -1 = unknown.
extern int32_t AKTDMXADR;
// The bytes of the last READAVRBLOCK; a byte that did not arrive is -1.
extern std::array<int32_t, 16> RDBLK;

// ---- Slot directory ------------------------------------------------------------------------

struct TFILENAMEREC {
  std::string FN;   // stored image name (at most 50 characters); later the slot's menu caption
  int32_t VNR = 0;  // version byte; 255 = empty slot
};
using FLNMRECARYTYPE = std::array<TFILENAMEREC, 16>;
extern FLNMRECARYTYPE FLNMRECARY;

// Back to the start-of-process values (identity 0, PGFILEANZ 16, mirrors -1, empty directory).
void resetState();

// ---- Connection and AVR commands ------------------------------------------------------------

// Synchronises and identifies (4 attempts, then the bootloader probe); reads the version data.
bool INITPROGRAMMER();
// Clears the identity and the mirrors, then INITPROGRAMMER: true when a programmer answered.
bool TESTPROGRAMMERREADY();
// True when the version data of the connection came whole (VERSIONSCOMPLETE); otherwise asks
// for it again, up to 3 times, after dropping pending input. Called before a command whose
// content depends on the slot count or the flash code.
bool CONFIRMVERSIONS();
// INITPROGRAMMER, then enters programming mode: true when the target answered 0x53.
bool INITPROGMODE();
// Lets the target run (0xD1).
void RELEASERESET();
// Holds the target in reset (0xD0, answer dropped).
void STOPAVR();
// Sends the target address unless the mirror already holds it (address 0 is always sent).
bool SETAVRADR(int32_t ADR);
// The byte at ADR, or -1.
int32_t READAVRBYTE(int32_t ADR);
// 16 bytes from ADR on into RDBLK: 0, or -1 when the first byte did not come.
int32_t READAVRBLOCK(int32_t ADR);
// Programs one byte (AT90S family): the byte as the programmer read it back, or -1.
int32_t PROGAVRBYTE(int32_t ADR, int32_t DATA);
// Loads DA[0..7] into the target's page buffer at ADR: true when the checksum answer matches.
bool MOVEAVRPAGE(int32_t ADR, const TDATARY& DA);
// Writes the loaded page (answer dropped).
void PROGAVRPAGE();
// Writes the lock byte: ISP instruction for codes >= 20, else the AT90S command 0xF3. True when
// the programmer answered (the answer's value is not evaluated); false means the command was
// not confirmed.
bool PROGAVRLOCK(int32_t DATA);
// Writes low, high and (when the catalogue says so) extended fuse byte; nothing below code 20.
// True when every fuse command was answered (always true below code 20).
bool PROGFUSEBITS(int32_t FE, int32_t FH, int32_t FL);
// Chip erase, then 100 ms.
void ERASEAVR();

// ---- Storage commands -----------------------------------------------------------------------

void SENDPRFILEANZ(int32_t ANZ);
void SENDFLASHSECT(int32_t NR);
// Erases the selected sector: the answer byte, or negative after 10000 ms.
int32_t CLRFLASHSEKTOR();
bool RESETFLASHPROG();
// The next 8 flash bytes into DA[0..7]: true when the checksum matches.
bool READBYTEFROMFLASH(TDATARY& DA);
// Writes one 32-byte block (up to 5 transfers on checksum mismatch, each logged): true when the
// block was accepted and programmed.
bool WRITEVARDOBYTEINFLASH(const TDATARY& DA);
bool MOVEDATINFLASHPAGEANDPROG();
bool PROGFLASHPAGEREST();
// Lets the programmer check the stored slot: true when it answers 6 (waits up to 12 s).
bool TESTFLASH(int32_t NR);
// Fills FLNMRECARY: true when all 16 entries were read.
bool READFILELISTFROMVARDO();
void SETRAMADR(int32_t ADR);
// The byte at the programmer's RAM address (which then advances), or negative.
int32_t READVARDORAM();

// ---- DMX commands ---------------------------------------------------------------------------

void DMXONOFF(bool ONFLG);
void SETDMXDATABYTE(int32_t DATA, int32_t DMXADR);
void STARTBLOVERDMX();
void STOPBLOVERDMX();
void OPENDMXTUNNEL();
void SENDBYTEOVERTUNNEL(int32_t DAT);
void SEND4BYTEOVERTUNNEL(int32_t DAT1, int32_t DAT2, int32_t DAT3, int32_t DAT4);
// Tunnel buffer level in percent, or the negative time-out value.
int32_t GETPGDMXBUFFERLEVEL();
// Reopens the link and starts the programmer's own bootloader (no answer is read).
void BOOTLOADERSTARTEN();

}  // namespace vardo::progrout
