// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/PortDiagnostics.h"

#include "link/ComRt.h"
#include "settings/CoVarStd.h"

#include <cerrno>
#include <cstring>

namespace vardo {

namespace {
std::string inLanguage(const char* de, const char* en) {
  return CoVarStd::LANGUAGE == CoVarStd::ENGLISH ? en : de;
}
}  // namespace

std::string portErrorText(int err) {
  switch (err) {
    case 0:
      return {};
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return inLanguage("Gerät nicht vorhanden", "no such device");
    case EACCES:
    case EPERM:
      return inLanguage("Zugriff verweigert (udev-Regeln aus packaging/ installieren oder den Benutzer in die "
                        "Gruppe dialout aufnehmen)",
                        "permission denied (install the udev rules from packaging/ or add the user to the group "
                        "dialout)");
    case EBUSY:
    case EWOULDBLOCK:
      return inLanguage("von einem anderen Programm belegt", "in use by another program");
    case ENOTTY:
      return inLanguage("kein serielles Gerät", "not a serial device");
    default:
      return std::strerror(err);
  }
}

std::string portFailureText() {
  const int err = ComRt::portOpenError();
  if (err == 0) return {};
  const std::string device = ComRt::portDevice();
  return (device.empty() ? std::string() : device + ": ") + portErrorText(err);
}

}  // namespace vardo
