// The adapter layer over Linux i2c-dev: real USB-I2C boards (and any other i2c-dev bus).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link/adapter.h"
#include "link/i2c_system.h"

namespace brelin {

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
