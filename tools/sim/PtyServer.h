// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// vardo-sim's link: a pseudo-terminal whose slave side a symlink names, served on real time.
#include "Simulator.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vardo::sim {

class PtyServer {
 public:
  PtyServer(Simulator& sim, std::string linkPath);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Creates the pty (raw mode) and the symlink; false with a message.
  bool open(std::string& error);
  // Timestamped traffic in both directions; false with a message.
  bool openLog(const std::string& path, std::string& error);
  const std::string& slaveName() const { return slaveName_; }
  // Serves until `stop` is set; prints the counters to stderr whenever `report` is set.
  void serve(volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& report);
  // While serving, a set flag swaps the target (Simulator::swapTarget) and is cleared.
  void setSwapFlag(volatile std::sig_atomic_t* swap) { swap_ = swap; }
  // The traffic and timing counters, one line.
  std::string statsText() const;

 private:
  volatile std::sig_atomic_t* swap_ = nullptr;
  int64_t nowNs() const;
  void flushAnswers(int64_t now);
  void readRequests();
  void log(const char* direction, const uint8_t* bytes, size_t n);
  void watchClients();
  void noteClientOpensAndCloses();

  Simulator& sim_;
  std::string linkPath_;
  std::string slaveName_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the pty lives while the program closes and reopens it
  // Opens and closes of the slave device by clients: a client that dies (kill -9) leaves the
  // exclusive-use flag on the pty, which would lock every later client out; when the last
  // client's descriptor is gone, the flag is cleared.
  int clientWatch_ = -1;
  int64_t clientsOpen_ = 0;
  bool linked_ = false;
  std::FILE* log_ = nullptr;
  int64_t startNs_ = 0;
  std::vector<uint8_t> unsent_;
};

}  // namespace vardo::sim
