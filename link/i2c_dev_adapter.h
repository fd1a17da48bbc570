// The adapter layer over Linux i2c-dev: real USB-I2C boards (and any other i2c-dev bus).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "link/adapter.h"

namespace brelin {

// The system calls the i2c-dev backend makes, so that tests can stand in for the kernel. Each call
// returns what the real call returns on success and -errno on failure (errno itself is left alone).
class I2cSystem {
 public:
  virtual ~I2cSystem() = default;

  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual int Stat(const char* path, struct stat* info) = 0;
  virtual int Fstat(int fd, struct stat* info) = 0;
  // One line of advice for the person running the panel (no trailing newline).
  virtual void Hint(const std::string& line) = 0;
};

// The real calls; hints go to stderr.
I2cSystem& DefaultI2cSystem();

// The places a real run looks at.
inline constexpr char kI2cDevSysfsRoot[] = "/sys/class/i2c-dev";
inline constexpr char kI2cDevNodeRoot[] = "/dev";

// device: a node path such as /dev/i2c-3 (or a udev symlink); no value means the first bus under
// /sys/class/i2c-dev whose device sits on USB.
std::unique_ptr<Adapter> MakeI2cDevAdapter(const std::optional<std::string>& device);

// The same over other system calls and other roots (sysfs_root stands for /sys/class/i2c-dev,
// dev_root for /dev). The adapter keeps a reference to system.
std::unique_ptr<Adapter> MakeI2cDevAdapter(const std::optional<std::string>& device,
                                           I2cSystem& system, const std::string& sysfs_root,
                                           const std::string& dev_root);

}  // namespace brelin
