// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The usage errors of vardo-cli in the language of the command line. The commands write them in
// English; with --lang de usageError() hands them through this table.
#include <string>

namespace vardo::cli {

// `text` in German when the command line's language is German (its known phrases translated,
// values such as option names, paths and numbers kept); else `text` unchanged.
std::string usageText(const std::string& text);

}  // namespace vardo::cli
