// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Results the database could not take when their board ended: one JSON line each in
// StoreSpool.jsonl in the program folder, appended whole and flushed to the disk, shared by every
// vardo process of the PC (the bays of a gang). A line names its store (the masked connection
// string) and its board, so that it goes to the right database and delivering it twice changes
// nothing.
#include "production/Store.h"

#include <functional>
#include <string>

namespace vardo::production {

std::string spoolPath();

// Appends `line`; false with `error` set when it could not be kept.
bool spoolResult(const Json& line, std::string& error);

// Hands each waiting line of `store` to `deliver`, oldest first, until one is not delivered
// (false); the delivered lines leave the file. True when none of the store's lines is left.
bool deliverSpool(const std::string& store, const std::function<bool(const Json& line)>& deliver);

}  // namespace vardo::production
