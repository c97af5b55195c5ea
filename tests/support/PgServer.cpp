// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PgServer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vardo::test {
namespace {

// Builds a throwaway PostgreSQL cluster and drives it with the server's own command line programs.
// The constructor finds the binaries, makes a folder, runs initdb, appends settings and starts the
// server; the first step that fails fills error_ and ends it. initdb, pg_ctl and psql go through
// run(), which forks, gives up root and collects their output. pause() and resume() instead signal
// the processes that serverProcesses() finds through /proc. running_ and paused_ tell the
// destructor what to undo before it removes the folder.
constexpr uid_t kNobody = 65534;
constexpr const char* kPort = "5432";

// The newest server of the system's packages: /usr/lib/postgresql/<major>/bin.
std::string serverBinaries() {
  std::error_code ec;
  std::string best;
  int bestMajor = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = entry.path().string() + "/bin";
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || !std::filesystem::exists(bin + "/initdb")) {
      continue;
    }
    // Compared as numbers: of 9 and 16 the text order would pick 9. A name such as 9.6 was skipped
    // above for its dot.
    if (const int major = std::atoi(name.c_str()); major > bestMajor) {
      bestMajor = major;
      best = bin;
    }
  }
  return best;
}

}  // namespace

PgServer::PgServer() {
  bin_ = serverBinaries();
  if (bin_.empty()) {
    error_ = "no PostgreSQL server under /usr/lib/postgresql/*/bin (package postgresql; scripts/setup-deps.sh)";
    return;
  }
  char folder[] = "/tmp/vardo-pg-XXXXXX";
  if (!::mkdtemp(folder)) {
    error_ = "mkdtemp failed";
    return;
  }
  folder_ = folder;
  data_ = folder_ + "/data";
  // mkdtemp makes the folder for its owner alone, and initdb, run as user 65534, must create the
  // data folder in it.
  if (::geteuid() == 0 && ::chown(folder_.c_str(), kNobody, kNobody) != 0) {
    error_ = "cannot give " + folder_ + " to user 65534";
    return;
  }
  std::string out;
  if (run({bin_ + "/initdb", "-D", data_, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--no-locale", "-N"}, out) !=
      0) {
    error_ = "initdb failed: " + out;
    return;
  }
  // Without fsync: an immediate stop still loses nothing (the system keeps what was written), and
  // the recovery after it need not flush the whole cluster first.
  std::ofstream conf(data_ + "/postgresql.conf", std::ios::app);
  // Appended after initdb's own settings, because the last value given for a name wins.
  conf << "listen_addresses = ''\nunix_socket_directories = '" << folder_ << "'\nport = " << kPort
       << "\nmax_connections = 60\nfsync = off\n";
  conf.close();
  if (!start()) return;
}

PgServer::~PgServer() {
  // Stopped processes would not act on the shutdown signal until continued, so this comes before
  // stop().
  if (paused_) resume();
  if (running_) stop();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

std::string PgServer::conninfo(const std::string& database) const {
  return "host=" + folder_ + " port=" + kPort + " user=postgres dbname=" + database;
}

bool PgServer::stop() {
  std::string out;
  if (run({bin_ + "/pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"}, out) != 0) {
    ADD_FAILURE() << "pg_ctl stop failed: " << out;
    return false;
  }
  running_ = false;
  return true;
}

bool PgServer::start() {
  std::string out;
  // With -l the server writes to the log file; if it kept the pipe of run() open instead, the read
  // loop there would not end.
  if (run({bin_ + "/pg_ctl", "-D", data_, "-l", folder_ + "/server.log", "-w", "-t", "30", "start"}, out) != 0) {
    std::ifstream log(folder_ + "/server.log");
    std::stringstream text;
    text << log.rdbuf();
    error_ = "pg_ctl start failed: " + out + "\n" + text.str();
    ADD_FAILURE() << error_;
    return false;
  }
  running_ = true;
  return true;
}

std::vector<pid_t> PgServer::serverProcesses() const {
  std::vector<pid_t> pids;
  std::ifstream pidFile(data_ + "/postmaster.pid");
  pid_t postmaster = 0;
  // Without a readable pid file the list is empty, and pause() and resume() signal nothing.
  if (!(pidFile >> postmaster) || postmaster <= 0) return pids;
  pids.push_back(postmaster);
  DIR* proc = ::opendir("/proc");
  if (!proc) return pids;
  while (const dirent* e = ::readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    // Names that are no number, such as "self", give 0.
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the name may hold blanks and parentheses; the last ')' ends it.
    const size_t close = line.rfind(')');
    // A process that ended since readdir leaves the line empty and is skipped here.
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    // For "812 (postgres) S 790 ..." the state is S and the parent 790, so 812 is listed when the
    // postmaster is 790.
    if (rest >> state >> parent && parent == postmaster) pids.push_back(pid);
  }
  ::closedir(proc);
  return pids;
}

void PgServer::pause() {
  // The postmaster first, so that it starts no process that the scan below would miss.
  for (pid_t pid : serverProcesses()) ::kill(pid, SIGSTOP);
  paused_ = true;
}

void PgServer::resume() {
  for (pid_t pid : serverProcesses()) ::kill(pid, SIGCONT);
  paused_ = false;
}

std::string PgServer::sql(const std::string& statements, const std::string& database) {
  std::string out;
  const int status = run({bin_ + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", folder_, "-p", kPort,
                          "-U", "postgres", "-d", database, "-c", statements},
                         out);
  // The test goes on after this failure, and the caller gets psql's messages as the result.
  if (status != 0) ADD_FAILURE() << "psql failed on: " << statements << "\n" << out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Runs a program of the server's as user 65534 when the tests run as root; its output (stdout
// and stderr) in `output`; its exit status, -1 when it did not exit.
int PgServer::run(const std::vector<std::string>& argv, std::string& output) const {
  output.clear();
  int pipeFds[2];
  // The copies dup2 makes lack the close-on-exec flag, so the program keeps only its stdout and
  // stderr, not the two original ends.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, STDIN_FILENO);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(126);
    }
    ::setenv("LC_ALL", "C", 1);
    // The working folder inherited from the tests may be closed to user 65534.
    if (::chdir(folder_.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  // Read to the end before waitpid: a program with more output than the pipe holds would otherwise
  // block and never exit. The end comes only when all write ends are closed, hence the close
  // above.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // 126 is the child's status for a failed setup, 127 for a failed execv; a death by signal gives
  // -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vardo::test
