// The adapter calls over a CH341A in I2C mode (1a86:5512), which no kernel driver makes an
// i2c-dev bus of: driven from user space through libusb, found in sysfs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/adapter.h"
#include "link/i2c_system.h"
#include "link/usb_system.h"

namespace brelin {

// The places a real run looks at: the USB devices in sysfs and their usbfs nodes.
inline constexpr char kUsbSysfsRoot[] = "/sys/bus/usb/devices";
inline constexpr char kUsbNodeRoot[] = "/dev/bus/usb";

// The device name of the backend: "ch341" is the first CH341A, "ch341:SERIAL" or "ch341:BUS-PORT"
// (the device's name under /sys/bus/usb/devices, such as 1-1.2) one of several.
inline constexpr char kCh341Device[] = "ch341";

// A USB device as sysfs lists it.
struct UsbBoard {
  std::string port;  // its name under /sys/bus/usb/devices: "1-1.2"
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::string serial;  // empty when the device has none
  std::string node;    // its usbfs node: /dev/bus/usb/001/005
  std::string driver;  // the kernel driver of its first interface; empty when none is bound
};

// Every USB device under sysfs_root (root hubs and interfaces left out), in the order of their
// names; nodes under dev_root.
std::vector<UsbBoard> ListUsbBoards(const std::string& sysfs_root, const std::string& dev_root);

// The CH341A in I2C mode that `which` names (its port or its serial), or the first one when
// `which` is empty.
std::optional<UsbBoard> FindCh341(const std::vector<UsbBoard>& boards,
                                  std::optional<std::string_view> which);
// Whether a CH341A in I2C mode is plugged in.
bool Ch341Present(const std::string& sysfs_root, const std::string& dev_root);

// "CH341A at 1-1.2 (/dev/bus/usb/001/005)", with its serial when it has one.
std::string DescribeCh341(const UsbBoard& board);
inline constexpr char kNoCh341Description[] = "no CH341A found";
// The advice when no CH341A in I2C mode is found: a board in serial mode is named with the advice
// to move its mode jumper; empty when no such board is plugged in.
std::string SerialModeHint(const std::vector<UsbBoard>& boards);

// which: empty for the first CH341A, else a port or a serial.
std::unique_ptr<Adapter> MakeCh341Adapter(std::optional<std::string> which);
// The same over other calls and roots. The adapter keeps references to both systems.
std::unique_ptr<Adapter> MakeCh341Adapter(std::optional<std::string> which, UsbSystem& usb,
                                          I2cSystem& system, const std::string& sysfs_root,
                                          const std::string& dev_root);

}  // namespace brelin
