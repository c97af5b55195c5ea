// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/PortDiagnostics.h"

#include "link/ComRt.h"
#include "settings/CoVarStd.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vardo {

namespace {
namespace fs = std::filesystem;

// Fixed texts stay whole literals in the program (lintian reads its strings).
std::string inLanguage(const char* de, const char* en) { return CoVarStd::LANGUAGE == CoVarStd::ENGLISH ? en : de; }
// For texts put together at run time, such as those naming the rules file. Both languages are
// built before one is chosen. Plain literals go to the overload above, which makes a string of the
// chosen text only.
std::string inLanguage(const std::string& de, const std::string& en) {
  return CoVarStd::LANGUAGE == CoVarStd::ENGLISH ? en : de;
}

// A serial port of the PC itself: udev rules for the programmer's USB bridge do not reach it.
bool plainSerialPort(const std::string& device) { return device.rfind("/dev/ttyS", 0) == 0; }

// The plain port is tested first, so /dev/ttyS0 gets the group advice even when a rules file was
// found: udev advice would not help there. /dev/ttyUSB0 does not match that prefix (U instead of
// S) and goes on to the udev texts.
std::string permissionText(const std::string& device, const std::string& rulesFile) {
  if (plainSerialPort(device)) {
    return inLanguage("Zugriff verweigert (den Benutzer in die Gruppe dialout aufnehmen)",
                      "permission denied (add the user to the group dialout)");
  }
  if (!rulesFile.empty()) {
    return inLanguage("Zugriff verweigert (die udev-Regeln " + rulesFile +
                          " geben dem angemeldeten Benutzer und der Gruppe dialout Zugriff: den Programmer neu "
                          "einstecken, oder den Benutzer in die Gruppe dialout aufnehmen)",
                      "permission denied (the udev rules " + rulesFile +
                          " give access to the logged-in user and the group dialout: plug the programmer in "
                          "again, or add the user to the group dialout)");
  }
  return inLanguage("Zugriff verweigert (udev-Regeln aus packaging/ installieren oder den Benutzer in die "
                    "Gruppe dialout aufnehmen)",
                    "permission denied (install the udev rules from packaging/ or add the user to the group "
                    "dialout)");
}
}  // namespace

// The path is worked out as text only: /usr/bin becomes
// /usr/bin/../lib/udev/rules.d/60-vardo.rules and then /usr/lib/udev/rules.d/60-vardo.rules.
// Symbolic links in the folder name are not followed for this. The error code keeps the file check
// from throwing, so an unreadable path counts as no rules.
std::string udevRulesBeside(const std::string& executableFolder) {
  std::error_code ec;
  const fs::path rules =
      (fs::path(executableFolder) / ".." / "lib/udev/rules.d/60-vardo.rules").lexically_normal();
  return fs::is_regular_file(rules, ec) ? rules.string() : std::string();
}

// /proc/self/exe is the kernel's link to the running binary, so the result depends neither on the
// working directory nor on how the program was called. When the link cannot be read the answer is
// "", and the permission text then names packaging/.
std::string installedUdevRules() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : udevRulesBeside(exe.parent_path().string());
}

std::string portErrorText(int err, const std::string& device, const std::string& rulesFile) {
  switch (err) {
    case 0:
      return {};
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return inLanguage("Gerät nicht vorhanden", "no such device");
    case EACCES:
    case EPERM:
      return permissionText(device, rulesFile);
    case EBUSY:
    case EWOULDBLOCK:
      return inLanguage("von einem anderen Programm belegt", "in use by another program");
    case ENOTTY:
      return inLanguage("kein serielles Gerät", "not a serial device");
    default:
      // The system's own text follows the C library's locale, not LANGUAGE.
      return std::strerror(err);
  }
}

std::string portFailureText() {
  const int err = ComRt::portOpenError();
  if (err == 0) return {};
  const std::string device = ComRt::portDevice();
  // The rules file is left to the default argument, which looks up the installed rules on each
  // such call, whatever the error is. Without a device path the reason stands alone, with no
  // leading colon.
  return (device.empty() ? std::string() : device + ": ") + portErrorText(err, device);
}

}  // namespace vardo
