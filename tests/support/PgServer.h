// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real PostgreSQL server of the tests' own: a cluster made with initdb in a temporary folder,
// reached only through a Unix socket in that folder (no TCP port), trust authentication for the
// superuser "postgres". It runs as user 65534 when the tests run as root (the server refuses
// root). A server that cannot be made fails the tests that need it; none is skipped.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vardo::test {

class PgServer {
 public:
  // initdb and start; error() says what went wrong.
  PgServer();
  // Stopped at once (pg_ctl stop -m immediate) and its folder removed.
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The folder of the socket: the value of host= in a connection string.
  const std::string& socketFolder() const { return folder_; }
  // "host=<folder> port=5432 user=postgres dbname=<database>"
  std::string conninfo(const std::string& database) const;

  // pg_ctl stop -m immediate: every process ends at once, as at a power cut of the server.
  bool stop();
  // pg_ctl start, returning when the server takes connections (after its recovery).
  bool start();
  // SIGSTOP to the postmaster and all its processes: the server hangs, its sockets stay open.
  void pause();
  // SIGCONT to them all.
  void resume();

  // Runs `statements` with psql as the superuser in `database`; psql's output (unaligned, tuples
  // only). A failure is a test failure with psql's messages.
  std::string sql(const std::string& statements, const std::string& database = "postgres");

 private:
  int run(const std::vector<std::string>& argv, std::string& output) const;
  std::vector<pid_t> serverProcesses() const;

  std::string bin_, folder_, data_, error_;
  bool running_ = false, paused_ = false;
};

}  // namespace vardo::test
