// SPDX-License-Identifier: GPL-3.0-or-later
#include "faderdesk/DmxSet.h"

#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <array>
#include <optional>

namespace vardo::UFaderPult {
namespace {

// Parses CH=VALUE settings and puts them on the DMX line for as long as a callback runs. The
// values are first gathered in an image indexed by channel minus 1; then the link is opened, the
// programmer checked, the output switched on and the image sent byte by byte. Both early returns
// close the port too.
constexpr int32_t kChannels = 512;

std::optional<int32_t> decimal(const std::string& text, int32_t lo, int32_t hi) {
  // Six digits cannot overflow n. Leading zeros count: 000255 passes, 0000255 does not.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

}  // namespace

bool parseDmxValue(const std::string& text, DmxValue& out, std::string& error) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) {
    error = "'" + text + "' is not CH=VALUE";
    return false;
  }
  const auto channel = decimal(text.substr(0, eq), 1, kChannels);
  if (!channel) {
    error = "channel '" + text.substr(0, eq) + "' is not 1..512";
    return false;
  }
  const auto value = decimal(text.substr(eq + 1), 0, 255);
  if (!value) {
    error = "value '" + text.substr(eq + 1) + "' of channel " + std::to_string(*channel) +
            " is not 0..255";
    return false;
  }
  // The only write to out, so a failed parse leaves it unchanged.
  out = {*channel, *value};
  return true;
}

DmxSetResult dmxSetAndHold(const std::vector<DmxValue>& values, bool clearOthers,
                           const std::function<void()>& hold) {
  std::array<int32_t, kChannels> image;
  // -1 marks a channel that is not sent at all, whereas 0 is sent.
  image.fill(clearOthers ? 0 : -1);
  for (const DmxValue& v : values) {
    // A channel listed twice keeps its last value.
    if (v.channel >= 1 && v.channel <= kChannels) image[size_t(v.channel - 1)] = v.value & 0xFF;
  }

  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (!progrout::TESTPROGRAMMERREADY()) {
    ComRt::CLOSECOM();
    return DmxSetResult::NoProgrammer;
  }
  if (progrout::PROGRTYP != progrout::VARDO) {
    ComRt::CLOSECOM();
    return DmxSetResult::Bootloader;
  }
  progrout::DMXONOFF(true);
  for (int32_t adr = 0; adr < kChannels; ++adr) {
    if (image[size_t(adr)] >= 0) progrout::SETDMXDATABYTE(image[size_t(adr)], adr);
  }
  // The output lasts until hold returns; with an empty hold it goes off right after the last byte.
  if (hold) hold();
  progrout::DMXONOFF(false);
  ComRt::CLOSECOM();
  return DmxSetResult::Done;
}

}  // namespace vardo::UFaderPult
