// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli-usbsim: vardo-cli whose libftdi1 is the fake, with one programmer ("VARDO2") on the
// modelled USB bridge. VARDO_USBSIM takes vardo-sim's options (--processor, --slots,
// --flash-code, --state ...; wire pacing is always on); VARDO_USBSIM_LATENCY the latency in ms
// the chip keeps whatever the program sets (unset: the program's setting counts). At exit the
// simulator's traffic is printed on stderr as vardo-sim prints it.
#include "FakeFtdi.h"
#include "SimOptions.h"
#include "Simulator.h"
#include "StateStore.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vardo;

struct UsbSimDevice {
  UsbSimDevice() {
    std::vector<std::string> args{"--link", "usb"};
    std::istringstream words(std::getenv("VARDO_USBSIM") != nullptr ? std::getenv("VARDO_USBSIM") : "");
    for (std::string w; words >> w;) args.push_back(w);
    std::string error;
    if (!sim::parseCommandLine(args, cl, error)) {
      std::fprintf(stderr, "vardo-cli-usbsim: VARDO_USBSIM: %s\n", error.c_str());
      std::exit(2);
    }
    cl.options.pace = true;
    programmer = std::make_unique<sim::Simulator>(cl.options);
    if (!cl.stateDir.empty() && !sim::loadState(*programmer, cl.stateDir, cl.fixturesGiven, error)) {
      std::fprintf(stderr, "vardo-cli-usbsim: %s\n", error.c_str());
      std::exit(1);
    }
    if (const char* latency = std::getenv("VARDO_USBSIM_LATENCY")) fake.fixedLatencyMs = std::atoi(latency);
    fake.addDevice("VARDO2", programmer.get());
  }

  ~UsbSimDevice() {
    std::string error;
    if (!cl.stateDir.empty() && !sim::saveState(*programmer, cl.stateDir, error))
      std::fprintf(stderr, "vardo-cli-usbsim: %s\n", error.c_str());
    const auto& s = programmer->stats();
    const double in = double(s.wireInNs()) / 1e6, out = double(s.wireOutNs()) / 1e6,
                 busy = double(s.busyNs) / 1e6;
    std::fprintf(stderr,
                 "vardo-sim: wire in %lld bytes %.1f ms, wire out %lld bytes %.1f ms, device busy %.1f ms, "
                 "link minimum %.1f ms, USB transfers in %lld out %lld\n",
                 (long long)s.bytesIn, in, (long long)s.bytesOut, out, busy, in + out + busy,
                 (long long)fake.inTransfers, (long long)fake.outTransfers);
  }

  sim::CommandLine cl;
  std::unique_ptr<sim::Simulator> programmer;
  fakeftdi::FakeFtdi fake;
};

UsbSimDevice device;

}  // namespace
