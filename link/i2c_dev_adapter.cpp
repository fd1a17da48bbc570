// The adapter calls over a Linux i2c-dev bus node: one open, one single-message transfer, one
// close; the node checks; the bus lock around a register access.
#include "link/i2c_dev_adapter.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "link/i2c_bus_discovery.h"
#include "link/program_name.h"

namespace brelin {
namespace {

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

// The SMBus transfers that carry the camera protocol's three steps.
constexpr unsigned long kSmbusTwins =
    I2C_FUNC_SMBUS_WRITE_BYTE_DATA | I2C_FUNC_SMBUS_WRITE_BYTE | I2C_FUNC_SMBUS_READ_BYTE;

AdapterStatus StatusOfErrno(int error) {
  for (const ErrnoStatus& row : kErrnoStatus) {
    if (row.error == error) return row.status;
  }
  return kStatusNoConnection;
}

// Bus drivers that tell a camera that does not acknowledge by an errno of their own (the name is
// the driver's in sysfs). For a transfer on such a bus, the row's errno means a NACK (14), whose
// advice (is the camera connected and on?) is what the user needs.
struct DriverNack {
  std::string_view driver;
  int error;
  bool writes;  // the request and the data byte
  bool reads;   // the receive
};
constexpr DriverNack kDriverNacks[] = {
    // hid-cp2112: the chip's "address not acknowledged" and "bus not free" both end in ETIMEDOUT,
    // so a NACK and a camera holding the clock cannot be told apart; for both the camera is the
    // one to look at.
    {.driver = "cp2112", .error = ETIMEDOUT, .writes = true, .reads = true},
    // hid-ft260: the chip has one error bit for a missing acknowledge, a lost arbitration and a
    // stuck bus, which the driver gives as EIO; a read that gets no data at all ends in ETIMEDOUT.
    // Of these the camera not answering is by far the likeliest.
    {.driver = "ft260", .error = EIO, .writes = true, .reads = true},
    {.driver = "ft260", .error = ETIMEDOUT, .writes = false, .reads = true},
};

AdapterStatus StatusOfTransferErrno(int error, std::string_view driver, bool read) {
  for (const DriverNack& row : kDriverNacks) {
    if (row.driver == driver && row.error == error && (read ? row.reads : row.writes)) {
      return kStatusNack;
    }
  }
  return StatusOfErrno(error);
}

// "errno ETIMEDOUT from cp2112"
std::string ErrnoDetail(int error, const std::string& driver) {
  const char* name = strerrorname_np(error);
  std::string text = "errno " + (name != nullptr ? std::string(name) : std::to_string(error));
  return driver.empty() ? text : text + " from " + driver;
}

bool IsI2cDevNode(const struct stat& info) {
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == kI2cDevMajor;
}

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
      description_ = DescribeNode(node_, sysfs_root_);
    } else if (!explicit_) {
      Discover();
    } else {
      description_ = kNoAdapterDescription;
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
    return Transfer(handle, const_cast<std::uint8_t*>(buffer), length, Step::kRequest);
  }

  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int /*flags*/,
                     int length) override {
    return Transfer(handle, const_cast<std::uint8_t*>(buffer), length, Step::kData);
  }

  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int /*flags*/,
                        int length) override {
    return Transfer(handle, buffer, length, Step::kReceive);
  }

  void IICClose(AdapterHandle handle) override {
    Transaction* transaction = Find(handle);
    if (transaction == nullptr) return;
    if (transaction->fd >= 0) system_.Close(transaction->fd);
    *transaction = Transaction();
  }

  // The lock is taken on an open file of the bus node itself, so that every program that locks
  // the bus this way (another panel, brelin-ctl, a script with flock(1)) waits for the others,
  // whichever path or symlink it opened the bus by.
  AdapterStatus LockBus() override {
    return lock_.Hold(
        [this] {
          int fd = -1;
          return OpenBus(fd) == 0 ? fd : -1;
        },
        StatusOfErrno);
  }

  void UnlockBus() override { lock_.Release(); }

  std::string Describe() const override { return description_; }
  std::string Advice() const override { return advice_; }
  std::string FailureDetail() const override { return detail_; }

 private:
  struct Transaction {
    bool in_use = false;
    int fd = -1;
    std::uint8_t address = 0;
    AdapterStatus open_status = 0;
  };
  // How a checked bus takes the camera's messages: as plain I2C messages, or as their SMBus twins
  // on a controller that has no plain I2C.
  enum class Verdict { kUnchecked, kI2cBus, kSmbusBus, kRefused };

  void Discover() {
    if (std::optional<FoundBus> found = FindUsbBus(sysfs_root_, dev_root_)) {
      node_ = found->node;
      description_ = found->description;
      return;
    }
    description_ = kNoAdapterDescription;
  }

  // Opens the bus for one transaction; returns 0 and sets fd, or the failure status.
  AdapterStatus OpenBus(int& fd) {
    fd = -1;
    // A board plugged in after start-up is found by the next transaction.
    if (!explicit_ && node_.empty()) Discover();
    if (node_.empty()) {
      HintOnce(NoAdapterHint(sysfs_root_));
      return StatusOfErrno(kNoAdapter);
    }
    if (verdict_ == Verdict::kRefused) return StatusOfErrno(kNotI2cBus);
    // Looked at before opening, so that a file or a foreign device is not even opened.
    if (verdict_ == Verdict::kUnchecked) {
      struct stat info {};
      if (int result = system_.Stat(node_.c_str(), &info); result < 0) {
        HintOnce(OpenHint(node_, -result, sysfs_root_));
        return StatusOfErrno(-result);
      }
      if (!IsI2cDevNode(info)) return Refuse("is not an i2c-dev bus node");
    }
    int opened = system_.Open(node_.c_str(), O_RDWR | O_CLOEXEC);
    if (opened < 0) {
      HintOnce(OpenHint(node_, -opened, sysfs_root_));
      return StatusOfErrno(-opened);
    }
    if (verdict_ == Verdict::kUnchecked) {
      if (AdapterStatus status = Check(opened); status != 0) {
        system_.Close(opened);
        return status;
      }
    }
    fd = opened;
    advice_.clear();
    return 0;
  }

  // The node may have been replaced between the stat and the open, so the open file is checked
  // again before its first ioctl; then the bus must take plain I2C messages, or at least the
  // three SMBus transfers that are the camera protocol's steps on the wire.
  AdapterStatus Check(int fd) {
    struct stat info {};
    if (int result = system_.Fstat(fd, &info); result < 0) {
      HintOnce(OpenHint(node_, -result, sysfs_root_));
      return StatusOfErrno(-result);
    }
    if (!IsI2cDevNode(info)) return Refuse("is not an i2c-dev bus node");
    // Which driver made the bus tells how it reports a camera that does not answer.
    board_ = BoardOfNode(node_, sysfs_root_);
    unsigned long functions = 0;
    if (system_.Ioctl(fd, I2C_FUNCS, &functions) < 0) {
      return Refuse("does not answer as an i2c-dev bus");
    }
    if ((functions & I2C_FUNC_I2C) != 0) {
      verdict_ = Verdict::kI2cBus;
      return 0;
    }
    if ((functions & kSmbusTwins) == kSmbusTwins) {
      verdict_ = Verdict::kSmbusBus;
      return 0;
    }
    return Refuse("is an SMBus-only bus without the byte transfers this camera needs");
  }

  AdapterStatus Refuse(const std::string& reason) {
    verdict_ = Verdict::kRefused;
    HintOnce(RefusalHint(node_, reason));
    return StatusOfErrno(kNotI2cBus);
  }

  enum class Step { kRequest, kData, kReceive };

  AdapterStatus Transfer(AdapterHandle handle, std::uint8_t* bytes, int length, Step step) {
    detail_.clear();
    Transaction* transaction = Find(handle);
    if (transaction == nullptr) return StatusOfErrno(EBADF);
    if (transaction->open_status != 0) return transaction->open_status;
    // A zero-length message would be a bare address probe, which the camera protocol never uses.
    if (bytes == nullptr || length < 1 || length > std::numeric_limits<__u16>::max()) {
      return StatusOfErrno(EINVAL);
    }
    const auto address = static_cast<__u16>(transaction->address >> 1);
    const int error =
        verdict_ == Verdict::kSmbusBus
            ? SmbusTransfer(transaction->fd, address, bytes, length, step)
            : I2cTransfer(transaction->fd, address, bytes, length, step == Step::kReceive);
    if (error == 0) return 0;
    detail_ = ErrnoDetail(error, board_.driver);
    return StatusOfTransferErrno(error, board_.driver, step == Step::kReceive);
  }

  // Each data call is its own single-message transfer: two messages in one I2C_RDWR would be
  // joined by a repeated START, without the pause the camera needs between the steps.
  // Returns 0 or the errno of the failed transfer.
  int I2cTransfer(int fd, __u16 address, std::uint8_t* bytes, int length, bool read) {
    struct i2c_msg message {};
    message.addr = address;
    message.flags = read ? I2C_M_RD : 0;
    message.len = static_cast<__u16>(length);
    message.buf = bytes;
    struct i2c_rdwr_ioctl_data request {};
    request.msgs = &message;
    request.nmsgs = 1;
    int result = system_.Ioctl(fd, I2C_RDWR, &request);
    if (result < 0) return -result;
    if (result != 1) return EIO;
    return 0;
  }

  // The same bytes on the wire as SMBus transfers: the request {BB, CC} is a write-byte-data
  // (command BB, data CC), the data byte a send-byte, the read a receive-byte. Nothing else of
  // the protocol has an SMBus twin.
  // Returns 0 or the errno of the failed transfer.
  int SmbusTransfer(int fd, __u16 address, std::uint8_t* bytes, int length, Step step) {
    union i2c_smbus_data data {};
    struct i2c_smbus_ioctl_data request {};
    request.data = &data;
    switch (step) {
      case Step::kRequest:
        if (length != 2) return EINVAL;
        request.read_write = I2C_SMBUS_WRITE;
        request.command = bytes[0];
        request.size = I2C_SMBUS_BYTE_DATA;
        data.byte = bytes[1];
        break;
      case Step::kData:
        if (length != 1) return EINVAL;
        request.read_write = I2C_SMBUS_WRITE;
        request.command = bytes[0];
        request.size = I2C_SMBUS_BYTE;
        request.data = nullptr;
        break;
      case Step::kReceive:
        if (length != 1) return EINVAL;
        request.read_write = I2C_SMBUS_READ;
        request.size = I2C_SMBUS_BYTE;
        break;
    }
    // An SMBus transfer carries no address of its own: the open file is bound to the camera's.
    // Without _FORCE, so that an address a kernel driver owns is left alone (EBUSY).
    if (int result = system_.Ioctl(fd, I2C_SLAVE,
                                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)));
        result < 0) {
      return -result;
    }
    if (int result = system_.Ioctl(fd, I2C_SMBUS, &request); result < 0) {
      return -result;
    }
    if (step == Step::kReceive) bytes[0] = data.byte;
    return 0;
  }

  Transaction* Find(AdapterHandle handle) {
    if (handle >= transactions_.size() || !transactions_[handle].in_use) return nullptr;
    return &transactions_[handle];
  }

  // One line per run is enough to tell what is wrong; every failing transaction would repeat it.
  void HintOnce(const std::string& problem) {
    advice_ = problem;
    if (hinted_) return;
    hinted_ = true;
    system_.Hint(HintLine(problem));
  }

  const bool explicit_;
  I2cSystem& system_;
  const std::string sysfs_root_;
  const std::string dev_root_;
  std::string node_;  // the bus node every transaction opens; empty while none is found
  std::string description_;
  Verdict verdict_ = Verdict::kUnchecked;
  BusBoard board_;      // the board behind the bus, as sysfs told it at the check
  std::string detail_;  // the kernel's errno of the last failed data call
  bool hinted_ = false;
  std::string advice_;  // the problem of the last failed open, for the message boxes
  std::vector<Transaction> transactions_;
  NodeLock lock_{system_};
};

}  // namespace

std::unique_ptr<Adapter> MakeI2cDevAdapter(const std::optional<std::string>& device) {
  return MakeI2cDevAdapter(device, DefaultI2cSystem(), kI2cDevSysfsRoot, kI2cDevNodeRoot);
}

std::unique_ptr<Adapter> MakeI2cDevAdapter(const std::optional<std::string>& device,
                                           I2cSystem& system, const std::string& sysfs_root,
                                           const std::string& dev_root) {
  return std::make_unique<I2cDevAdapter>(device, system, sysfs_root, dev_root);
}

}  // namespace brelin
