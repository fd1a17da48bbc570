// Finding the board's bus under sysfs, naming it, and the one line of advice when it is not there
// or cannot be opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelin {

// "i2c-12" -> 12; anything else is no bus of i2c-dev.
std::optional<int> BusNumber(std::string_view name);
std::string BusName(int number);

// The buses listed under the i2c-dev class directory, in numeric order (i2c-9 before i2c-10).
std::vector<int> ListBuses(const std::string& sysfs_root);
// Whether the bus's adapter sits on USB (every USB device's sysfs path runs through its root hub
// "usbN"; a PC's SMBus, its display DDC buses and other platform buses never do).
bool SitsOnUsb(const std::string& sysfs_root, int number);

struct FoundBus {
  std::string node;         // under dev_root: /dev/i2c-N
  std::string description;  // "/dev/i2c-N (CP2112 SMBus Bridge)"
};
// The first bus by number whose adapter sits on USB. Buses elsewhere are never chosen by
// themselves: writing camera bytes to a PC's own SMBus could change a fan's or a memory's setting.
std::optional<FoundBus> FindUsbBus(const std::string& sysfs_root, const std::string& dev_root);

// A node given by the user, named with its adapter's name when sysfs tells it (a udev symlink is
// followed to its bus).
std::string DescribeNode(const std::string& node, const std::string& sysfs_root);

// The board behind a bus, as sysfs tells it: the kernel driver that made the bus (bound to the
// adapter's parent device: the USB interface for i2c-tiny-usb, the HID device for a CP2112) and,
// for a bus on USB, the USB device's product string and IDs. Fields sysfs does not tell are empty.
struct BusBoard {
  std::string driver;   // "cp2112", "mcp2221", "ft260", "i2c-tiny-usb"
  std::string product;  // "CP2112 HID USB-to-SMBus Bridge"
  std::string usb_id;   // "10c4:ea90"
  bool operator==(const BusBoard&) const = default;
};
BusBoard BoardOfBus(const std::string& sysfs_root, int number);
// The board of a node path (a udev symlink is followed to its bus).
BusBoard BoardOfNode(const std::string& node, const std::string& sysfs_root);
// "CP2112 HID USB-to-SMBus Bridge, USB 10c4:ea90, driver cp2112"; empty when nothing is known.
std::string DescribeBoard(const BusBoard& board);

inline constexpr char kNoAdapterDescription[] = "no I2C adapter found";

// The line on standard error for a problem: the program's name first.
std::string HintLine(const std::string& problem);
// The problems below end with the other ways to run; they are also the message boxes' details.
// No bus found: says what is missing and what was tried.
std::string NoAdapterHint(const std::string& sysfs_root);
// The node could not be looked at or opened (error is an errno value); the board behind it is
// named when sysfs tells it, so that a user with two boards knows which one failed.
std::string OpenHint(const std::string& node, int error, const std::string& sysfs_root);
// The node is no bus this camera can be reached through.
std::string RefusalHint(const std::string& node, const std::string& reason);

}  // namespace brelin
