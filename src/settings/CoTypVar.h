// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CoTypVar: the processor catalogue, the settings globals with their file "DefaultW.dat", the
// Quick-Prog list and the journals ("HistoryW.TXT", "LogW.TXT", "PrzFileAssW.TXT").
// The language setting lives beside it in CoVarStd; the programmer identity (PROGRTYP, PGVERS,
// PGFILEANZ ...) and the slot directory belong to the protocol unit.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vardo::CoTypVar {

// ---------------------------------------------------------------------------------------------
// Processor catalogue
// ---------------------------------------------------------------------------------------------

// Device codes (8-bit named constants; codes are passed as 32-bit signed).
inline constexpr uint8_t AT89S8252 = 0;
inline constexpr uint8_t AT90S1200 = 1;
inline constexpr uint8_t AT90S2313 = 2;
inline constexpr uint8_t AT90S2323 = 3;
inline constexpr uint8_t AT90S4414 = 4;
inline constexpr uint8_t AT90S8515 = 5;
inline constexpr uint8_t AT90S4433 = 6;
inline constexpr uint8_t AT90S8535 = 7;
inline constexpr uint8_t ATMEGA8 = 20;
inline constexpr uint8_t ATMEGA48 = 20;  // the same code as ATMEGA8; always named "ATMEGA 8"
inline constexpr uint8_t ATMEGA16 = 21;
inline constexpr uint8_t ATMEGA8515 = 22;
inline constexpr uint8_t ATMEGA32 = 23;
inline constexpr uint8_t ATMEGA64 = 24;
inline constexpr uint8_t ATMEGA128 = 25;
inline constexpr uint8_t ATMEGA103 = 26;
inline constexpr uint8_t ATMEGA161 = 27;
inline constexpr uint8_t ATMEGA323 = 28;
inline constexpr uint8_t AT90PWM3 = 29;
inline constexpr uint8_t AT90PWM316 = 30;
inline constexpr uint8_t ATMEGA164 = 31;
inline constexpr uint8_t ATMEGA324 = 32;
inline constexpr uint8_t AT90CAN128 = 33;
inline constexpr uint8_t ATMEGA328 = 34;
inline constexpr uint8_t ATMEGA168 = 35;
inline constexpr uint8_t ATMEGA88 = 36;
inline constexpr uint8_t TINY2313 = 40;
inline constexpr uint8_t ATINY13 = 50;
inline constexpr uint8_t ATINY45 = 51;
inline constexpr uint8_t ATINY25 = 52;
inline constexpr uint8_t ATINY44 = 53;
inline constexpr uint8_t ATINY24 = 54;
inline constexpr uint8_t CPU_GEN_64MB = 238;
inline constexpr uint8_t CPU_GEN_32MB = 239;
inline constexpr uint8_t CPU_GEN_16MB = 240;
inline constexpr uint8_t CPU_GEN_8MB = 241;
inline constexpr uint8_t CPU_GEN_4MB = 242;
inline constexpr uint8_t CPU_GEN_2MB = 243;
inline constexpr uint8_t CPU_GEN_1MB = 244;
inline constexpr uint8_t CPU_GEN_512KB = 245;
inline constexpr uint8_t CPU_GEN_256KB = 246;
inline constexpr uint8_t CPU_GEN_128KB = 247;
inline constexpr uint8_t CPU_GEN_64KB = 248;
inline constexpr uint8_t CPU_GEN_32KB = 249;
inline constexpr uint8_t CPU_GEN_16KB = 250;

// Family ranges, by which the programming workflow picks its procedure.
inline constexpr uint8_t AT90BEGIN = 0;    // AT89S8252 and the AT90S devices: 0 .. 19
inline constexpr uint8_t AT90END = 19;
inline constexpr uint8_t ATMEGABEGIN = 20;  // ATmega, AT90PWM, AT90CAN: 20 .. 39
inline constexpr uint8_t ATMEGAEND = 39;
inline constexpr uint8_t ATINYEND = 59;     // ATtiny: TINY2313 (40) .. 59
// Upper end of the range 20 .. 60 for which the main window shows the fuse bytes.
inline constexpr uint8_t ATMEGAEXTFUSE = 60;
inline constexpr uint8_t CPU_GEN_START = 230;  // generic CPUs of a given memory size: 230 .. 250
inline constexpr uint8_t CPU_GEN_END = 250;

// Programmer type codes answered when the connection is initialised (not processor codes).
inline constexpr uint8_t VEV8ERORE = 162;
inline constexpr uint8_t VARDO = 164;    // programmer application running
inline constexpr uint8_t VARDOBL = 165;  // programmer bootloader running

// One row of the catalogue.
struct ProzRow {
  int32_t code;
  const char* constant;  // the constant's name, e.g. "ATMEGA8"
  const char* name;      // display name, e.g. "ATMEGA 8"
  int32_t sizeInByte;    // program memory
  int32_t pageByte;      // page size for page-wise programming
  bool exFuse;           // has an extended fuse byte
};

// Every code the catalogue knows, in ascending code order.
std::span<const ProzRow> prozCatalogue();
// The row of `pt`, or nullptr for a code without an entry.
const ProzRow* findProz(int32_t pt);

// Display name; empty for a code without an entry.
std::string GETPROZNAME(int32_t pt);
// Program memory in bytes; 0 for a code without an entry.
int32_t GETPROZSIZEINBYTE(int32_t pt);
// Page size in bytes; 64 for a code without an entry.
int32_t GETPROZPAGEBYTE(int32_t pt);
// True for the devices with an extended fuse byte (24, 25, 29 .. 36).
bool GETPROZEXFUSE(int32_t pt);

