// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/RWFiles.h"

#include "buffer/MemRout.h"
#include "formats/BinFile.h"
#include "formats/HexField.h"
#include "formats/HexDump.h"
#include "formats/IntelHex.h"
#include "formats/Motorola.h"
#include "formats/Tektronix.h"
#include "settings/CoVarStd.h"
#include "settings/FileReplacement.h"
#include "ui/Ui.h"

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vardo::RWFiles {
namespace {

// The table's writer type takes a file name only, so these three bind the record kind. Loading
// needs no such wrappers: LOADMOTOROLA takes the address width from each record, and all three
// Motorola rows share it.
std::string saveMotorolaS1(const std::string& name) { return SAVEMOTOROLA(name, 1); }
std::string saveMotorolaS2(const std::string& name) { return SAVEMOTOROLA(name, 2); }
std::string saveMotorolaS3(const std::string& name) { return SAVEMOTOROLA(name, 3); }

// The two Intel codes share one reader and one writer and differ in their display name only.
constexpr std::array<FormatEntry, 9> kFormats{{
    {BINFILE, "BINFILE", "Bin - file", "Binaer - Datei", LOADBINFILE, SAVEBINFILE},
    {HEXFILE, "HEXFILE", "HEX-Dump - file", "HEX-Dump - Datei", LOADHEXDUMP, SAVEHEXDUMP},
    {INTSTHEX, "INTSTHEX", "Intel standard format", "Intel Standard Format", LOADINTELHEX, SAVEINTELHEX},
    {INTEXHEX, "INTEXHEX", "Intel extended format", "Intel Extended Format", LOADINTELHEX, SAVEINTELHEX},
    {TEKTHEX, "TEKTHEX", "Tektronix standard format", "Tektronix Standard Format", LOADTEKTRONICS,
     SAVETEKTRONICS},
    {TEKTEXHEX, "TEKTEXHEX", "Tektronix extended format", "Tektronix Extended Format", LOADTEKTRONICSEXT,
     SAVEEXTTEKTRONICS},
    {MOTS1, "MOTS1", "Motorola S1 file", "Motorola S1 Datei", LOADMOTOROLA, saveMotorolaS1},
    {MOTS2, "MOTS2", "Motorola S2 file", "Motorola S2 Datei", LOADMOTOROLA, saveMotorolaS2},
    {MOTS3, "MOTS3", "Motorola S3 file", "Motorola S3 Datei", LOADMOTOROLA, saveMotorolaS3},
}};

// UTF-8 bytes after the first of a character have the top bits 10. In "ü" (C3 BC) the test holds
// for BC, not for C3.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The platform's file-exists test: false for a folder.
bool fileExists(const std::string& name) {
  struct stat st {};
  // stat follows symbolic links, so a link whose target is gone counts as not found. Pipes and
  // devices pass here; openForReading sorts out the devices later.
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A name of at most 30 characters whole, a longer one as its first 10 characters, "..." and its
// last 31 characters (counted in bytes, moved to UTF-8 character boundaries).
std::string shortenedName(const std::string& name) {
  if (name.size() <= 30) return name;
  // name[head] is the first byte dropped. If it continues a character, the cut moves back and
  // leaves that character out whole; the tail moves forward for the same reason. A plain ASCII
  // name of 60 bytes gives bytes 0 to 9, "..." and bytes 29 to 59.
  std::size_t head = 10;
  while (head > 0 && isContinuationByte(name[head])) --head;
  std::size_t tail = name.size() - 31;
  while (tail < name.size() && isContinuationByte(name[tail])) ++tail;
  return name.substr(0, head) + "..." + name.substr(tail);
}

}  // namespace

// Searches by the code field, so the order of the rows does not matter. The pointer leads into the
// constant table and stays valid for the whole run.
const FormatEntry* findFormat(int32_t code) {
  for (const auto& f : kFormats) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

std::string LOADFILE(const std::string& AKTFILENAME, int32_t FILETYP) {
  if (!fileExists(AKTFILENAME)) {
    MemRout::CLEARMEM();
    return limitText("Error :  File not found  : " + AKTFILENAME);
  }
  std::string result;
  if (const FormatEntry* f = findFormat(FILETYP)) {
    result = f->reader(AKTFILENAME);
  } else {
    MemRout::CLEARMEM();
  }
  // A reader's own message goes out unchanged, before the range is looked at and without a message
  // box.
  if (!result.empty()) return result;

  MemRout::GETDATAINFO();
  if (MemRout::MEMSTARTADR >= MemRout::MEMSTOPADR) {
    const std::string shown = shortenedName(AKTFILENAME);
    const std::string box = englishMessages()
                                ? "No data found in file : " + shown + " !  -->  Format OK ?"
                                : "Keine Daten in der Datei : " + shown + " gefunden !  -->  Format OK ?";
    ui().messageBox(MsgKind::Plain, limitText(box), Buttons::Ok);
    return noDataMessage();
  }
  return {};
}

std::string SAVEFILE(const std::string& AKTFILENAME, int32_t FILETYP) {
  // Compared in plain byte order: empty names and names starting below "!" are refused.
  if (!(AKTFILENAME > std::string("!"))) return "Error in filename !!!";
  const FormatEntry* f = findFormat(FILETYP);
  if (!f) return {};
  return f->writer(AKTFILENAME);
}

std::string GETFILETYPSTR(int32_t FILEFORMAT) {
  const FormatEntry* f = findFormat(FILEFORMAT);
  if (!f) return byLanguage("Unknown format", "Unbekanntes Format");
  return byLanguage(f->nameEn, f->nameDe);
}

int32_t formatForFileName(const std::string& name, int32_t remembered) {
  struct Extension {
    const char* ext;
    int32_t code;
    bool exact;  // names the record type itself, not only the reader
  };
  static constexpr Extension kExtensions[] = {
      {".hex", INTSTHEX, false}, {".s19", MOTS1, true},   {".s28", MOTS2, true},   {".s37", MOTS3, true},
      {".srec", MOTS3, false},   {".mot", MOTS3, false},  {".bin", BINFILE, false}};
  // Searching for both characters at once finds a dot only if no slash follows it:
  // "/data.v2/image" stops at the slash and keeps the remembered format.
  const auto dot = name.find_last_of("./");
  if (dot == std::string::npos || name[dot] != '.') return remembered;
  std::string ext = name.substr(dot);
  // The cast is needed because tolower is undefined for negative values, which bytes above 127
  // would be where char is signed.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const Extension& e : kExtensions) {
    if (ext != e.ext) continue;
    const FormatEntry* kept = findFormat(remembered);
    // Equal function pointers mean that the remembered format can read this file too. With MOTS1
    // remembered, ".srec" stays MOTS1, but ".s28" is exact and gives MOTS2. The second lookup
    // cannot be null as long as each code in kExtensions has a row in kFormats.
    const bool sameReader = kept && kept->reader == findFormat(e.code)->reader;
    return sameReader && !e.exact ? remembered : e.code;
  }
  return remembered;
}

bool englishMessages() { return CoVarStd::LANGUAGE == CoVarStd::ENGLISH; }

// Returns one of the two pointers as passed, without a copy, so both texts must outlive the use of
// the result; string literals do.
const char* byLanguage(const char* en, const char* de) { return englishMessages() ? en : de; }

std::string limitText(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[cut] exists because the text is longer than the limit. With limit 255 and a two-byte
  // character at 254 and 255, byte 255 is a continuation, so the cut moves to 254.
  std::size_t cut = limit;
  while (cut > 0 && isContinuationByte(text[cut])) --cut;
  text.resize(cut);
  return text;
}

std::string resetErrorMessage(const std::string& fileName) {
  return limitText("File : " + fileName + " reset error");
}

std::string noDataMessage() {
  return byLanguage("In File no data found !  -->  Format OK ?", "Keine Daten in der Datei gefunden !  -->  Format OK ?");
}

std::string writeErrorMessage() {
  return byLanguage("Disk write error or disk full", "Schreibfehler oder Diskette voll");
}

std::string addressRangeRefusal(int32_t limit) {
  // Both ends are tested: a negative start is refused with the same text as a stop above the
  // limit. For limit 0xFFFF, a stop of 0xFFFF passes and 0x10000 does not.
  if (MemRout::MEMSTARTADR >= 0 && MemRout::MEMSTOPADR <= limit) return {};
  std::string digits;
  appendHex(digits, static_cast<uint32_t>(limit), limit > 0xFFFF ? 6 : 4);
  return englishMessages() ? "Stop address to high (max \"" + digits + "\" allowed)"
                           : "Stopadresse ist zu hoch (max \"" + digits + "\" erlaubt)";
}

std::FILE* openForReading(const std::string& fileName) {
  // Non-blocking open so that a pipe without a writer cannot hang the load; reads block again.
  // Folders and devices are refused: a device such as /dev/zero never ends and would hang the
  // line readers waiting for a line feed.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Checked on the open descriptor, not on the name, so the test and the later reads concern the
  // same file. Regular files and pipes remain.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ||
      S_ISSOCK(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Without this, reading a pipe that is empty for the moment would fail with EAGAIN instead of
  // waiting for data.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  // setvbuf has to come before the first read on the stream.
  std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  return f;
}

namespace {

// The file each stream of createForWriting will replace, until finishWriting or discardWriting.
std::map<std::FILE*, std::unique_ptr<FileReplacement>>& replacements() {
  static std::map<std::FILE*, std::unique_ptr<FileReplacement>> open;
  return open;
}

// Removes the entry and hands its ownership to the caller. Null for a stream without one, as for a
// device or pipe written directly.
std::unique_ptr<FileReplacement> takeReplacement(std::FILE* f) {
  auto node = replacements().extract(f);
  return node.empty() ? nullptr : std::move(node.mapped());
}

}  // namespace

std::FILE* createForWriting(const std::string& fileName) {
  std::FILE* f = nullptr;
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A device or pipe named as the output (/dev/stdout) is written as it is.
    f = std::fopen(fileName.c_str(), "wbe");
  } else {
    auto replacement = std::make_unique<FileReplacement>(fileName);
    // The stream gets a duplicate descriptor, because fclose closes the one it owns while the
    // replacement still holds its own for the commit.
    const int fd = replacement->fd() < 0 ? -1 : ::fcntl(replacement->fd(), F_DUPFD_CLOEXEC, 0);
    f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!f && fd >= 0) ::close(fd);
    // Registered only once the stream exists; otherwise the replacement is destroyed here without
    // a commit.
    if (f) replacements()[f] = std::move(replacement);
  }
  if (f) std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  return f;
}

bool finishWriting(std::FILE* f) {
  // Taken out before fclose: the library may give the same FILE address to the next stream, which
  // must not meet an old entry.
  std::unique_ptr<FileReplacement> replacement = takeReplacement(f);
  // Read before fclose ends the stream. It reports an earlier failed write even if the last flush
  // succeeds. The three results are stored separately so that a failure never skips the fclose.
  const bool failed = std::ferror(f) != 0;
  const bool flushFailed = std::fflush(f) != 0;
  const bool closeFailed = std::fclose(f) != 0;
  if (failed || flushFailed || closeFailed) return false;
  return !replacement || replacement->commit();
}

void discardWriting(std::FILE* f) {
  // Held in a local so that it outlives the fclose and is then destroyed without commit().
  const std::unique_ptr<FileReplacement> replacement = takeReplacement(f);
  std::fclose(f);
}

}  // namespace vardo::RWFiles
