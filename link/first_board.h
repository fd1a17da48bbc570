// The board a run takes when none is named: an i2c-dev bus on USB first, then a CH341A.
#pragma once

#include <memory>
#include <string>

#include "link/adapter.h"
#include "link/i2c_system.h"
#include "link/usb_system.h"

namespace brelin {

// The places each backend looks at (the defaults are the real ones).
struct BoardRoots {
  std::string i2c_sysfs;  // /sys/class/i2c-dev
  std::string i2c_dev;    // /dev
  std::string usb_sysfs;  // /sys/bus/usb/devices
  std::string usb_dev;    // /dev/bus/usb
};
BoardRoots RealBoardRoots();

// Chooses at the start, and again at each access while nothing is found: the first i2c-dev bus
// on USB (a board with a kernel driver), else the first CH341A in I2C mode. Once one is found the
// run keeps it. While none is, every access fails as i2c-dev's does when it finds no bus, with
// the advice to move the jumper when a CH341A in serial mode is plugged in.
std::unique_ptr<Adapter> MakeFirstBoardAdapter();
std::unique_ptr<Adapter> MakeFirstBoardAdapter(I2cSystem& system, UsbSystem& usb,
                                               const BoardRoots& roots);

}  // namespace brelin
