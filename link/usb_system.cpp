// The real libusb calls of the CH341A backend.
#include "link/usb_system.h"

#include <libusb.h>

#include <mutex>

namespace brelin {
namespace {

static_assert(kUsbErrorIo == LIBUSB_ERROR_IO);
static_assert(kUsbErrorInvalidParam == LIBUSB_ERROR_INVALID_PARAM);
static_assert(kUsbErrorAccess == LIBUSB_ERROR_ACCESS);
static_assert(kUsbErrorNoDevice == LIBUSB_ERROR_NO_DEVICE);
static_assert(kUsbErrorNotFound == LIBUSB_ERROR_NOT_FOUND);
static_assert(kUsbErrorBusy == LIBUSB_ERROR_BUSY);
static_assert(kUsbErrorTimeout == LIBUSB_ERROR_TIMEOUT);
static_assert(kUsbErrorOverflow == LIBUSB_ERROR_OVERFLOW);
static_assert(kUsbErrorPipe == LIBUSB_ERROR_PIPE);
static_assert(kUsbErrorOther == LIBUSB_ERROR_OTHER);

libusb_device_handle* Native(UsbHandle handle) {
  return reinterpret_cast<libusb_device_handle*>(handle);
}

class LibusbSystem : public UsbSystem {
 public:
  ~LibusbSystem() override {
    if (context_ != nullptr) libusb_exit(context_);
  }

  int Wrap(int fd, UsbHandle* handle) override {
    *handle = 0;
    if (int result = Context(); result != 0) return result;
    libusb_device_handle* native = nullptr;
    if (int result = libusb_wrap_sys_device(context_, static_cast<intptr_t>(fd), &native);
        result != 0) {
      return result;
    }
    *handle = reinterpret_cast<UsbHandle>(native);
    return 0;
  }

  int Ids(UsbHandle handle, std::uint16_t* vendor, std::uint16_t* product) override {
    libusb_device_descriptor descriptor{};
    if (int result = libusb_get_device_descriptor(libusb_get_device(Native(handle)), &descriptor);
        result != 0) {
      return result;
    }
    *vendor = descriptor.idVendor;
    *product = descriptor.idProduct;
    return 0;
  }

  int Claim(UsbHandle handle, int interface_number) override {
    return libusb_claim_interface(Native(handle), interface_number);
  }
  int Release(UsbHandle handle, int interface_number) override {
    return libusb_release_interface(Native(handle), interface_number);
  }
  void CloseHandle(UsbHandle handle) override { libusb_close(Native(handle)); }

  int Bulk(UsbHandle handle, std::uint8_t endpoint, std::uint8_t* data, int length,
           int* transferred, unsigned timeout_ms) override {
    *transferred = 0;
    return libusb_bulk_transfer(Native(handle), endpoint, data, length, transferred, timeout_ms);
  }

  int ClearHalt(UsbHandle handle, std::uint8_t endpoint) override {
    return libusb_clear_halt(Native(handle), endpoint);
  }

 private:
  // Made at the first open, so that a program that never touches a CH341A never starts libusb.
  int Context() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (context_ != nullptr) return 0;
    // Without enumeration libusb neither scans the bus nor watches for hotplug events: the
    // backend finds the board in sysfs itself and passes libusb the open usbfs file.
    libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
    return libusb_init(&context_);
  }

  std::mutex mutex_;
  libusb_context* context_ = nullptr;
};

}  // namespace

UsbSystem& DefaultUsbSystem() {
  static LibusbSystem system;
  return system;
}

}  // namespace brelin
