// The adapter calls over a CH341A: each transaction opens the board's usbfs node, claims its
// interface, sends one I2C message as a stream command, reads the chip's answer, releases and
// closes; the bus lock is an flock on the usbfs node.
#include "link/ch341_adapter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "link/ch341_stream.h"
#include "link/i2c_bus_discovery.h"

namespace brelin {
namespace {

namespace fs = std::filesystem;

constexpr char kAlternatives[] =
    "set BRELIN_I2C_DEVICE=/dev/i2c-N for an i2c-dev bus or BRELIN_I2C_DEVICE=sim for the "
    "simulated camera";

// The one translation of libusb's errors into the panel's bus-error codes.
struct UsbErrorStatus {
  int error;
  AdapterStatus status;
};
constexpr UsbErrorStatus kUsbErrorStatus[] = {
    {kUsbErrorNoDevice, kStatusDeviceNotFound},
    {kUsbErrorNotFound, kStatusDeviceNotFound},
    {kUsbErrorAccess, kStatusInitError},
    // The interface is claimed: another program (one that does not take the bus lock) is using it.
    {kUsbErrorBusy, kStatusBusBusy},
    {kUsbErrorTimeout, kStatusTimeout},
};

AdapterStatus StatusOfUsbError(int error) {
  for (const UsbErrorStatus& row : kUsbErrorStatus) {
    if (row.error == error) return row.status;
  }
  return kStatusNoConnection;
}

AdapterStatus StatusOfErrno(int error) {
  if (error == EACCES || error == EPERM) return kStatusInitError;
  if (error == ENOENT || error == ENODEV || error == ENXIO) return kStatusDeviceNotFound;
  return kStatusNoConnection;
}

// The first line of a sysfs attribute, without its line break; empty when there is none.
std::string Attribute(const fs::path& directory, const char* name) {
  std::ifstream file(directory / name);
  std::string value;
  if (!file || !std::getline(file, value)) return {};
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) {
    value.pop_back();
  }
  return value;
}

template <typename Number>
std::optional<Number> Parse(const std::string& text, int base) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string InterfaceDriver(const fs::path& device, const std::string& port) {
  const std::string configuration = Attribute(device, "bConfigurationValue");
  if (configuration.empty()) return {};
  std::error_code error;
  const fs::path driver = fs::read_symlink(
      device.parent_path() / (port + ":" + configuration + ".0") / "driver", error);
  return error ? std::string() : driver.filename().string();
}

// "CH341A at 1-1.2, serial A1B2": the board as its user knows it, without its node.
std::string Name(const UsbBoard& board) {
  std::string name = "CH341A at " + board.port;
  if (!board.serial.empty()) name += ", serial " + board.serial;
  return name;
}

bool IsCh341(const UsbBoard& board) {
  return board.vendor == ch341::kVendor && board.product == ch341::kProductI2c;
}

std::string Ports(const std::vector<UsbBoard>& boards) {
  std::string ports;
  for (const UsbBoard& board : boards) {
    if (IsCh341(board)) ports += (ports.empty() ? "" : ", ") + board.port;
  }
  return ports;
}

class Ch341Adapter : public Adapter {
 public:
  Ch341Adapter(std::optional<std::string> which, UsbSystem& usb, I2cSystem& system,
               std::string sysfs_root, std::string dev_root)
      : which_(std::move(which)),
        usb_(usb),
        system_(system),
        sysfs_root_(std::move(sysfs_root)),
        dev_root_(std::move(dev_root)) {
    Resolve(/*hint=*/false);
  }

  ~Ch341Adapter() override {
    for (Transaction& transaction : transactions_) {
      if (transaction.in_use) Close(transaction);
    }
  }

  // The chip offers four fixed clocks; the call gets the fastest that is not above its speed.
  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                        std::uint32_t timeout) override {
    Transaction transaction;
    transaction.in_use = true;
    transaction.address = static_cast<std::uint8_t>(address & 0xFF);
    transaction.rate = ch341::RateFor(speed);
    transaction.timeout_ms = timeout == 0 ? kAdapterTimeout : timeout;
    transaction.open_status = Open(transaction);
    auto free = std::find_if(transactions_.begin(), transactions_.end(),
                             [](const Transaction& t) { return !t.in_use; });
    if (free == transactions_.end()) {
      transactions_.push_back(transaction);
      return static_cast<AdapterHandle>(transactions_.size() - 1);
    }
    *free = transaction;
    return static_cast<AdapterHandle>(free - transactions_.begin());
  }

