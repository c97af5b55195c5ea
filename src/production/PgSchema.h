// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version of the line's tables, for the store and `store init`.
#include "production/PgConnection.h"

#include <string>

namespace vardo::production {

// The version the database's tables have (0: none); the result says whether it could be read.
PgResult readSchemaVersion(PgConnection& conn, Deadline deadline, int& version);

// Empty when `version` is the one this program writes, else what to do about it (store init,
// or a newer vardo), naming the place.
std::string schemaProblem(const PgConnection& conn, int version);

}  // namespace vardo::production
