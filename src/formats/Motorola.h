// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Motorola S-record files (format codes MOTS1, MOTS2, MOTS3).
#include <cstdint>
#include <string>

namespace vardo::RWFiles {

// Reads S1, S2 and S3 records (mixed freely) into the image buffer. Empty result = success.
std::string LOADMOTOROLA(const std::string& fileName);
// Writes the image range as records of kind SX (1, 2 or 3). Empty result = success.
std::string SAVEMOTOROLA(const std::string& fileName, int32_t SX);

}  // namespace vardo::RWFiles
