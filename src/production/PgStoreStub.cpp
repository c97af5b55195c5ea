// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-in until the PostgreSQL store lands.
#include "production/Store.h"

namespace vardo::production {

std::unique_ptr<Store> makePgStore(const std::string&, const std::string&, const std::string&) { return nullptr; }
std::string maskedConninfo(const std::string& conninfo) { return conninfo; }

}  // namespace vardo::production