  void SetAddress(AdapterHandle handle, std::uint32_t address) override {
    if (Transaction* transaction = Find(handle)) {
      transaction->address = static_cast<std::uint8_t>(address & 0xFF);
    }
  }

  AdapterStatus SendSub(AdapterHandle handle, int /*sub_count*/, int /*direction*/,
                        const std::uint8_t* buffer, int length, int /*flags*/) override {
    return Write(handle, buffer, length);
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int /*flags*/,
                     int length) override {
    return Write(handle, buffer, length);
  }

  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int /*flags*/,
                        int length) override {
    Transaction* transaction = Find(handle);
    if (transaction == nullptr) return kStatusNoConnection;
    if (transaction->open_status != 0) return transaction->open_status;
    if (buffer == nullptr) return kStatusNoConnection;
    std::optional<ch341::Command> command =
        ch341::ReadCommand(transaction->rate, transaction->address, length);
    if (!command) return kStatusNoConnection;
    std::array<std::uint8_t, ch341::kPacketSize> answer{};
    if (AdapterStatus status = Exchange(*transaction, *command, answer); status != 0) {
      return status;
    }
    // The chip clocks the bytes in whether or not the address was acknowledged; they are only
    // data when it was.
    if (ch341::AnyNack(answer.data(), 1)) return kStatusNack;
    std::copy_n(answer.begin() + 1, length, buffer);
    return 0;
  }

  void IICClose(AdapterHandle handle) override {
    Transaction* transaction = Find(handle);
    if (transaction == nullptr) return;
    Close(*transaction);
    *transaction = Transaction();
  }

  // An flock on an open file of the board's usbfs node, held from the request to the data byte or
  // the receive, as on an i2c-dev bus node.
  AdapterStatus LockBus() override {
    return lock_.Hold(
        [this] {
          if (Resolve(/*hint=*/true) != 0) return -1;
          return system_.Open(board_->node.c_str(), O_RDWR | O_CLOEXEC);
        },
        StatusOfErrno);
  }

  void UnlockBus() override { lock_.Release(); }

  std::string Describe() const override { return description_; }
  std::string Advice() const override { return advice_; }

 private:
  struct Transaction {
    bool in_use = false;
    std::uint8_t address = 0;
    ch341::Rate rate = ch341::Rate::k20kHz;
    unsigned timeout_ms = kAdapterTimeout;
    AdapterStatus open_status = 0;
    std::string node;  // the usbfs node it opened
    int fd = -1;
    UsbHandle handle = 0;
    bool claimed = false;
  };

  // Finds the board again (a replugged board has a new node); 0, or the failure status with the
  // hint given when `hint` says so.
  AdapterStatus Resolve(bool hint) {
    // The board found before is still there while its node is: a board plugged in again gets a
    // new one. (Each open checks the IDs of the device behind the node.)
    struct stat info {};
    if (board_ && system_.Stat(board_->node.c_str(), &info) == 0) return 0;
    const std::vector<UsbBoard> boards = ListUsbBoards(sysfs_root_, dev_root_);
    std::optional<std::string_view> which;
    if (which_) which = *which_;
    if (std::optional<UsbBoard> found = FindCh341(boards, which)) {
      board_ = std::move(found);
      description_ = DescribeCh341(*board_);
      return 0;
    }
    board_.reset();
    description_ = kNoCh341Description;
    if (hint) HintOnce(NotFoundHint(boards));
    return kStatusDeviceNotFound;
  }

  std::string NotFoundHint(const std::vector<UsbBoard>& boards) const {
    if (std::string serial = SerialModeHint(boards); !serial.empty()) return serial;
    const std::string others = Ports(boards);
    if (which_ && !others.empty()) {
      return "no CH341A on port or with serial " + *which_ + " (CH341A found at " + others +
             "): name one of them as ch341:PORT, or " + kAlternatives;
    }
    if (which_) {
      return "no CH341A on port or with serial " + *which_ + " found: plug in the board, or " +
             kAlternatives;
    }
    return "no CH341A (USB ID 1a86:5512) found: plug in the board, or " +
           std::string(kAlternatives);
  }

  AdapterStatus Open(Transaction& transaction) {
    if (AdapterStatus status = Resolve(/*hint=*/true); status != 0) return status;
    const UsbBoard& board = *board_;
    if (!board.driver.empty() && board.driver != "usbfs") {
      HintOnce("the " + Name(board) + " is driven by the kernel's " + board.driver +
               " driver; use the I2C bus it makes (BRELIN_I2C_DEVICE=/dev/i2c-N) or unbind it");
      return kStatusBusBusy;
    }
    transaction.node = board.node;
    const int fd = system_.Open(board.node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      HintOnce(OpenHint(board, -fd));
      return StatusOfErrno(-fd);
    }
    transaction.fd = fd;
    if (int result = usb_.Wrap(fd, &transaction.handle); result != 0) {
      transaction.handle = 0;
      return Closed(transaction, Failure(transaction, result));
    }
    // The node may have been given to another device between the look in sysfs and the open;
    // I2C stream bytes are sent to nothing but a CH341A.
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    if (int result = usb_.Ids(transaction.handle, &vendor, &product); result != 0) {
      return Closed(transaction, Failure(transaction, result));
    }
    if (vendor != ch341::kVendor || product != ch341::kProductI2c) {
      return Closed(transaction, kStatusDeviceNotFound);
    }
    if (int result = usb_.Claim(transaction.handle, ch341::kInterface); result != 0) {
      return Closed(transaction, Failure(transaction, result));
    }
    transaction.claimed = true;
    advice_.clear();
    return 0;
  }

  AdapterStatus Closed(Transaction& transaction, AdapterStatus status) {
    Close(transaction);
    return status;
  }

  void Close(Transaction& transaction) {
    if (transaction.claimed) usb_.Release(transaction.handle, ch341::kInterface);
    if (transaction.handle != 0) usb_.CloseHandle(transaction.handle);
    if (transaction.fd >= 0) system_.Close(transaction.fd);
    transaction.claimed = false;
    transaction.handle = 0;
    transaction.fd = -1;
  }

  AdapterStatus Write(AdapterHandle handle, const std::uint8_t* bytes, int length) {
    Transaction* transaction = Find(handle);
    if (transaction == nullptr) return kStatusNoConnection;
    if (transaction->open_status != 0) return transaction->open_status;
    // A message without data would be a bare address probe, which the camera protocol never uses.
    if (bytes == nullptr || length < 1) return kStatusNoConnection;
    std::optional<ch341::Command> command =
        ch341::WriteCommand(transaction->rate, transaction->address, bytes, length);
    if (!command) return kStatusNoConnection;
    std::array<std::uint8_t, ch341::kPacketSize> answer{};
    if (AdapterStatus status = Exchange(*transaction, *command, answer); status != 0) {
      return status;
    }
    return ch341::AnyNack(answer.data(), command->answer) ? kStatusNack : 0;
  }

  // The command out, its whole answer in; anything less is a failure.
  AdapterStatus Exchange(Transaction& transaction, ch341::Command& command,
                         std::array<std::uint8_t, ch341::kPacketSize>& answer) {
    int moved = 0;
    if (int result =
            usb_.Bulk(transaction.handle, ch341::kBulkOut, command.out.data(),
                      static_cast<int>(command.out.size()), &moved, transaction.timeout_ms);
        result != 0) {
      return Failure(transaction, result, ch341::kBulkOut);
    }
    if (moved != static_cast<int>(command.out.size())) return kStatusNoConnection;
    if (int result = usb_.Bulk(transaction.handle, ch341::kBulkIn, answer.data(),
                               static_cast<int>(answer.size()), &moved, transaction.timeout_ms);
        result != 0) {
      return Failure(transaction, result, ch341::kBulkIn);
    }
    if (moved != static_cast<int>(command.answer)) return kStatusNoConnection;
    return 0;
  }

  // The status of a failed USB call. A board pulled out midway fails as a vanished adapter
  // whatever the USB stack said at that moment (its node is gone by then or soon after).
  AdapterStatus Failure(Transaction& transaction, int error, std::uint8_t endpoint = 0) {
    if (error == kUsbErrorPipe && endpoint != 0) usb_.ClearHalt(transaction.handle, endpoint);
    struct stat info {};
    if (!transaction.node.empty() && system_.Stat(transaction.node.c_str(), &info) == -ENOENT) {
      return kStatusDeviceNotFound;
    }
    return StatusOfUsbError(error);
  }

  std::string OpenHint(const UsbBoard& board, int error) const {
    std::string line =
        "cannot open " + board.node + " (" + Name(board) + "): " + std::strerror(error) + "; ";
    if (error == EACCES || error == EPERM) {
      line +=
          "add yourself to the i2c group, which the package's udev rule gives the board to (sudo "
          "usermod -aG i2c $USER, then log in again), or ";
    } else {
      line += "check that the board is plugged in, or ";
    }
    return line + kAlternatives;
  }

  Transaction* Find(AdapterHandle handle) {
    if (handle >= transactions_.size() || !transactions_[handle].in_use) return nullptr;
    return &transactions_[handle];
  }

  void HintOnce(const std::string& problem) {
    advice_ = problem;
    if (hinted_) return;
    hinted_ = true;
    system_.Hint(HintLine(problem));
  }

  const std::optional<std::string> which_;
  UsbSystem& usb_;
  I2cSystem& system_;
  const std::string sysfs_root_;
  const std::string dev_root_;
  std::optional<UsbBoard> board_;  // as last found
  std::string description_;
  bool hinted_ = false;
  std::string advice_;
  std::vector<Transaction> transactions_;
  NodeLock lock_{system_};
};

}  // namespace

