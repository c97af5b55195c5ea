// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Image files named on the command line: "-" for standard input or output, and the cause when a
// file cannot be read or written, said before the readers and writers of the formats try it.
#include <cstdint>
#include <optional>
#include <string>

namespace vardo::cli {

// "-": standard input as an input file, standard output as an output file.
bool isStdio(const std::string& path);

// Why `path` cannot be read as an input file; nullopt when it can (or is "-").
std::optional<std::string> inputFileProblem(const std::string& path);
// Why `path` cannot be written as an output file ("no such folder: DIR", a folder, no write
// permission); nullopt when it can (or is "-").
std::optional<std::string> outputFileProblem(const std::string& path);

// A result text of the format readers and writers in the command line's language (the texts
// they give in English only: a missing file, a file that cannot be made or opened).
std::string fileResultText(const std::string& result);

// The format of image bytes by their first character: ':' Intel HEX, 'S' and a digit Motorola,
// '%' Tektronix extended, '/' Tektronix standard, anything else binary.
int32_t formatByContent(const std::string& bytes);

// Standard input kept in a file of its own for the readers (removed with the object).
class StdinFile {
 public:
  StdinFile() = default;
  ~StdinFile();
  StdinFile(const StdinFile&) = delete;
  StdinFile& operator=(const StdinFile&) = delete;
  // Reads standard input to its end into the file; false with `error` set when that fails.
  bool take(std::string& error);
  const std::string& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string folder_;
  std::string path_;
  std::string bytes_;
};

// Loads `path` (or standard input for "-", its format by content unless `format` is given) into
// the image buffer. Empty on success, else the message in the command line's language.
std::string loadImageFile(const std::string& path, std::optional<int32_t> format);
// Saves the image buffer to `path` (standard output for "-") in `format`. Empty on success, else
// the message in the command line's language.
std::string saveImageFile(const std::string& path, int32_t format);

}  // namespace vardo::cli
