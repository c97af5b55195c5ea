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

enum class Delivery {
  delivered,  // the line leaves the file
  kept,       // the store can never take it: it stays in the file, the next lines go on
  stopped,    // the store cannot take lines now: this one and the rest wait
};

// Hands each waiting line of `store` to `deliver`, oldest first, until one is stopped. False
// when the file could not be read or delivery stopped.
bool deliverSpool(const std::string& store, const std::function<Delivery(const Json& line)>& deliver);

}  // namespace vardo::production