std::vector<UsbBoard> ListUsbBoards(const std::string& sysfs_root, const std::string& dev_root) {
  std::vector<UsbBoard> boards;
  std::error_code error;
  for (fs::directory_iterator it(sysfs_root, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Interfaces are named 1-1:1.0, root hubs usb1.
    if (name.find(':') != std::string::npos || name.rfind("usb", 0) == 0) continue;
    const auto vendor = Parse<std::uint16_t>(Attribute(it->path(), "idVendor"), 16);
    const auto product = Parse<std::uint16_t>(Attribute(it->path(), "idProduct"), 16);
    const auto bus = Parse<unsigned>(Attribute(it->path(), "busnum"), 10);
    const auto address = Parse<unsigned>(Attribute(it->path(), "devnum"), 10);
    if (!vendor || !product || !bus || !address || *bus > 999 || *address > 999) continue;
    char node[32];
    std::snprintf(node, sizeof node, "/%03u/%03u", *bus, *address);
    boards.push_back(UsbBoard{.port = name,
                              .vendor = *vendor,
                              .product = *product,
                              .serial = Attribute(it->path(), "serial"),
                              .node = dev_root + node,
                              .driver = InterfaceDriver(it->path(), name)});
  }
  std::sort(boards.begin(), boards.end(),
            [](const UsbBoard& a, const UsbBoard& b) { return a.port < b.port; });
  return boards;
}

std::optional<UsbBoard> FindCh341(const std::vector<UsbBoard>& boards,
                                  std::optional<std::string_view> which) {
  for (const UsbBoard& board : boards) {
    if (!IsCh341(board)) continue;
    if (!which || board.port == *which || (!board.serial.empty() && board.serial == *which)) {
      return board;
    }
  }
  return std::nullopt;
}

bool Ch341Present(const std::string& sysfs_root, const std::string& dev_root) {
  return FindCh341(ListUsbBoards(sysfs_root, dev_root), std::nullopt).has_value();
}

std::string DescribeCh341(const UsbBoard& board) { return Name(board) + " (" + board.node + ")"; }

std::string SerialModeHint(const std::vector<UsbBoard>& boards) {
  for (const UsbBoard& board : boards) {
    if (board.vendor == ch341::kVendor && board.product == ch341::kProductSerial) {
      return "the CH341A at " + board.port +
             " is in serial mode (USB ID 1a86:5523, a serial port of the ch341 driver): move its "
             "mode jumper to I2C and plug it in again";
    }
  }
  return {};
}

std::unique_ptr<Adapter> MakeCh341Adapter(std::optional<std::string> which) {
  return MakeCh341Adapter(std::move(which), DefaultUsbSystem(), DefaultI2cSystem(), kUsbSysfsRoot,
                          kUsbNodeRoot);
}

std::unique_ptr<Adapter> MakeCh341Adapter(std::optional<std::string> which, UsbSystem& usb,
                                          I2cSystem& system, const std::string& sysfs_root,
                                          const std::string& dev_root) {
  return std::make_unique<Ch341Adapter>(std::move(which), usb, system, sysfs_root, dev_root);
}

}  // namespace brelin
