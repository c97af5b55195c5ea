// SPDX-License-Identifier: GPL-3.0-or-later
// The termios serial port against a pseudo-terminal pair: line settings, bytes both ways,
// time-outs, purge, ports that cannot be used, and a device that vanishes.
#include "link/MemoryBridge.h"
#include "link/PortDiagnostics.h"
#include "link/TermiosPort.h"
#include "settings/CoVarStd.h"
#include "link/LinkFixture.h"
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vardo::test {
namespace {

int64_t msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// A pseudo-terminal pair: the test plays the programmer on the master side.
class Pty {
 public:
  Pty() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    path = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    closeMaster();
    if (slave >= 0) ::close(slave);
  }
  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  void put(const std::vector<uint8_t>& bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the port sent, waiting up to 1 s for `n` bytes.
  std::vector<uint8_t> take(size_t n) const {
    std::vector<uint8_t> got;
    const auto start = std::chrono::steady_clock::now();
    while (got.size() < n && msSince(start) < 1000) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      uint8_t buf[512];
      const ssize_t r = ::read(master, buf, std::min(sizeof buf, n - got.size()));
      if (r > 0) got.insert(got.end(), buf, buf + r);
    }
    return got;
  }

  int master = -1;
  int slave = -1;
  std::string path;
};

class TermiosPortTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_FALSE(pty.path.empty()) << "openpty failed";
    port.connect(pty.path);
    port.configure(115200);
    ASSERT_TRUE(port.isOpen());
  }
  Pty pty;
  TermiosPort port;
};

TEST_F(TermiosPortTest, RawEightDataBitsTwoStopBitsNoFlowControl) {
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
}

TEST_F(TermiosPortTest, EveryByteValuePassesBothWays) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  port.send(all.data(), all.size());
  EXPECT_EQ(pty.take(256), all);
  pty.put(all);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(port.receive(500), i);
  EXPECT_EQ(port.receive(0), -1);
}

TEST_F(TermiosPortTest, TimeOutsAreKeptLoosely) {
  for (int timeout : {30, 500}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.receive(timeout), -1);
    const int64_t took = msSince(start);
    EXPECT_GE(took, timeout - 5);
    EXPECT_LT(took, timeout + 1000);
  }
}

TEST_F(TermiosPortTest, ByteIsHandedOutWhenItArrives) {
  std::thread programmer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.put({0x53});
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.receive(5000), 0x53);
  EXPECT_LT(msSince(start), 2500);
  programmer.join();
}

TEST_F(TermiosPortTest, PurgeDropsInputButLetsWrittenBytesLeave) {
  pty.put({1, 2, 3});
  EXPECT_EQ(port.receive(500), 1);  // 2 and 3 are now kept inside the port
  pty.put({4});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint8_t command[] = {0xC1};
  port.send(command, 1);
  port.purge();
  EXPECT_EQ(port.receive(30), -1);
  EXPECT_EQ(pty.take(1), std::vector<uint8_t>{0xC1});
}

// A command sent just before the previous connection closed has not been read by the programmer
// yet; a new connection drops only what came in, never what is still on its way out.
TEST_F(TermiosPortTest, ConnectingDropsPendingInputButNotTheLastCommandSent) {
  const std::vector<uint8_t> last{0xC5, 0x04};
  port.send(last.data(), last.size());
  pty.put({7});
  port.close();
  port.connect(pty.path);
  port.configure(115200);
  ASSERT_TRUE(port.isOpen());
  EXPECT_EQ(port.receive(30), -1);
  EXPECT_EQ(pty.take(2), last);
}

TEST_F(TermiosPortTest, SecondPortOnTheSameDeviceStaysClosed) {
  TermiosPort other;
  other.connect(pty.path);
  other.configure(115200);
  EXPECT_FALSE(other.isOpen());
  pty.put({9});
  EXPECT_EQ(other.receive(30), -1);
  EXPECT_EQ(port.receive(500), 9);
}

TEST_F(TermiosPortTest, ExclusiveWhileConnectedOnly) {
  int exclusive = -1;
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  port.close();
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);  // else a later connect by a normal user fails with EBUSY
}

TEST_F(TermiosPortTest, VanishedDeviceEndsReceivesAtOnce) {
  pty.closeMaster();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.receive(2000), -1);
  EXPECT_LT(msSince(start), 1500);
  const uint8_t b = 1;
  port.send(&b, 1);
  port.purge();
  EXPECT_EQ(port.receive(10), -1);
}

TEST_F(TermiosPortTest, UnusablePortsStayClosed) {
  dir.write("plain", "not a tty");
  for (const std::string& name :
       {dir.file("plain"), dir.file("missing"), dir.path(), std::string("COM11"), std::string()}) {
    TermiosPort p;
    p.connect(name);
    p.configure(115200);
    EXPECT_FALSE(p.isOpen()) << name;
    EXPECT_EQ(p.receive(10), -1);
    const uint8_t b = 1;
    p.send(&b, 1);
    p.purge();
  }
  TermiosPort oddBaud;
  oddBaud.connect(Pty().path);
  oddBaud.configure(12345);
  EXPECT_FALSE(oddBaud.isOpen());
}

