// The device names, and the backend each one opens.
#include "link/device.h"

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>

#include "link/ch341_adapter.h"
#include "link/first_board.h"
#include "link/i2c_dev_adapter.h"
#include "link/sim_camera.h"

namespace brelin {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// One kind of board: a device name NAME, or NAME:DETAIL, opens it.
struct Backend {
  std::string_view name;
  // The names it takes as a usage line writes them, and as the help says them.
  std::string_view usage;
  std::string_view help;
  bool simulated;
  // Why DETAIL (none for NAME alone) names nothing of this backend; empty when it is fine.
  std::string (*problem)(std::optional<std::string_view> detail);
  // Opens the board; only with a detail that has no problem.
  std::unique_ptr<Adapter> (*open)(std::optional<std::string_view> detail);
  // False when the protocol's pauses need not be waited for.
  bool (*pauses_needed)();
};

constexpr unsigned kLastSimulatedCamera = 99;

std::string SimulatedProblem(std::optional<std::string_view> detail) {
  if (!detail) return {};
  unsigned number = 0;
  const char* end = detail->data() + detail->size();
  const auto [stop, error] = std::from_chars(detail->data(), end, number);
  if (detail->empty() || error != std::errc() || stop != end || (*detail)[0] == '0' ||
      number > kLastSimulatedCamera) {
    return "a simulated camera is sim, or sim:N with N from 1 to " +
           std::to_string(kLastSimulatedCamera);
  }
  return {};
}

std::unique_ptr<Adapter> OpenSimulated(std::optional<std::string_view> detail) {
  SimConfig config = SimConfigFromEnvironment();
  if (detail) config.description += " " + std::string(*detail);
  return std::make_unique<SimulatedCamera>(std::move(config));
}

bool SimulatedPausesNeeded() { return Environment(kSimPausesVariable) != "off"; }

std::string AloneProblem(std::optional<std::string_view> detail) {
  return detail ? "auto takes nothing after it" : "";
}
std::unique_ptr<Adapter> OpenFirstBoard(std::optional<std::string_view>) {
  return MakeFirstBoardAdapter();
}

std::string Ch341Problem(std::optional<std::string_view> detail) {
  return detail && detail->empty() ? "a CH341A is ch341, ch341:SERIAL or ch341:BUS-PORT" : "";
}
std::unique_ptr<Adapter> OpenCh341(std::optional<std::string_view> detail) {
  return MakeCh341Adapter(detail ? std::optional<std::string>(*detail) : std::nullopt);
}
bool PausesNeeded() { return true; }

// Every named backend. A name none of them claims is an i2c-dev node path (HID and other boards
// with a kernel driver come through i2c-dev; a CH341A, which has none, through libusb).
constexpr Backend kBackends[] = {
    {.name = kAutoDevice,
     .usage = "auto",
     .help = "auto for the first USB-I2C board (else the first CH341A)",
     .simulated = false,
     .problem = AloneProblem,
     .open = OpenFirstBoard,
     .pauses_needed = PausesNeeded},
    {.name = kSimulatedDevice,
     .usage = "sim|sim:N",
     .help = "sim for the simulated camera (sim:1 to sim:99 for several, each a camera of its own)",
     .simulated = true,
     .problem = SimulatedProblem,
     .open = OpenSimulated,
     .pauses_needed = SimulatedPausesNeeded},
    {.name = kCh341Device,
     .usage = "ch341[:SERIAL|:BUS-PORT]",
     .help = "ch341, ch341:SERIAL or ch341:BUS-PORT for a CH341A in I2C mode (USB 1a86:5512), "
             "driven through libusb",
     .simulated = false,
     .problem = Ch341Problem,
     .open = OpenCh341,
     .pauses_needed = PausesNeeded},
};

// The backend a name claims, with its detail; null for a node path.
const Backend* Claimed(const std::string& device, std::optional<std::string_view>& detail) {
  for (const Backend& backend : kBackends) {
    const std::string_view name(device);
    if (name == backend.name) {
      detail.reset();
      return &backend;
    }
    if (name.size() > backend.name.size() && name.substr(0, backend.name.size()) == backend.name &&
        name[backend.name.size()] == ':') {
      detail = name.substr(backend.name.size() + 1);
      return &backend;
    }
  }
  return nullptr;
}

}  // namespace

std::string DeviceNamesUsage() {
  std::string usage = "PATH";
  for (const Backend& backend : kBackends) usage += "|" + std::string(backend.usage);
  return usage;
}

std::string DeviceNamesHelp() {
  std::string help = "an i2c-dev node such as /dev/i2c-7 (or a udev symlink to one)";
  for (std::size_t i = 0; i < std::size(kBackends); ++i) {
    help += i + 1 < std::size(kBackends) ? ", " : ", or ";
    help += kBackends[i].help;
  }
  return help;
}

std::string ChosenDevice(const DeviceOptions& options) {
  std::string device = options.device ? *options.device : Environment(kDeviceVariable);
  return device.empty() ? std::string(kAutoDevice) : device;
}

std::string DeviceNameProblem(const std::string& device) {
  std::optional<std::string_view> detail;
  const Backend* backend = Claimed(device, detail);
  if (backend == nullptr) return {};
  const std::string problem = backend->problem(detail);
  if (problem.empty()) return {};
  return "'" + device + "': " + problem;
}

bool IsSimulated(const std::string& device) {
  std::optional<std::string_view> detail;
  const Backend* backend = Claimed(device, detail);
  return backend != nullptr && backend->simulated && backend->problem(detail).empty();
}

OpenedDevice OpenDevice(const DeviceOptions& options, const AdapterWrapper& wrap) {
  OpenedDevice opened;
  opened.name = ChosenDevice(options);
  opened.trace = OpenTrace(options.trace ? *options.trace : TracePathFromEnvironment());
  std::optional<std::string_view> detail;
  const Backend* backend = Claimed(opened.name, detail);
  std::unique_ptr<Adapter> adapter;
  if (backend != nullptr && backend->problem(detail).empty()) {
    adapter = backend->open(detail);
    opened.simulated = backend->simulated;
    opened.pauses_needed = backend->pauses_needed();
  } else {
    adapter = MakeI2cDevAdapter(opened.name);
  }
  if (wrap) adapter = wrap(std::move(adapter));
  opened.adapter = TraceAdapter(std::move(adapter), opened.trace);
  return opened;
}

}  // namespace brelin
