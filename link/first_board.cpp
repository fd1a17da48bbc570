// The first board of a run: an i2c-dev bus on USB, else a CH341A.
#include "link/first_board.h"

#include <optional>
#include <utility>

#include "link/ch341_adapter.h"
#include "link/forwarding_adapter.h"
#include "link/i2c_bus_discovery.h"
#include "link/i2c_dev_adapter.h"

namespace brelin {
namespace {

class FirstBoardAdapter : public ForwardingAdapter {
 public:
  FirstBoardAdapter(I2cSystem& system, UsbSystem& usb, BoardRoots roots)
      : ForwardingAdapter(std::unique_ptr<Adapter>()),
        system_(system),
        usb_(usb),
        roots_(std::move(roots)) {
    Choose();
  }

  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                        std::uint32_t timeout) override {
    if (lock_depth_ == 0) Choose();
    return inner().IICInit(address, speed, timeout);
  }

  // The choice is made before the lock is taken, so that the lock and the access it holds go to
  // the same board.
  AdapterStatus LockBus() override {
    if (lock_depth_ == 0) Choose();
    const AdapterStatus status = inner().LockBus();
    if (status == 0) ++lock_depth_;
    return status;
  }
  void UnlockBus() override {
    if (lock_depth_ == 0) return;
    --lock_depth_;
    inner().UnlockBus();
  }

  std::string Advice() const override {
    return serial_mode_.empty() ? inner().Advice() : serial_mode_;
  }

 private:
  void Choose() {
    if (chosen_) return;
    if (FindUsbBus(roots_.i2c_sysfs, roots_.i2c_dev)) {
      Rewrap(MakeI2cDevAdapter(std::nullopt, system_, roots_.i2c_sysfs, roots_.i2c_dev));
      chosen_ = true;
      serial_mode_.clear();
      return;
    }
    const std::vector<UsbBoard> boards = ListUsbBoards(roots_.usb_sysfs, roots_.usb_dev);
    if (FindCh341(boards, std::nullopt)) {
      Rewrap(MakeCh341Adapter(std::nullopt, usb_, system_, roots_.usb_sysfs, roots_.usb_dev));
      chosen_ = true;
      serial_mode_.clear();
      return;
    }
    // Nothing yet: i2c-dev's search says what it tried, unless a CH341A in the wrong mode is the
    // board the user meant.
    if (!searching_) {
      Rewrap(MakeI2cDevAdapter(std::nullopt, system_, roots_.i2c_sysfs, roots_.i2c_dev));
      searching_ = true;
    }
    serial_mode_ = SerialModeHint(boards);
    if (!serial_mode_.empty() && !hinted_) {
      hinted_ = true;
      system_.Hint(HintLine(serial_mode_));
    }
  }

  I2cSystem& system_;
  UsbSystem& usb_;
  const BoardRoots roots_;
  bool chosen_ = false;
  bool searching_ = false;   // the i2c-dev search stands in while nothing is chosen
  std::string serial_mode_;  // the advice for a CH341A in serial mode, while nothing is chosen
  bool hinted_ = false;
  int lock_depth_ = 0;
};

}  // namespace

BoardRoots RealBoardRoots() {
  return BoardRoots{.i2c_sysfs = kI2cDevSysfsRoot,
                    .i2c_dev = kI2cDevNodeRoot,
                    .usb_sysfs = kUsbSysfsRoot,
                    .usb_dev = kUsbNodeRoot};
}

std::unique_ptr<Adapter> MakeFirstBoardAdapter() {
  return MakeFirstBoardAdapter(DefaultI2cSystem(), DefaultUsbSystem(), RealBoardRoots());
}

std::unique_ptr<Adapter> MakeFirstBoardAdapter(I2cSystem& system, UsbSystem& usb,
                                               const BoardRoots& roots) {
  return std::make_unique<FirstBoardAdapter>(system, usb, roots);
}

}  // namespace brelin
