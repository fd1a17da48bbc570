// Runs camera operations through the camera link for the checks in the test machine (no Qt).
//
//   link_driver STEP...
//
// Opens the adapter the way the panel does (BRELIN_I2C_DEVICE, BRELIN_I2C_TRACE, BRELIN_SIM_*),
// loads the register defaults and runs the steps in order in one process, so that a sequence gives
// the same bus traffic on the simulated camera and on a real bus. Steps:
//   describe          print which bus or board the adapter uses
//   address:AA        set the camera's 8-bit bus address (as the address search does)
//   readall           read every readable register (the refresh)
//   read:SS           read cache slot SS (decimal)
//   write:SS=VV       write VV (hex) to cache slot SS, as a hex field's write action does
//   raw:TT:RR         read register RR with first byte TT, as the console does
//   save              store the camera's settings (0xF0 <- 1, then its pause)
//   search            the bus-address search, and the refresh when a camera answers
//   signal:FILE       create FILE          wait:FILE  wait until FILE exists (30 s at most)
// Message boxes are printed as "message TEXT"; confirmations are answered OK. Each step prints
// "step STEP -> RESULT"; the exit status is 0 when every step succeeded, 1 otherwise, 2 on a bad
// step.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/camera_link.h"
#include "link/device.h"
#include "link/hex_byte.h"
#include "link/message_sink.h"
#include "link/pause.h"
#include "link/register_map.h"
#include "link/trace.h"

namespace brelin {
namespace {

// wait:FILE gives up after 30 s.
constexpr int kWaitTries = 1500;

class PrintingSink : public MessageSink {
 public:
  void ShowWarning(const std::string& text) override {
    std::cout << "message " << EscapeTraceText(text) << std::endl;
  }
  bool Confirm(const std::string& text) override {
    std::cout << "confirm " << EscapeTraceText(text) << std::endl;
    return true;
  }
};

bool ParseHexByte(const std::string& text, std::uint8_t& out) {
  const std::optional<unsigned> value = ParseHex(text, 2, HexPrefix::kNone);
  if (!value) return false;
  out = static_cast<std::uint8_t>(*value);
  return true;
}

bool ParseSlot(const std::string& text, int& out) {
  if (text.empty() || text.size() > 2) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < 0 || value >= kMapRows) return false;
  out = static_cast<int>(value);
  return true;
}

class Driver {
 public:
  Driver(CameraLink& link, RegisterSlots& slots, Adapter& adapter)
      : link_(link), slots_(slots), adapter_(adapter) {}

  // Returns 0 or 1 as the camera operations do, or -1 for a step that is not understood.
  int Step(const std::string& step) {
    const auto colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : step.substr(colon + 1);
    if (verb == "describe") {
      std::cout << "adapter " << adapter_.Describe() << std::endl;
      return 0;
    }
    if (verb == "readall") {
      const std::uint8_t result = slots_.ReadAllSlots();
      PrintCache();
      return result;
    }
    if (verb == "address") {
      std::uint8_t address = 0;
      if (!ParseHexByte(rest, address)) return -1;
      slots_.SetBusAddress(address);
      return 0;
    }
    if (verb == "read") {
      int slot = 0;
      if (!ParseSlot(rest, slot)) return -1;
      std::uint8_t value = 0;
      const std::uint8_t result = slots_.ReadSlot(slot, value);
      std::cout << "slot " << slot << " = " << Hex2(value) << std::endl;
      return result;
    }
    if (verb == "write") {
      const auto equals = rest.find('=');
      int slot = 0;
      std::uint8_t value = 0;
      if (equals == std::string::npos || !ParseSlot(rest.substr(0, equals), slot) ||
          !ParseHexByte(rest.substr(equals + 1), value)) {
        return -1;
      }
      return slots_.WriteSlot(slot, value);
    }
    if (verb == "raw") {
      const auto second = rest.find(':');
      std::uint8_t target = 0;
      std::uint8_t reg = 0;
      if (second == std::string::npos || !ParseHexByte(rest.substr(0, second), target) ||
          !ParseHexByte(rest.substr(second + 1), reg)) {
        return -1;
      }
      std::uint8_t value = 0;
      const std::uint8_t result = link_.ReadCameraRegister(target, reg, value);
      std::cout << "register " << Hex2(reg) << " = " << Hex2(value) << std::endl;
      return result;
    }
    if (verb == "save") {
      if (link_.WriteCameraRegister(kTargetByte, kSystemCommandRegister, kSaveSettingsCommand) !=
          0) {
        return 1;
      }
      link_.Pause(kSystemCommandMs);
      return 0;
    }
    if (verb == "search") return Search();
    if (verb == "signal") {
      std::ofstream(rest).put('\n');
      return 0;
    }
    if (verb == "wait") {
      // A partner that never signals fails the step instead of holding up the machine.
      struct stat info {};
      for (int tries = 0; tries < kWaitTries; ++tries) {
        if (::stat(rest.c_str(), &info) == 0) return 0;
        ::usleep(20 * 1000);
      }
      return 1;
    }
    return -1;
  }

 private:
  int Search() {
    // The panel's search: each candidate probed silently, under the bus hold.
    for (unsigned candidate = 0; candidate <= kLastProbeAddress; candidate += 2) {
      const auto address = static_cast<std::uint8_t>(candidate);
      if (link_.ProbeAddress(address)) {
        slots_.SetBusAddress(address);
        std::cout << "found " << Hex2(address) << std::endl;
        const std::uint8_t result = slots_.ReadAllSlots();
        PrintCache();
        return result;
      }
    }
    slots_.SetBusAddress(kDefaultBusAddress);
    link_.ShowMessage("No Camera detected");
    return 1;
  }

  void PrintCache() {
    std::string line = "cache";
    for (int slot = 0; slot < kCacheSlots; ++slot) line += " " + Hex2(slots_.GetSlot(slot));
    std::cout << line << std::endl;
  }

  CameraLink& link_;
  RegisterSlots& slots_;
  Adapter& adapter_;
};

int Run(const std::vector<std::string>& steps) {
  OpenedDevice bus = OpenDevice({});
  PrintingSink printing;
  std::unique_ptr<MessageSink> sink = bus.TracedMessages(printing);
  RegisterCache cache;
  CameraLink link(*bus.adapter, bus.TracedPause(SleepAtLeast), *sink);
  RegisterSlots slots(link, cache);
  slots.LoadDefaultSlots();
  Driver driver(link, slots, *bus.adapter);
  int failed = 0;
  for (const std::string& step : steps) {
    const int result = driver.Step(step);
    if (result < 0) {
      std::cerr << "link_driver: unknown step '" << step << "'\n";
      return 2;
    }
    std::cout << "step " << step << " -> " << result << std::endl;
    if (result != 0) failed = 1;
  }
  return failed;
}

}  // namespace
}  // namespace brelin

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " STEP...\n";
    return 2;
  }
  return brelin::Run(std::vector<std::string>(argv + 1, argv + argc));
}
