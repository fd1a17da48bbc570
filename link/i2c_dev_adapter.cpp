// The adapter calls over a Linux i2c-dev bus node: one open, one single-message transfer, one
// close.
#include "link/i2c_dev_adapter.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace brelin {
namespace {

namespace fs = std::filesystem;

// The kernel's fixed character major of i2c-dev nodes. Checking it before any ioctl keeps us from
// sending an I2C request number to some other driver, which might read it as a command of its own.
constexpr unsigned kI2cDevMajor = 89;

// The one translation of kernel errors into the panel's bus-error codes. A node that is no i2c-dev
// bus counts as ENOTTY (what the kernel answers to an ioctl a device does not know) and "no adapter
// found at all" as ENODEV, so that every status comes from this table.
struct ErrnoStatus {
  int error;
  AdapterStatus status;
};
constexpr ErrnoStatus kErrnoStatus[] = {
    {ENOENT, kStatusDeviceNotFound},
    {ENODEV, kStatusDeviceNotFound},
    // Most bus drivers report an address nobody acknowledges as ENXIO, some as EREMOTEIO.
    {ENXIO, kStatusNack},
    {EREMOTEIO, kStatusNack},
    {ETIMEDOUT, kStatusTimeout},
    {EAGAIN, kStatusArbitration},
    {EBUSY, kStatusBusBusy},
    {EACCES, kStatusInitError},
    {EPERM, kStatusInitError},
    {ENOTTY, kStatusInitError},
};
constexpr int kNotI2cBus = ENOTTY;
constexpr int kNoAdapter = ENODEV;

AdapterStatus StatusOfErrno(int error) {
  for (const ErrnoStatus& row : kErrnoStatus) {
    if (row.error == error) return row.status;
  }
  return kStatusNoConnection;
}

constexpr char kHintPrefix[] = "brelin-controller: ";
constexpr char kHintAlternatives[] =
    "set BRELIN_I2C_DEVICE=/dev/i2c-N to use another bus or BRELIN_I2C_DEVICE=sim for the "
    "simulated "
    "camera";

// "i2c-12" -> 12; anything else is no bus of i2c-dev.
std::optional<int> BusNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "i2c-";
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 9 ||
      name.substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  int number = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string BusName(int number) { return "i2c-" + std::to_string(number); }

// The buses listed under the i2c-dev class directory, in numeric order (i2c-9 before i2c-10).
std::vector<int> ListBuses(const std::string& sysfs_root) {
  std::vector<int> buses;
  std::error_code error;
  for (fs::directory_iterator it(sysfs_root, error), end; !error && it != end;
       it.increment(error)) {
    if (auto number = BusNumber(it->path().filename().string())) buses.push_back(*number);
  }
  std::sort(buses.begin(), buses.end());
  return buses;
}

// Every USB device's sysfs path runs through its root hub "usbN"; a PC's SMBus, its display DDC
// buses and other platform buses never do.
bool SitsOnUsb(const std::string& sysfs_root, int number) {
  std::error_code error;
  fs::path resolved = fs::canonical(fs::path(sysfs_root) / BusName(number) / "device", error);
  if (error) return false;
  for (const fs::path& part : resolved) {
    const std::string text = part.string();
    if (text.size() > 3 && text.compare(0, 3, "usb") == 0 &&
        std::all_of(text.begin() + 3, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return true;
    }
  }
  return false;
}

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
  return BusNumber(fs::path(node).filename().string());
}

std::string WithName(const std::string& node, const std::string& name) {
  return name.empty() ? node : node + " (" + name + ")";
}

bool IsI2cDevNode(const struct stat& info) {
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == kI2cDevMajor;
}

class RealI2cSystem : public I2cSystem {
 public:
  int Open(const char* path, int flags) override {
    int fd = ::open(path, flags);
    return fd < 0 ? -errno : fd;
  }
  int Close(int fd) override { return ::close(fd) < 0 ? -errno : 0; }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    int result = ::ioctl(fd, request, arg);
    return result < 0 ? -errno : result;
  }
  int Stat(const char* path, struct stat* info) override {
    return ::stat(path, info) < 0 ? -errno : 0;
  }
  int Fstat(int fd, struct stat* info) override { return ::fstat(fd, info) < 0 ? -errno : 0; }
  void Hint(const std::string& line) override { std::cerr << line << std::endl; }
};

