// How a program reaches its camera: the device that --device or BRELIN_I2C_DEVICE names, opened
// as an adapter, with the bus trace that --trace or BRELIN_I2C_TRACE names. The panel, brelin-ctl,
// the bench and the test machine's driver all open their bus here; a new kind of board is one row
// of the backend table in device.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/adapter.h"
#include "link/message_sink.h"
#include "link/pause.h"
#include "link/trace.h"

namespace brelin {

inline constexpr char kDeviceVariable[] = "BRELIN_I2C_DEVICE";
// The simulated camera need not be waited for: tests and demonstrations set this to "off".
inline constexpr char kSimPausesVariable[] = "BRELIN_SIM_PAUSES";

// The names a device takes besides a node path (/dev/i2c-N, or a udev symlink to one):
//   "auto" (or nothing)  the first USB-attached bus under /sys/class/i2c-dev, else the first
//                        CH341A in I2C mode
//   "ch341"              the first CH341A in I2C mode (USB 1a86:5512), through libusb
//   "ch341:SERIAL", "ch341:BUS-PORT"  the CH341A with that serial, or on that USB port (its name
//                        under /sys/bus/usb/devices, such as 1-1.2)
//   "sim"                the simulated camera (shaped by the BRELIN_SIM_* variables)
//   "sim:N"              simulated camera number N (1 to 99), one camera of its own each
inline constexpr char kAutoDevice[] = "auto";
inline constexpr char kSimulatedDevice[] = "sim";

// The device names for a program's help, from the backends themselves: the usage form
// ("PATH|auto|sim|sim:N|..."), and one sentence's worth on each ("an i2c-dev node such as ...,
// sim for the simulated camera ..., or ...").
std::string DeviceNamesUsage();
std::string DeviceNamesHelp();

// What the command line says; an unset option leaves its environment variable in charge.
struct DeviceOptions {
  std::optional<std::string> device;  // over BRELIN_I2C_DEVICE; empty or unset both: auto
  std::optional<std::string> trace;   // over BRELIN_I2C_TRACE; empty: no trace
};

// The device as the options and the environment choose it: the option, else BRELIN_I2C_DEVICE,
// else "auto".
std::string ChosenDevice(const DeviceOptions& options);

// Why a device name cannot be opened as meant ("sim:x"), for a usage message; empty when it can.
// Any name no backend claims is a node path, which the open itself checks.
std::string DeviceNameProblem(const std::string& device);

// Whether the device is a simulated camera, not a board (known before anything is opened).
bool IsSimulated(const std::string& device);

// An opened device: the adapter and what the program must know of it.
struct OpenedDevice {
  std::string name;                  // the chosen device name ("sim", "/dev/i2c-3", "auto")
  std::shared_ptr<BusTrace> trace;   // null when no trace is kept
  std::unique_ptr<Adapter> adapter;  // through the trace when one is kept
  bool simulated = false;            // a simulated camera, not a board
  // False only for a simulated camera under BRELIN_SIM_PAUSES=off: the protocol's pauses are
  // still traced but need not be waited for. A bus with a real camera always needs them.
  bool pauses_needed = true;

  // The bus's name for messages: "/dev/i2c-3 (CP2112 SMBus Bridge)", "simulated camera".
  std::string Describe() const { return adapter->Describe(); }
  // The program's pause and message box, written to the trace as well when one is kept.
  PauseFunction TracedPause(PauseFunction inner) const {
    return TracePause(std::move(inner), trace);
  }
  std::unique_ptr<MessageSink> TracedMessages(MessageSink& inner) const {
    return TraceMessages(inner, trace);
  }
};

// Opens the trace, then the chosen device. Never fails: a board that cannot be found, or a name
// that is no device, shows up as failing data calls with the adapter's advice; a trace file that
// cannot be opened says so once on stderr and is not kept.
// `wrap`, if given, puts an adapter of the program's own between the backend and the trace (the
// panel's simulated picture watches the simulated camera's registers there).
using AdapterWrapper = std::function<std::unique_ptr<Adapter>(std::unique_ptr<Adapter> backend)>;
OpenedDevice OpenDevice(const DeviceOptions& options, const AdapterWrapper& wrap = {});

}  // namespace brelin
