// The first board of a run: an i2c-dev bus on USB, else a CH341A.
#include "link/first_board.h"

#include <optional>
#include <utility>

#include "link/ch341_adapter.h"
#include "link/i2c_bus_discovery.h"
#include "link/i2c_dev_adapter.h"

namespace brelin {
namespace {

class FirstBoardAdapter : public Adapter {
 public:
  FirstBoardAdapter(I2cSystem& system, UsbSystem& usb, BoardRoots roots)
      : system_(system), usb_(usb), roots_(std::move(roots)) {
    Choose();
  }

  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                        std::uint32_t timeout) override {
    if (lock_depth_ == 0) Choose();
    return inner_->IICInit(address, speed, timeout);
  }
  void SetAddress(AdapterHandle handle, std::uint32_t address) override {
    inner_->SetAddress(handle, address);
  }
  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override {
    return inner_->SendSub(handle, sub_count, direction, buffer, length, flags);
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override {
    return inner_->Send(handle, buffer, flags, length);
  }
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    return inner_->Receive(handle, buffer, flags, length);
  }
  void IICClose(AdapterHandle handle) override { inner_->IICClose(handle); }

  // The choice is made before the lock is taken, so that the lock and the access it holds go to
  // the same board.
  AdapterStatus LockBus() override {
    if (lock_depth_ == 0) Choose();
    const AdapterStatus status = inner_->LockBus();
    if (status == 0) ++lock_depth_;
    return status;
  }
  void UnlockBus() override {
    if (lock_depth_ == 0) return;
    --lock_depth_;
    inner_->UnlockBus();
  }

  std::string Describe() const override { return inner_->Describe(); }
  std::string Advice() const override {
    return serial_mode_.empty() ? inner_->Advice() : serial_mode_;
  }
  std::string FailureDetail() const override { return inner_->FailureDetail(); }

 private:
  void Choose() {
    if (chosen_) return;
    if (FindUsbBus(roots_.i2c_sysfs, roots_.i2c_dev)) {
      inner_ = MakeI2cDevAdapter(std::nullopt, system_, roots_.i2c_sysfs, roots_.i2c_dev);
      chosen_ = true;
      serial_mode_.clear();
      return;
    }
    const std::vector<UsbBoard> boards = ListUsbBoards(roots_.usb_sysfs, roots_.usb_dev);
    if (FindCh341(boards, std::nullopt)) {
      inner_ = MakeCh341Adapter(std::nullopt, usb_, system_, roots_.usb_sysfs, roots_.usb_dev);
      chosen_ = true;
      serial_mode_.clear();
      return;
    }
    // Nothing yet: i2c-dev's search says what it tried, unless a CH341A in the wrong mode is the
    // board the user meant.
    if (!inner_)
      inner_ = MakeI2cDevAdapter(std::nullopt, system_, roots_.i2c_sysfs, roots_.i2c_dev);
    serial_mode_ = SerialModeHint(boards);
    if (!serial_mode_.empty() && !hinted_) {
      hinted_ = true;
      system_.Hint(HintLine(serial_mode_));
    }
  }

  I2cSystem& system_;
  UsbSystem& usb_;
  const BoardRoots roots_;
  std::unique_ptr<Adapter> inner_;
  bool chosen_ = false;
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
