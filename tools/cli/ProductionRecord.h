// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The production record (--record FILE): one JSON object per line for every board programmed,
// appended whole or not at all under an exclusive lock on the file and flushed to the disk, so
// that any number of processes - board loops of several stations, one process per programmer -
// can write the same record. `vardo-cli record FILE` reads it back.
#include "Report.h"

#include <string>

namespace vardo::cli {

// The current time in UTC, ISO 8601: "2024-03-05T09:05:07Z".
std::string utcTimeText();

// False with `error` set when no line can be added to the record at `path` (a folder or a
// device in its place, a file or folder that cannot be written); checked before a device command.
bool recordUsable(const std::string& path, std::string& error);

// Appends `entry` as one line; false with `error` set when it could not be appended whole (the
// file then ends as it did before).
bool appendRecord(const std::string& path, const Json& entry, std::string& error);

}  // namespace vardo::cli
