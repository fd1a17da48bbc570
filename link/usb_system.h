// The libusb calls of the CH341A backend behind one seam, so that tests can stand in for the
// board and for the USB stack.
#pragma once

#include <cstdint>

namespace brelin {

// An open libusb device handle; 0 is none.
using UsbHandle = std::uintptr_t;

// libusb's own error codes (libusb.h, enum libusb_error), which every call below returns on
// failure; 0 is success. usb_system.cpp checks that they are libusb's.
inline constexpr int kUsbErrorIo = -1;
inline constexpr int kUsbErrorInvalidParam = -2;
inline constexpr int kUsbErrorAccess = -3;
inline constexpr int kUsbErrorNoDevice = -4;
inline constexpr int kUsbErrorNotFound = -5;
inline constexpr int kUsbErrorBusy = -6;
inline constexpr int kUsbErrorTimeout = -7;
inline constexpr int kUsbErrorOverflow = -8;
inline constexpr int kUsbErrorPipe = -9;  // the endpoint stalled
inline constexpr int kUsbErrorOther = -99;

class UsbSystem {
 public:
  virtual ~UsbSystem() = default;

  // A handle on the device behind an open usbfs file (/dev/bus/usb/BBB/DDD). The file stays the
  // caller's: it is closed after CloseHandle, never by it.
  virtual int Wrap(int fd, UsbHandle* handle) = 0;
  // The device's vendor and product IDs, from its device descriptor.
  virtual int Ids(UsbHandle handle, std::uint16_t* vendor, std::uint16_t* product) = 0;
  virtual int Claim(UsbHandle handle, int interface_number) = 0;
  virtual int Release(UsbHandle handle, int interface_number) = 0;
  virtual void CloseHandle(UsbHandle handle) = 0;
  // One bulk transfer; *transferred says how many bytes moved, also when it fails midway.
  virtual int Bulk(UsbHandle handle, std::uint8_t endpoint, std::uint8_t* data, int length,
                   int* transferred, unsigned timeout_ms) = 0;
  // Clears a stalled endpoint, so that the next transfer is not refused at once.
  virtual int ClearHalt(UsbHandle handle, std::uint8_t endpoint) = 0;
};

// libusb itself, with one context for the whole program that enumerates nothing on its own (the
// backend finds its board in sysfs and hands libusb the open file).
UsbSystem& DefaultUsbSystem();

}  // namespace brelin
