// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// RWFiles: every load of an image file into the image buffer and every save of the buffer goes
// through LOADFILE and SAVEFILE, which pick the reader or writer of a format code from one table.
// Beside the dispatch live the conventions that all readers and writers share.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vardo::RWFiles {

// Format codes.
inline constexpr int8_t BINFILE = 0;
inline constexpr int8_t HEXFILE = 1;
inline constexpr int8_t INTSTHEX = 2;
inline constexpr int8_t INTEXHEX = 3;
inline constexpr int8_t TEKTHEX = 4;
inline constexpr int8_t TEKTEXHEX = 5;
inline constexpr int8_t MOTS1 = 6;
inline constexpr int8_t MOTS2 = 7;
inline constexpr int8_t MOTS3 = 8;

using Reader = std::string (*)(const std::string& fileName);
using Writer = std::string (*)(const std::string& fileName);

// One row of the dispatch table.
struct FormatEntry {
  int32_t code;
  const char* constant;  // "BINFILE", "HEXFILE", ...
  const char* nameEn;    // display names
  const char* nameDe;
  Reader reader;
  Writer writer;
};

// The format with code `code`, or nullptr for a code outside 0 .. 8.
const FormatEntry* findFormat(int32_t code);

// Loads the file into the image buffer with the reader of FILETYP, then runs GETDATAINFO.
// Empty result = success, else the message to show. A file that gave no data (or a single byte)
// also shows a message box (through vardo::ui()) and returns the short no-data text.
std::string LOADFILE(const std::string& AKTFILENAME, int32_t FILETYP);
// Writes the image range with the writer of FILETYP. Empty result = success. Never changes the buffer.
std::string SAVEFILE(const std::string& AKTFILENAME, int32_t FILETYP);
// Display name of a format code in the current language ("Unknown format" for any other code).
std::string GETFILETYPSTR(int32_t FILEFORMAT);
// The format a file's name extension names, letter case ignored: ".hex" Intel standard, ".s19"
// S1, ".s28" S2, ".s37" S3, ".srec" and ".mot" S3, ".bin" binary. A `remembered` code of the
// same reader is kept (Intel extended for ".hex", any Motorola code for ".srec" and ".mot"),
// and so is `remembered` for any other name.
int32_t formatForFileName(const std::string& name, int32_t remembered);

// ---------------------------------------------------------------------------------------------
// Conventions shared by the readers and writers.
// ---------------------------------------------------------------------------------------------

inline constexpr std::size_t MAXTEXTLEN = 255;

// Messages are English when LANGUAGE is ENGLISH, German otherwise.
bool englishMessages();
// `en` or `de` by the current language.
const char* byLanguage(const char* en, const char* de);
// `text` cut to `limit` bytes at a UTF-8 character boundary.
std::string limitText(std::string text, std::size_t limit = MAXTEXTLEN);

// "File : <name> reset error": a reader could not open its file (the buffer is left as it was).
std::string resetErrorMessage(const std::string& fileName);
// "In File no data found !  -->  Format OK ?": a file gave no image data.
std::string noDataMessage();
// "Disk write error or disk full" / "Schreibfehler oder Diskette voll".
std::string writeErrorMessage();
// The writers never wrap an address: a format whose addresses reach up to `limit` (0xFFFF or
// 0xFFFFFF) refuses an image range outside 0 .. limit with "Stop address to high (max "FFFF"
// allowed)" (the digits of the limit) and writes nothing. Empty when the range fits.
std::string addressRangeRefusal(int32_t limit);

// Opens a file for reading. Fails (nullptr) for a missing or unreadable file and for a folder;
// never blocks on a pipe without a writer. The stream is fully buffered.
std::FILE* openForReading(const std::string& fileName);
// Opens a file for writing, fully buffered; nullptr on failure. A file is not touched until
// finishWriting: the bytes go to a temporary file beside it that replaces it only when complete,
// so that a failed write leaves the old file as it was. A device or pipe is written directly.
std::FILE* createForWriting(const std::string& fileName);
// Flushes and closes a written file and puts it in the place of the old one; false (the old file
// intact) when any write, the flush, the close or the replacement failed.
bool finishWriting(std::FILE* f);
// Closes a file of createForWriting without keeping what was written: the old file stays.
void discardWriting(std::FILE* f);

}  // namespace vardo::RWFiles
