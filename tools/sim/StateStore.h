// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulator's lasting state in a folder, so that a demo keeps its slots: the target's flash,
// fuses and lock byte; the storage flash and slot scheme; the fixtures with their firmware; the
// programmer's received firmware and whether its bootloader runs.
//
// Loading keeps what does not fit the simulator as configured: a target state is used only for
// the same processor code, a storage state only for the same flash code, and fixtures from the
// folder only when the command line names none.
#include "Simulator.h"

#include <string>

namespace vardo::sim {

// False with a message when a file cannot be written.
bool saveState(Simulator& sim, const std::string& dir, std::string& error);
// A missing folder or file is a fresh start (true); false with a message for a file that
// cannot be read or makes no sense.
bool loadState(Simulator& sim, const std::string& dir, bool keepFixtures, std::string& error);

}  // namespace vardo::sim