class I2cDevAdapter : public Adapter {
 public:
  I2cDevAdapter(const std::optional<std::string>& device, I2cSystem& system, std::string sysfs_root,
                std::string dev_root)
      : explicit_(device.has_value()),
        system_(system),
        sysfs_root_(std::move(sysfs_root)),
        dev_root_(std::move(dev_root)) {
    if (explicit_ && !device->empty()) {
      node_ = *device;
      auto number = NodeBusNumber(node_);
      description_ = WithName(node_, number ? AdapterName(sysfs_root_, *number) : std::string());
    } else if (!explicit_) {
      Discover();
    } else {
      description_ = "no I2C adapter found";
    }
  }

  ~I2cDevAdapter() override {
    for (Transaction& transaction : transactions_) {
      if (transaction.in_use && transaction.fd >= 0) system_.Close(transaction.fd);
    }
  }

  // Speed and timeout stay as the bus driver has them: i2c-dev cannot set a bus clock, and its
  // timeout ioctl would change the whole adapter for every other user of it.
  AdapterHandle IICInit(std::uint32_t address, std::uint32_t /*speed*/,
                        std::uint32_t /*timeout*/) override {
    Transaction transaction;
    transaction.in_use = true;
    transaction.address = static_cast<std::uint8_t>(address & 0xFF);
    transaction.open_status = OpenBus(transaction.fd);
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

  // The request is an ordinary write; whether a write or a read follows changes nothing on the
  // bus. The kernel only reads the buffers of write messages, so dropping const is safe.
  AdapterStatus SendSub(AdapterHandle handle, int /*sub_count*/, int /*direction*/,
                        const std::uint8_t* buffer, int length, int /*flags*/) override {
    return Transfer(handle, const_cast<std::uint8_t*>(buffer), length, false);
  }

  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int /*flags*/,
                     int length) override {
    return Transfer(handle, const_cast<std::uint8_t*>(buffer), length, false);
  }

  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int /*flags*/,
                        int length) override {
    return Transfer(handle, buffer, length, true);
  }

  void IICClose(AdapterHandle handle) override {
    Transaction* transaction = Find(handle);
    if (transaction == nullptr) return;
    if (transaction->fd >= 0) system_.Close(transaction->fd);
    *transaction = Transaction();
  }

  std::string Describe() const override { return description_; }

 private:
  struct Transaction {
    bool in_use = false;
    int fd = -1;
    std::uint8_t address = 0;
    AdapterStatus open_status = 0;
  };
  enum class Verdict { kUnchecked, kI2cBus, kRefused };

  void Discover() {
    for (int number : ListBuses(sysfs_root_)) {
      if (SitsOnUsb(sysfs_root_, number)) {
        node_ = (fs::path(dev_root_) / BusName(number)).string();
        description_ = WithName(node_, AdapterName(sysfs_root_, number));
        return;
      }
    }
    description_ = "no I2C adapter found";
  }

  // Opens the bus for one transaction; returns 0 and sets fd, or the failure status.
  AdapterStatus OpenBus(int& fd) {
    fd = -1;
    // A board plugged in after start-up is found by the next transaction.
    if (!explicit_ && node_.empty()) Discover();
    if (node_.empty()) {
      HintOnce(NoAdapterHint());
      return StatusOfErrno(kNoAdapter);
    }
    if (verdict_ == Verdict::kRefused) return StatusOfErrno(kNotI2cBus);
    // Looked at before opening, so that a file or a foreign device is not even opened.
    if (verdict_ == Verdict::kUnchecked) {
      struct stat info {};
      if (int result = system_.Stat(node_.c_str(), &info); result < 0) {
        HintOnce(OpenHint(-result));
        return StatusOfErrno(-result);
      }
      if (!IsI2cDevNode(info)) return Refuse("is not an i2c-dev bus node");
    }
    int opened = system_.Open(node_.c_str(), O_RDWR | O_CLOEXEC);
    if (opened < 0) {
      HintOnce(OpenHint(-opened));
      return StatusOfErrno(-opened);
    }
    if (verdict_ == Verdict::kUnchecked) {
      if (AdapterStatus status = Check(opened); status != 0) {
        system_.Close(opened);
        return status;
      }
    }
    fd = opened;
    return 0;
  }

  // The node may have been replaced between the stat and the open, so the open file is checked
  // again before its first ioctl; then the bus must take plain I2C messages (an SMBus-only
  // controller cannot).
  AdapterStatus Check(int fd) {
    struct stat info {};
    if (int result = system_.Fstat(fd, &info); result < 0) {
      HintOnce(OpenHint(-result));
      return StatusOfErrno(-result);
    }
    if (!IsI2cDevNode(info)) return Refuse("is not an i2c-dev bus node");
    unsigned long functions = 0;
    if (system_.Ioctl(fd, I2C_FUNCS, &functions) < 0) {
      return Refuse("does not answer as an i2c-dev bus");
    }
    if ((functions & I2C_FUNC_I2C) == 0) {
      return Refuse("is an SMBus-only bus and cannot send plain I2C messages");
    }
    verdict_ = Verdict::kI2cBus;
    return 0;
  }

  AdapterStatus Refuse(const std::string& reason) {
    verdict_ = Verdict::kRefused;
    HintOnce(node_ + " " + reason + "; " + kHintAlternatives);
    return StatusOfErrno(kNotI2cBus);
  }

  // Each data call is its own single-message transfer: two messages in one I2C_RDWR would be
  // joined by a repeated START, without the pause the camera needs between the steps.
  AdapterStatus Transfer(AdapterHandle handle, std::uint8_t* bytes, int length, bool read) {
    Transaction* transaction = Find(handle);
    if (transaction == nullptr) return StatusOfErrno(EBADF);
    if (transaction->open_status != 0) return transaction->open_status;
    // A zero-length message would be a bare address probe, which the camera protocol never uses.
    if (bytes == nullptr || length < 1 || length > std::numeric_limits<__u16>::max()) {
      return StatusOfErrno(EINVAL);
    }
    struct i2c_msg message {};
    message.addr = static_cast<__u16>(transaction->address >> 1);
    message.flags = read ? I2C_M_RD : 0;
    message.len = static_cast<__u16>(length);
    message.buf = bytes;
    struct i2c_rdwr_ioctl_data request {};
    request.msgs = &message;
    request.nmsgs = 1;
    int result = system_.Ioctl(transaction->fd, I2C_RDWR, &request);
    if (result < 0) return StatusOfErrno(-result);
    if (result != 1) return StatusOfErrno(EIO);
    return 0;
  }

  Transaction* Find(AdapterHandle handle) {
    if (handle >= transactions_.size() || !transactions_[handle].in_use) return nullptr;
    return &transactions_[handle];
  }

  bool SysfsPresent() const {
    std::error_code error;
    return fs::is_directory(sysfs_root_, error);
  }

  std::string NoAdapterHint() const {
    if (!SysfsPresent()) {
      return "no I2C adapter found: " + sysfs_root_ +
             " is missing, the i2c-dev module is not loaded (sudo modprobe i2c-dev); or " +
             kHintAlternatives;
    }
    std::vector<int> buses = ListBuses(sysfs_root_);
    if (buses.empty()) {
      return "no I2C adapter found under " + sysfs_root_ + ": plug in the USB-I2C board, or " +
             kHintAlternatives;
    }
    std::string tried;
    for (int number : buses) tried += (tried.empty() ? "" : ", ") + BusName(number);
    return "no USB-I2C adapter found under " + sysfs_root_ + " (tried " + tried +
           ", none is on USB): plug in the board, or " + kHintAlternatives;
  }

  std::string OpenHint(int error) const {
    std::string line = "cannot open " + node_ + ": " + std::strerror(error) + "; ";
    if (error == EACCES || error == EPERM) {
      line += "add yourself to the i2c group (sudo usermod -aG i2c $USER, then log in again), or ";
    } else if (error == ENOENT && !SysfsPresent()) {
      line += "the i2c-dev module is not loaded (sudo modprobe i2c-dev), or ";
    } else if (error == ENOENT || error == ENODEV || error == ENXIO) {
      line += "check that the board is plugged in, or ";
    }
    return line + kHintAlternatives;
  }

  // One line per run is enough to tell what is wrong; every failing transaction would repeat it.
  void HintOnce(const std::string& problem) {
    if (hinted_) return;
    hinted_ = true;
    system_.Hint(kHintPrefix + problem);
  }

  const bool explicit_;
  I2cSystem& system_;
  const std::string sysfs_root_;
  const std::string dev_root_;
  std::string node_;  // the bus node every transaction opens; empty while none is found
  std::string description_;
  Verdict verdict_ = Verdict::kUnchecked;
  bool hinted_ = false;
  std::vector<Transaction> transactions_;
};

}  // namespace

I2cSystem& DefaultI2cSystem() {
  static RealI2cSystem system;
  return system;
}

std::unique_ptr<Adapter> MakeI2cDevAdapter(const std::optional<std::string>& device) {
  return MakeI2cDevAdapter(device, DefaultI2cSystem(), kI2cDevSysfsRoot, kI2cDevNodeRoot);
}

std::unique_ptr<Adapter> MakeI2cDevAdapter(const std::optional<std::string>& device,
                                           I2cSystem& system, const std::string& sysfs_root,
                                           const std::string& dev_root) {
  return std::make_unique<I2cDevAdapter>(device, system, sysfs_root, dev_root);
}

}  // namespace brelin
