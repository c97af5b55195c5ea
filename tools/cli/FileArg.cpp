// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileArg.h"

#include "Options.h"

#include "formats/RWFiles.h"
#include "settings/CoVarStd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vardo::cli {
namespace {

namespace fs = std::filesystem;

// Two errno values share the permission text; those without a text here get the C library's own
// wording.
std::string errnoText(int error) {
  if (error == EACCES || error == EPERM) return say("permission denied", "keine Berechtigung");
  if (error == EROFS) return say("read-only file system", "schreibgeschütztes Dateisystem");
  return std::strerror(error);
}

// The folder a file of that name lies in.
std::string folderOf(const std::string& path) {
  // "image.hex" has no parent path and gives ".", "out/image.hex" gives "out".
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A new folder of this user's own under the temporary folder, for a file that passes through
// (the caller removes it); "" when none could be made.
std::string makeTempFolder() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "vardo-cli-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards. ec is tested
  // first: without a temporary folder the pattern would name a place in the current directory.
  if (ec || ::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Changes text only when it starts with from, and otherwise leaves it whole, so calls can be tried
// one after another. A text shorter than from does not match.
bool replacePrefix(std::string& text, const std::string& from, const std::string& to) {
  if (text.compare(0, from.size(), from) != 0) return false;
  text.replace(0, from.size(), to);
  return true;
}

}  // namespace

bool isStdio(const std::string& path) { return path == "-"; }

std::optional<std::string> inputFileProblem(const std::string& path) {
  if (isStdio(path)) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a part of the path is a file, as in "a.hex/b.hex"; for the user that is a
    // missing file too.
    if (errno == ENOENT || errno == ENOTDIR) return fileResultText("Error :  File not found  : " + path);
    return say("cannot read ", "nicht lesbar: ") + path + ": " + errnoText(errno);
  }
  if (S_ISDIR(st.st_mode)) return say(path + " is a folder, not a file", path + " ist ein Ordner, keine Datei");
  // stat succeeds without read permission on the file itself, so that is asked for separately.
  if (::access(path.c_str(), R_OK) != 0) return say("cannot read ", "nicht lesbar: ") + path + ": " + errnoText(errno);
  return std::nullopt;
}

std::optional<std::string> outputFileProblem(const std::string& path) {
  if (isStdio(path)) return std::nullopt;
  const std::string folder = folderOf(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return say("no such folder: ", "Ordner nicht vorhanden: ") + folder;
  }
  // A file that exists needs write permission of its own; for a new one the folder must be
  // writable.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return say(path + " is a folder, not a file", path + " ist ein Ordner, keine Datei");
    if (::access(path.c_str(), W_OK) != 0) {
      return say("cannot write ", "nicht beschreibbar: ") + path + ": " + errnoText(errno);
    }
  } else if (::access(folder.c_str(), W_OK) != 0) {
    return say("cannot write ", "nicht beschreibbar: ") + path + ": " + errnoText(errno);
  }
  return std::nullopt;
}

std::string fileResultText(const std::string& result) {
  if (cliLanguage() == CoVarStd::ENGLISH) return result;
  std::string text = result;
  // The comparisons are letter for letter, double blanks included; a changed wording in the
  // formats code would come through in English.
  if (replacePrefix(text, "Error :  File not found  : ", "Fehler :  Datei nicht gefunden  : ")) return text;
  if (text == "Disk not ready" || text == " Disk not ready") return "Datenträger nicht bereit";
  if (text == "Error in filename !!!") return "Fehler im Dateinamen !!!";
  if (replacePrefix(text, "File : ", "Datei : ")) {
    const std::string tail = " reset error";
    // "File : a.hex reset error" has become "Datei : a.hex reset error" by now; cutting the tail
    // gives "Datei : a.hex kann nicht geöffnet werden".
    if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
      return text.substr(0, text.size() - tail.size()) + " kann nicht geöffnet werden";
    }
  }
  // Returns the untouched original, not text, which may have its start in German already. The
  // empty text for success passes here as well.
  return result;
}