// Why a port stayed closed: each cause on a path made for it.
TEST_F(TermiosPortTest, AClosedPortSaysWhy) {
  dir.write("plain", "not a tty");
  Pty held;
  TermiosPort holder;
  holder.connect(held.path);  // another program holds this one
  ASSERT_TRUE(holder.isOpen());
  struct Case {
    std::string name;
    int error;
    const char* english;
  };
  const Case cases[] = {
      {dir.file("missing"), ENOENT, "no such device"},
      {"COM11", ENOENT, "no such device"},
      {dir.file("plain"), ENOTTY, "not a serial device"},
      {held.path, EBUSY, "in use by another program"},
  };
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  for (const Case& c : cases) {
    TermiosPort p;
    p.connect(c.name);
    EXPECT_FALSE(p.isOpen()) << c.name;
    EXPECT_EQ(p.openError(), c.error) << c.name;
    EXPECT_EQ(portErrorText(p.openError()), c.english);
  }
  port.connect(pty.path);
  EXPECT_EQ(port.openError(), 0);
  EXPECT_EQ(port.device(), pty.path);
  EXPECT_EQ(portErrorText(EACCES),
            "permission denied (install the udev rules from packaging/ or add the user to the group dialout)");
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  EXPECT_EQ(portErrorText(EBUSY), "von einem anderen Programm belegt");
}

// Permission denied says where access comes from: the installed udev rules when there are, those of
// packaging/ otherwise, and for a serial port of the PC itself only the group dialout.
TEST_F(TermiosPortTest, PermissionHintFitsThePortAndTheInstallation) {
  const std::string rules = "/usr/lib/udev/rules.d/60-vardo.rules";
  struct Case {
    const char* device;
    std::string rulesFile;
    std::string english;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", rules,
       "permission denied (the udev rules " + rules +
           " give access to the logged-in user and the group dialout: plug the programmer in again, or add the "
           "user to the group dialout)"},
      {"/dev/ttyUSB0", "",
       "permission denied (install the udev rules from packaging/ or add the user to the group dialout)"},
      {"/dev/ttyS0", rules, "permission denied (add the user to the group dialout)"},
      {"/dev/ttyS3", "", "permission denied (add the user to the group dialout)"},
  };
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  for (const Case& c : cases) EXPECT_EQ(portErrorText(EACCES, c.device, c.rulesFile), c.english) << c.device;
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  EXPECT_EQ(portErrorText(EACCES, "/dev/ttyS0", rules), "Zugriff verweigert (den Benutzer in die Gruppe dialout aufnehmen)");
  EXPECT_THAT(portErrorText(EACCES, "/dev/ttyUSB0", rules), ::testing::HasSubstr("die udev-Regeln " + rules));

  // The rules of an installation lie in <prefix>/lib/udev/rules.d beside <prefix>/bin.
  std::filesystem::create_directories(dir.file("usr/bin"));
  EXPECT_EQ(udevRulesBeside(dir.file("usr/bin")), "");
  std::filesystem::create_directories(dir.file("usr/lib/udev/rules.d"));
  dir.write("usr/lib/udev/rules.d/60-vardo.rules", "# rules\n");
  EXPECT_EQ(udevRulesBeside(dir.file("usr/bin")), dir.file("usr/lib/udev/rules.d/60-vardo.rules"));
  EXPECT_EQ(udevRulesBeside(dir.file("usr/bin/")), dir.file("usr/lib/udev/rules.d/60-vardo.rules"));
  // The test program is no installation.
  EXPECT_EQ(installedUdevRules(), "");
}

// A device the user may not open: as root, only an unprivileged user meets the refusal, so the
// connect runs in a child that drops to uid 65534.
TEST_F(TermiosPortTest, PermissionDeniedIsTold) {
  Pty locked;
  // Root meets the refusal only as another user; an unprivileged run takes away its own access.
  ASSERT_EQ(chmod(locked.path.c_str(), geteuid() == 0 ? 0600 : 0000), 0);
  EXPECT_EQ(runUnprivileged(dir.path(), [&] {
              TermiosPort p;
              p.connect(locked.path);
              EXPECT_FALSE(p.isOpen());
              EXPECT_EQ(p.openError(), EACCES);
            }),
            0);
}

// ComRt says which device the COM name reached, and why it stayed closed.
TEST_F(TermiosPortTest, ComRtTellsTheDeviceAndTheReason) {
  port.close();
  MemoryBridge noDevices;
  dir.write("ComPortsW.TXT", "com4=" + dir.file("nothing") + "  # gone\n");
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  ComRt::CREATECOM();
  ComRt::OPENCOM(4, 115200);
  EXPECT_EQ(ComRt::portDevice(), dir.file("nothing"));
  EXPECT_EQ(ComRt::portOpenError(), ENOENT);
  EXPECT_EQ(portFailureText(), dir.file("nothing") + ": no such device");
  dir.write("ComPortsW.TXT", "COM4=" + pty.path + "\n");
  ComRt::OPENCOM(4, 115200);
  EXPECT_EQ(ComRt::portOpenError(), 0);
  EXPECT_EQ(portFailureText(), "");
  ComRt::DESTROYCOM();
}

// ComRt with the termios port on a pty named through the port map.
TEST_F(TermiosPortTest, ComRtFollowsThePortMap) {
  port.close();
  MemoryBridge noDevices;
  Pty second;
  dir.write("ComPortsW.TXT", "COM3=" + pty.path + "\n");
  ComRt::CREATECOM();
  ComRt::OPENCOM(3, 115200);
  ComRt::OUTCOM(0xC1);
  EXPECT_EQ(pty.take(1), std::vector<uint8_t>{0xC1});
  pty.put({164});
  EXPECT_EQ(ComRt::INCOMFST(), 164);
  ComRt::CLOSECOM();

  dir.write("ComPortsW.TXT", "COM3=" + second.path + "\n");
  ComRt::OPENCOM(3, 115200);
  ComRt::OUTCOM4BT(0xAA, 0x55, 0x5A, 0xA5);
  EXPECT_EQ(second.take(4), (std::vector<uint8_t>{0xAA, 0x55, 0x5A, 0xA5}));
  ComRt::DESTROYCOM();
}

}  // namespace
}  // namespace vardo::test