// ---------------------------------------------------------------------------------------------
// Settings globals. All start as 0 / empty; LOADDEFAULTDATA sets the defaults and reads the file.
// Strings are cut to 255 bytes (8 for BLBSTVAR) at a UTF-8 character boundary when loaded.
// ---------------------------------------------------------------------------------------------

inline constexpr int QUICKLISTSIZE = 20;
inline constexpr std::size_t MAXTEXTLEN = 255;
inline constexpr std::size_t BLBSTVARLEN = 8;

extern int32_t AKTPORT;           // serial port number 1 .. 10 (COM1 .. COM10)
extern std::string AKTFILENAME;   // full path of the current image file
extern int32_t FILEFORMAT;        // format code of the current file
extern int32_t PROZTYP;           // selected processor type
extern int32_t DUMMY1;            // reserved; lines 5 and 6 of the settings file
extern int32_t BAUD;              // link speed (the main window forces 115200 after loading)
// Quick-Prog list, indexed 1 .. 20 like the menu entries; element 0 is unused.
extern std::array<std::string, QUICKLISTSIZE + 1> FILENAMEARY;
extern std::array<int32_t, QUICKLISTSIZE + 1> FILEFORMATARY;
extern std::array<int32_t, QUICKLISTSIZE + 1> PROZTYPARY;
// Packed fuses: low in bits 0-7, high in bits 8-15, extended in bits 16-23.
extern std::array<int32_t, QUICKLISTSIZE + 1> FUSEARY;
extern std::string AKTFILEPATH;   // folder the file dialogs open in (trailing '/')
extern int32_t FUSELOW;
extern int32_t FUSEHIGH;
extern int32_t FUSEEXT;
extern int32_t NUXCRMPRTNR;       // kept in the file only
extern int32_t AKTVLSERNR;        // kept in the file only
extern int32_t BLSERNR;           // next bootloader serial number; also in the history journal
extern int32_t BLPGNR;            // serial-number patching parameter
extern std::string BLBSTVAR;      // serial-number patching parameter, at most 8 characters

// Fader desk values (set by the fader desk; not in the settings file).
extern int32_t DMXSTART;
extern int32_t BLACKOUTADR;
extern int32_t TOGGLEADR1;
extern int32_t TOGGLEADR2;
extern int32_t TOGGLETIME;

// ---------------------------------------------------------------------------------------------
// Settings file "DefaultW.dat" (program folder, 97 lines, CR LF)
// ---------------------------------------------------------------------------------------------

inline constexpr const char* DEFAULTFILENAME = "DefaultW.dat";
inline constexpr int DEFAULTFILELINES = 97;

// Sets the defaults, then reads the file; creates it with the defaults when it is missing.
void LOADDEFAULTDATA();
// Writes the file from the current values, replacing it.
void SAVEDEFAULTDATA();
// Puts AKTFILENAME with its format, processor and fuses at the head of the Quick-Prog list.
void SETAKTFILEINQUICKLIST();
// FUSELOW, FUSEHIGH and FUSEEXT as a Quick-Prog entry keeps them: low in bits 0-7, high in 8-15,
// extended in 16-23 (wrapping instead of overflowing when a settings file brought values above 255).
int32_t packedFuses();

// ---------------------------------------------------------------------------------------------
// Journals (program folder; never report anything, never fail the caller)
// ---------------------------------------------------------------------------------------------

inline constexpr const char* HISTORYFILENAME = "HistoryW.TXT";
inline constexpr const char* LOGFILENAME = "LogW.TXT";
inline constexpr const char* PROZFILEASSNAME = "PrzFileAssW.TXT";
inline constexpr int32_t LOGNODATA = 2147483647;  // APPENDLOGFILE writes the text alone

// One record of "PrzFileAssW.TXT": 276 bytes, numbers 32-bit little-endian.
struct TPROZFILEASS {
  std::string FN;  // at most 250 bytes
  int32_t FF = 0;  // file format
  int32_t PT = 0;  // processor type
  int32_t PS = 0;  // always 0, not read
  int32_t FL = 0;
  int32_t FH = 0;
  int32_t FE = 0;
};
inline constexpr std::size_t PROZFILEASSSIZE = 276;
inline constexpr std::size_t PROZFILEASSFNLEN = 250;
// The record's bytes, byte for byte.
std::array<uint8_t, PROZFILEASSSIZE> encodeProzFileAss(const TPROZFILEASS& rec);
TPROZFILEASS decodeProzFileAss(const uint8_t* bytes);

// "Prog-Datum/Zeit : <date>/<time>  Datei : <AKTFILENAME>  SerNr : <serNr>"; the serial part
// only for a chip that got a serial number patched in.
void APPENDHISTORYFILE(std::optional<int32_t> serNr);
// TXT, then two blanks and DATA unless DATA is LOGNODATA.
void APPENDLOGFILE(const std::string& txt, int32_t data);
// Stores or replaces the record of AKTFILENAME with the current format, processor and fuses.
void SETPROZFILEASS();
// Restores format, processor and fuses remembered for AKTFILENAME, when a record exists; true
// then.
bool GETPROZFILEASS();

// Back to the start-of-process values (everything 0 / empty), and forgets that the user was told
// about an unwritable program folder.
void resetState();

}  // namespace vardo::CoTypVar