int32_t formatByContent(const std::string& bytes) {
  // Blanks and line ends before the first record are skipped; input that is empty or holds nothing
  // else counts as binary.
  const size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return RWFiles::BINFILE;
  const char c = bytes[first];
  if (c == ':') return RWFiles::INTSTHEX;
  if (c == '%') return RWFiles::TEKTEXHEX;
  if (c == '/') return RWFiles::TEKTHEX;
  // The digit is required, so binary data that happen to start with 'S' are less easily mistaken.
  // Any digit gives MOTS1, "S2" and "S3" too. The cast is needed because isdigit is undefined for
  // negative char values.
  if (c == 'S' && first + 1 < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[first + 1]))) {
    return RWFiles::MOTS1;
  }
  return RWFiles::BINFILE;
}

StdinFile::~StdinFile() {
  // Empty when take() did not run or made no folder; there is nothing to remove then.
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

bool StdinFile::take(std::string& error) {
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) bytes.append(buffer, n);
  // fread returns 0 at the end of input and on an error alike; ferror tells them apart.
  if (std::ferror(stdin)) {
    error = say("cannot read standard input: ", "Standardeingabe nicht lesbar: ") + errnoText(errno);
    return false;
  }
  // Kept in the member before the file is written, so the destructor removes the folder when a
  // later step fails.
  folder_ = makeTempFolder();
  if (folder_.empty()) {
    error = say("no temporary folder for standard input", "kein temporärer Ordner für die Standardeingabe");
    return false;
  }
  path_ = folder_ + "/stdin";
  std::FILE* f = std::fopen(path_.c_str(), "wb");
  bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only in fclose, so a full disk can show up here first.
  if (f && std::fclose(f) != 0) written = false;
  if (!written) {
    error = say("cannot keep standard input in ", "Standardeingabe nicht ablegbar in ") + path_;
    return false;
  }
  bytes_ = std::move(bytes);
  return true;
}

std::string loadImageFile(const std::string& path, std::optional<int32_t> format) {
  if (!isStdio(path)) {
    if (const auto problem = inputFileProblem(path)) return *problem;
    // A named file without a format is read as Intel HEX; only standard input is judged by its
    // content.
    return fileResultText(RWFiles::LOADFILE(path, format.value_or(RWFiles::INTSTHEX)));
  }
  // Must live until LOADFILE has returned, since its destructor deletes the file being read.
  StdinFile in;
  std::string error;
  if (!in.take(error)) return error;
  return fileResultText(RWFiles::LOADFILE(in.path(), format.value_or(formatByContent(in.bytes()))));
}

std::string saveImageFile(const std::string& path, int32_t format) {
  if (!isStdio(path)) {
    if (const auto problem = outputFileProblem(path)) return *problem;
    return fileResultText(RWFiles::SAVEFILE(path, format));
  }
  // The writers write files: the image goes through one of its own, then to standard output.
  const std::string folder = makeTempFolder();
  if (folder.empty()) {
    return say("no temporary folder for standard output", "kein temporärer Ordner für die Standardausgabe");
  }
  const std::string file = folder + "/stdout";
  std::string result = fileResultText(RWFiles::SAVEFILE(file, format));
  if (result.empty()) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    char buffer[65536];
    size_t n = 0;
    while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
      if (std::fwrite(buffer, 1, n, stdout) != n) break;
    }
    // A short fwrite leaves the loop with n still above 0, while the end of the file leaves n at
    // 0; so n > 0 means a failed write.
    if (!f || n > 0 || std::fflush(stdout) != 0) {
      result = say("cannot write standard output: ", "Standardausgabe nicht beschreibbar: ") + errnoText(errno);
    }
    if (f) std::fclose(f);
  }
  std::error_code ec;
  // Reached after a failure as well, so the temporary copy does not stay behind.
  fs::remove_all(folder, ec);
  return result;
}

}  // namespace vardo::cli
