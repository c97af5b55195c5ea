// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/BoardState.h"

#include "production/Store.h"
#include "settings/FileReplacement.h"
#include "settings/FileWrite.h"
#include "settings/ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace vardo::production {
namespace {

// BoardsOnCable/<device path with every character but letters, digits, '-' and '.' as %XX>.
std::string stateFile(const std::string& device, bool makeFolder) {
  const std::string folder = programFile("BoardsOnCable");
  // Only the writer asks for the folder. An existing folder makes mkdir fail, which does not
  // matter here; any other failure shows when the file is written.
  if (makeFolder) ::mkdir(folder.c_str(), 0777);
  std::string name;
  for (const unsigned char c : device) {
    // "/dev/ttyUSB0" becomes "%2Fdev%2FttyUSB0". '%' is escaped too, so two different device paths
    // cannot share a file name, and no '/' is left to lead into another folder.
    if (std::isalnum(c) || c == '-' || c == '.') {
      name += char(c);
    } else {
      // Room for '%', two hex digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", unsigned(c));
      name += hex;
    }
  }
  return folder + "/" + name;
}

}  // namespace

std::optional<BoardOnCable> boardOnCable(const std::string& device) {
  const std::string path = stateFile(device, false);
  if (!CoTypVar::isReadableFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Parsing does not throw: damaged text gives a value that is no object and is treated like a
  // missing file, as if no board were known.
  const Json state = Json::parse(text, nullptr, false);
  if (!state.is_object()) return std::nullopt;
  BoardOnCable b;
  b.serial = state.value("serial", "");
  b.board = state.value("board", "");
  b.time = state.value("time", "");
  return b;
}

bool keepBoardOnCable(const std::string& device, const BoardOnCable& board) {
  // The device is written along with the rest, but boardOnCable does not read it back: the file
  // name alone ties the state to the programmer.
  const Json state{{"device", device}, {"serial", board.serial}, {"board", board.board}, {"time", board.time}};
  return replaceFileContents(stateFile(device, true), state.dump() + "\n");
}

void forgetBoardOnCable(const std::string& device) {
  const std::string path = stateFile(device, false);
  // When there was no file to remove, the folder has not changed and need not be synced.
  if (::unlink(path.c_str()) == 0) {
    // The removal lasts over a power cut too.
    const std::string folder = path.substr(0, path.rfind('/'));
    if (FILE* dir = std::fopen(folder.c_str(), "r")) {
      ::fsync(fileno(dir));
      std::fclose(dir);
    }
  }
}

}  // namespace vardo::production
