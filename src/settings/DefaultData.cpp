// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file "DefaultW.dat": 97 lines, one value each, CR LF.
#include "settings/DefaultData.h"

#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <fstream>

#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/FileReplacement.h"
#include "settings/FileWrite.h"
#include "settings/FolderWarning.h"
#include "settings/ProgramFolder.h"
#include "settings/SerialNumbers.h"
#include "settings/TextLimit.h"

namespace vardo::CoTypVar {
namespace {

// One line of the file: a number or a text of at most `limit` bytes.
struct Field {
  int32_t* number = nullptr;
  std::string* text = nullptr;
  std::size_t limit = MAXTEXTLEN;
};

Field num(int32_t& v) { return Field{&v, nullptr, 0}; }
Field txt(std::string& v, std::size_t limit = MAXTEXTLEN) { return Field{nullptr, &v, limit}; }

void addQuickEntries(std::vector<Field>& layout, int first, int last) {
  for (int i = first; i <= last; ++i) {
    layout.push_back(txt(FILENAMEARY[i]));
    layout.push_back(num(FILEFORMATARY[i]));
    layout.push_back(num(PROZTYPARY[i]));
    layout.push_back(num(FUSEARY[i]));
  }
}

// The layout of the file; the Quick-Prog entries stand split around the path and the fuses.
const std::vector<Field>& layout() {
  static const std::vector<Field> fields = [] {
    std::vector<Field> l;
    l.push_back(num(AKTPORT));
    l.push_back(txt(AKTFILENAME));
    l.push_back(num(FILEFORMAT));
    l.push_back(num(PROZTYP));
    l.push_back(num(DUMMY1));
    l.push_back(num(DUMMY1));
    l.push_back(num(BAUD));
    l.push_back(num(CoVarStd::LANGUAGE));
    addQuickEntries(l, 1, 8);
    l.push_back(txt(AKTFILEPATH));
    l.push_back(num(FUSELOW));
    l.push_back(num(FUSEHIGH));
    l.push_back(num(FUSEEXT));
    addQuickEntries(l, 9, QUICKLISTSIZE);
    l.push_back(num(NUXCRMPRTNR));
    l.push_back(num(AKTVLSERNR));
    l.push_back(num(BLSERNR));
    l.push_back(num(BLPGNR));
    l.push_back(txt(BLBSTVAR, BLBSTVARLEN));
    return l;
  }();
  return fields;
}

// A decimal number with an optional sign, blanks around it allowed; nothing else on the line.
bool parseNumber(const std::string& line, int32_t& out) {
  std::size_t b = line.find_first_not_of(" \t\r");
  if (b == std::string::npos) return false;
  std::size_t e = line.find_last_not_of(" \t\r") + 1;
  if (line[b] == '+') ++b;
  if (b >= e) return false;
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(line.data() + b, line.data() + e, value);
  if (ec != std::errc() || ptr != line.data() + e) return false;
  out = value;
  return true;
}

// Lines longer than this are kept only in part: no value of the file needs more.
constexpr std::size_t kLineKeep = 1024;

// Reads one line (up to LF, a CR before it dropped); false at the end of the file. `whole` tells
// whether the line fitted in kLineKeep bytes.
bool readLine(std::istream& in, std::string& line, bool& whole) {
  line.clear();
  whole = true;
  int c = in.get();
  if (c == std::char_traits<char>::eof()) return false;
  while (c != std::char_traits<char>::eof() && c != '\n') {
    if (line.size() < kLineKeep) line.push_back(static_cast<char>(c));
    else whole = false;
    c = in.get();
  }
  if (whole && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Where a line cannot hold a text (CR or LF in it), the text ends there: the layout stays intact.
std::string oneLine(const std::string& text, std::size_t limit) {
  std::string t = limitText(text, limit);
  return t.substr(0, t.find_first_of("\r\n"));
}

}  // namespace

void setDefaultData() {
  FILEFORMAT = 2;
  AKTFILENAME.clear();
  AKTFILEPATH = limitText(programFolder(), MAXTEXTLEN);
  PROZTYP = AT90S8515;
  AKTPORT = 1;
  BAUD = 115200;
  DUMMY1 = 0;
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  FUSELOW = 239;
  FUSEHIGH = 217;
  FUSEEXT = 255;
  NUXCRMPRTNR = 2;
  AKTVLSERNR = 1000;
  BLSERNR = 100;
  BLPGNR = 1;
  BLBSTVAR = "00000000";
  for (int i = 1; i <= QUICKLISTSIZE; ++i) FILENAMEARY[i].clear();
}

std::vector<std::string> defaultDataLines() {
  std::vector<std::string> lines;
  lines.reserve(DEFAULTFILELINES);
  for (const Field& f : layout())
    lines.push_back(f.number ? std::to_string(*f.number) : oneLine(*f.text, f.limit));
  return lines;
}

bool readDefaultDataFile(const std::string& path) {
  if (!isReadableFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool whole = true;
  for (const Field& f : layout()) {
    if (!readLine(in, line, whole)) break;  // the file ended: the rest keeps its defaults
    if (f.text) {
      *f.text = limitText(line, f.limit);
    } else if (whole) {
      parseNumber(line, *f.number);  // not a number: the default stays
    }
  }
  return true;
}

void clearQuickList() {
  for (int i = 1; i <= QUICKLISTSIZE; ++i) {
    FILENAMEARY[i].clear();
    FILEFORMATARY[i] = 2;
    PROZTYPARY[i] = 1;
    FUSEARY[i] = 0;
  }
}

void LOADDEFAULTDATA() {
  setDefaultData();
  const std::string path = programFile(DEFAULTFILENAME);
  // Only a missing file is created; one that exists but cannot be read is not overwritten here.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) SAVEDEFAULTDATA();
  readDefaultDataFile(path);
  serialNumberSaved();
  if (!canReplaceFile(path)) warnFolderNotWritable();
}

bool readDefaultDataNumber(const std::string& path, const int32_t& field, int32_t& value) {
  if (!isReadableFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool whole = true;
  for (const Field& f : layout()) {
    if (!readLine(in, line, whole)) return false;
    if (f.number == &field) return whole && parseNumber(line, value);
  }
  return false;
}

int defaultDataLineNumber(const int32_t& field) {
  int number = 0;
  for (const Field& f : layout()) {
    ++number;
    if (f.number == &field) return number;
  }
  return 0;
}

std::optional<std::string> readDefaultDataLine(const std::string& path, int number) {
  if (!isReadableFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool whole = true;
  for (int i = 1; i <= number; ++i) {
    if (!readLine(in, line, whole)) return std::nullopt;
  }
  return line;
}

std::string defaultDataBytes() {
  std::string bytes;
  for (const std::string& line : defaultDataLines()) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

bool writeDefaultDataFile() {
  const std::string bytes = defaultDataBytes();
  const std::string path = programFile(DEFAULTFILENAME);
  if (!canReplaceFile(path)) {
    warnFolderNotWritable();
    return false;
  }
  if (!replaceFileContents(path, bytes)) {  // checked just above
    warnSettingsNotSaved(path);
    return false;
  }
  return true;
}

void SAVEDEFAULTDATA() {
  const SettingsFileLock lock;
  followFileSerialNumber();
  if (writeDefaultDataFile()) serialNumberSaved();
}

}  // namespace vardo::CoTypVar
