// Bus discovery under /sys/class/i2c-dev and the user hints of the i2c-dev backend.
#include "link/i2c_bus_discovery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "link/program_name.h"

namespace brelin {
namespace {

namespace fs = std::filesystem;

// Reads the sysfs class directory of i2c-dev to choose a bus, name the board behind it and word
// the advice when neither works. The bus number ties the steps together: listing yields numbers,
// the USB test filters them, and a node path given by the user is reduced to the same number
// before its name or board is read. Nothing is cached, so each call sees the buses as they are at
// that moment. Filesystem errors go into error codes and come back as empty results, and the
// problem texts all end with the alternatives below.
constexpr char kHintAlternatives[] =
    "set BRELIN_I2C_DEVICE=/dev/i2c-N to use another bus or BRELIN_I2C_DEVICE=sim for the "
    "simulated "
    "camera";

// The adapter's own name ("CP2112 SMBus Bridge"), empty when sysfs does not tell.
std::string AdapterName(const std::string& sysfs_root, int number) {
  std::ifstream file(fs::path(sysfs_root) / BusName(number) / "name");
  std::string name;
  if (!file || !std::getline(file, name)) return {};
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) {
    name.pop_back();
  }
  return name;
}

// The bus number behind a node path, following udev symlinks.
std::optional<int> NodeBusNumber(const std::string& node) {
  std::error_code error;
  fs::path resolved = fs::canonical(node, error);
  if (!error) {
    if (auto number = BusNumber(resolved.filename().string())) return number;
  }
  // When the path does not resolve, or resolves to something not named like a bus, the name as
  // written decides: an unplugged /dev/i2c-3 still gives 3.
  return BusNumber(fs::path(node).filename().string());
}

std::string WithName(const std::string& node, const std::string& name) {
  return name.empty() ? node : node + " (" + name + ")";
}

// The first line of a sysfs attribute file, without its newline; empty when there is none.
std::string ReadAttribute(const fs::path& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return {};
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// The node named with its board, when sysfs tells which: "/dev/i2c-3 (CP2112 ..., driver cp2112)".
std::string NodeWithBoard(const std::string& node, const std::string& sysfs_root) {
  const std::string board = DescribeBoard(BoardOfNode(node, sysfs_root));
  return board.empty() ? node : node + " (" + board + ")";
}

bool SysfsPresent(const std::string& sysfs_root) {
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing; it simply counts as
  // absent.
  return fs::is_directory(sysfs_root, error);
}

}  // namespace

std::optional<int> BusNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "i2c-";
  // At least one digit must follow the prefix, and at most nine: 999999999 still fits an int, so
  // the cast at the end cannot overflow.
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 9 ||
      name.substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(kPrefix.size());
  unsigned number = 0;
  // Unsigned: from_chars then takes digits alone, no sign.
  auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The whole rest must be digits: for "i2c-3x" parsing stops at the x, short of the end, and the
  // name is refused.
  if (error != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
  return static_cast<int>(number);
}

std::string BusName(int number) { return "i2c-" + std::to_string(number); }

std::vector<int> ListBuses(const std::string& sysfs_root) {
  std::vector<int> buses;
  std::error_code error;
  // A missing directory gives an empty list, and an error on the way ends the loop with the buses
  // read so far.
  for (fs::directory_iterator it(sysfs_root, error), end; !error && it != end;
       it.increment(error)) {
    if (auto number = BusNumber(it->path().filename().string())) buses.push_back(*number);
  }
  // Directory order is unspecified; sorting numbers rather than names makes "the first bus" the
  // same one on each run.
  std::sort(buses.begin(), buses.end());
  return buses;
}

bool SitsOnUsb(const std::string& sysfs_root, int number) {
  std::error_code error;
  // The "device" entry is a symlink; only its resolved path shows the chain of parents, such as
  // .../usb1/1-2/.../i2c-3, where "usb1" gives the answer.
  fs::path resolved = fs::canonical(fs::path(sysfs_root) / BusName(number) / "device", error);
  if (error) return false;
  for (const fs::path& part : resolved) {
    const std::string text = part.string();
    // The length test matters because all_of is true for an empty range: without it a bare "usb"
    // would pass as a root hub.
    if (text.size() > 3 && text.compare(0, 3, "usb") == 0 &&
        std::all_of(text.begin() + 3, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return true;
    }
  }
  return false;
}

std::optional<FoundBus> FindUsbBus(const std::string& sysfs_root, const std::string& dev_root) {
  for (int number : ListBuses(sysfs_root)) {
    if (SitsOnUsb(sysfs_root, number)) {
      // The node path is built from the number without checking that it exists; a missing node
      // shows up when it is opened.
      const std::string node = (fs::path(dev_root) / BusName(number)).string();
      return FoundBus{.node = node, .description = WithName(node, AdapterName(sysfs_root, number))};
    }
  }
  return std::nullopt;
}

std::string DescribeNode(const std::string& node, const std::string& sysfs_root) {
  auto number = NodeBusNumber(node);
  return WithName(node, number ? AdapterName(sysfs_root, *number) : std::string());
}

BusBoard BoardOfBus(const std::string& sysfs_root, int number) {
  BusBoard board;
  std::error_code error;
  const fs::path adapter = fs::canonical(fs::path(sysfs_root) / BusName(number) / "device", error);
  if (error) return board;
  const fs::path parent = adapter.parent_path();
  // A missing driver link only leaves that field empty; the search for the USB device below goes
  // on regardless.
  const fs::path driver = fs::canonical(parent / "driver", error);
  if (!error) board.driver = driver.filename().string();
  // The USB device is the first directory up the path that has USB IDs.
  for (fs::path dir = parent; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
    // A USB interface directory (1-1.2:1.0) has no idVendor, but the device directory above it
    // (1-1.2) does, hence the climb.
    if (fs::exists(dir / "idVendor", error)) {
      board.product = ReadAttribute(dir / "product");
      const std::string vendor = ReadAttribute(dir / "idVendor");
      const std::string product = ReadAttribute(dir / "idProduct");
      // Both halves or nothing, so that the ID never reads like "10c4:".
      if (!vendor.empty() && !product.empty()) board.usb_id = vendor + ":" + product;
      // Hubs further up have USB IDs too; going on would replace the board's with theirs.
      break;
    }
  }
  return board;
}

BusBoard BoardOfNode(const std::string& node, const std::string& sysfs_root) {
  auto number = NodeBusNumber(node);
  return number ? BoardOfBus(sysfs_root, *number) : BusBoard();
}

std::string DescribeBoard(const BusBoard& board) {
  std::string text = board.product;
  // The comma depends on what is already there, so without a product string the text starts
  // cleanly: "USB 10c4:ea90, driver cp2112".
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (!board.usb_id.empty()) add("USB " + board.usb_id);
  if (!board.driver.empty()) add("driver " + board.driver);
  return text;
}

std::string HintLine(const std::string& problem) { return ProgramName() + ": " + problem; }

std::string NoAdapterHint(const std::string& sysfs_root) {
  // Tested before listing, because a missing directory also lists as empty and would get the
  // advice to plug in a board instead of loading the module.
  if (!SysfsPresent(sysfs_root)) {
    return "no I2C adapter found: " + sysfs_root +
           " is missing, the i2c-dev module is not loaded (sudo modprobe i2c-dev); or " +
           kHintAlternatives;
  }
  std::vector<int> buses = ListBuses(sysfs_root);
  if (buses.empty()) {
    return "no I2C adapter found under " + sysfs_root + ": plug in the USB-I2C board, or " +
           kHintAlternatives;
  }
  std::string tried;
  for (int number : buses) tried += (tried.empty() ? "" : ", ") + BusName(number);
  // The claim that none is on USB is not checked here; it holds when the caller has just searched
  // and found no bus.
  return "no USB-I2C adapter found under " + sysfs_root + " (tried " + tried +
         ", none is on USB): plug in the board, or " + kHintAlternatives;
}

std::string OpenHint(const std::string& node, int error, const std::string& sysfs_root) {
  std::string line =
      "cannot open " + NodeWithBoard(node, sysfs_root) + ": " + std::strerror(error) + "; ";
  // The order of these cases counts: a mistyped name must be caught before the module test, which
  // would otherwise blame i2c-dev for it. An errno outside these cases gets only its strerror text
  // and the alternatives.
  if (error == EACCES || error == EPERM) {
    line += "add yourself to the i2c group (sudo usermod -aG i2c $USER, then log in again), or ";
  } else if (error == ENOENT && !node.starts_with("/dev/")) {
    // A name that is no device node at all: a typing slip, not a missing module.
    line += "no such device (a bus is /dev/i2c-N or a udev symlink to one); ";
  } else if (error == ENOENT && !SysfsPresent(sysfs_root)) {
    line += "the i2c-dev module is not loaded (sudo modprobe i2c-dev), or ";
  } else if (error == ENOENT || error == ENODEV || error == ENXIO) {
    line += "check that the board is plugged in, or ";
  }
  return line + kHintAlternatives;
}

// The reason continues the sentence that the node begins: "/dev/null" and "is not an i2c-dev bus
// node".
std::string RefusalHint(const std::string& node, const std::string& reason) {
  return node + " " + reason + "; " + kHintAlternatives;
}

}  // namespace brelin
