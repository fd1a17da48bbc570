// An emulated i2c-tiny-usb board (0403:c631): one vendor-class interface and no endpoints beyond
// ep0. The kernel's i2c-tiny-usb driver turns every I2C message into vendor control requests on
// the interface; gadgetfs hands each of them to us.
//
// gadgetfs takes the data stage of a request with OUT data (every I2C write) in the kernel and so
// completes the host's transfer before we have even read the request; a request we have not read
// when the next one arrives is dropped from the event queue. The driver's next request (the status
// request) follows at once, so the board runs at a real-time priority: on the test machine's one
// CPU it then always reads a request before the driver can send another. That holds for one
// caller at a time only: the i2c core's bus lock keeps transfers apart, but i2c-tiny-usb asks the
// board for its functionality (I2C_FUNCS) outside that lock, and the virtual host controller takes
// two callers' requests in one pass, so the second drops the first. The checks therefore never
// let one program's first access run beside another's transfers. A status request that follows
// no I2C message shows that one was lost all the same; the board logs that and fails it.
#include <linux/i2c.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "boards.h"
#include "gadget_core.h"

namespace brelin::gadget {
namespace {

// The board's USB identity, as the kernel's i2c-tiny-usb driver knows it.
constexpr std::uint16_t kVendorId = 0x0403;
constexpr std::uint16_t kProductId = 0xc631;
constexpr std::uint16_t kDeviceRelease = 0x0104;

// The driver's vendor requests (bRequest) and the status values of its status request.
constexpr std::uint8_t kCmdEcho = 0;
constexpr std::uint8_t kCmdGetFunc = 1;
constexpr std::uint8_t kCmdSetDelay = 2;
constexpr std::uint8_t kCmdGetStatus = 3;
constexpr std::uint8_t kCmdI2cIo = 4;
// Flags added to kCmdI2cIo: the first and the last message of one I2C transfer (START and STOP).
constexpr std::uint8_t kCmdI2cIoBegin = 1 << 0;
constexpr std::uint8_t kCmdI2cIoEnd = 1 << 1;
constexpr std::uint8_t kStatusIdle = 0;
constexpr std::uint8_t kStatusAddressAck = 1;
constexpr std::uint8_t kStatusAddressNak = 2;

// What the board tells the driver it can do: plain I2C messages and the SMBus transfers the I2C
// core builds from them.
constexpr std::uint32_t kFunctionality = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;

class TinyUsbBoard : public Board {
 public:
  explicit TinyUsbBoard(CameraBus& bus) : bus_(bus) {}

  // One vendor-class interface without endpoints; the same configuration at both speeds. No
  // strings: the driver needs none.
  std::vector<std::uint8_t> Descriptors() const override {
    const usb_interface_descriptor interface = Descriptors::Interface(0, 0, USB_CLASS_VENDOR_SPEC);
    const std::vector<std::uint8_t> config = ConfigBuilder(1).Add(interface).Bytes();
    return GadgetfsBlob(config, config, Descriptors::Device(kVendorId, kProductId, kDeviceRelease));
  }

  void Bound() override {
    status_ = kStatusIdle;
    failed_ = false;
    message_since_status_ = false;
  }

  void Setup(Ep0& ep0, const usb_ctrlrequest& request) override {
    const bool in = (request.bRequestType & USB_DIR_IN) != 0;
    const std::uint8_t type = request.bRequestType & USB_TYPE_MASK;
    if (type != USB_TYPE_VENDOR) {
      ep0.Stall(in);
      return;
    }
    const std::uint8_t command = request.bRequest;
    const std::uint16_t length = request.wLength;
    if (command == kCmdGetFunc && in) {
      const std::uint8_t reply[4] = {static_cast<std::uint8_t>(kFunctionality),
                                     static_cast<std::uint8_t>(kFunctionality >> 8),
                                     static_cast<std::uint8_t>(kFunctionality >> 16),
                                     static_cast<std::uint8_t>(kFunctionality >> 24)};
      ep0.Reply(reply, sizeof reply);
    } else if (command == kCmdSetDelay && !in) {
      ep0.Acknowledge();
    } else if (command == kCmdEcho && in) {
      const std::uint8_t reply[2] = {static_cast<std::uint8_t>(request.wValue),
                                     static_cast<std::uint8_t>(request.wValue >> 8)};
      ep0.Reply(reply, sizeof reply);
    } else if (command == kCmdGetStatus && in) {
      if (!message_since_status_) {
        // gadgetfs dropped the message this status belongs to: the camera never saw it, so no
        // status of ours would be true. The driver reads a broken status request as an I/O error.
        bus_.LogLost();
        std::fprintf(stderr, "board_gadget: a status request followed no I2C message\n");
        ep0.Stall(true);
        return;
      }
      message_since_status_ = false;
      if (failed_) {
        // The camera model failed in a way no I2C acknowledge can tell: the driver reads a
        // broken status request as an I/O error.
        failed_ = false;
        ep0.Stall(true);
        return;
      }
      ep0.Reply(&status_, 1);
    } else if ((command & ~(kCmdI2cIoBegin | kCmdI2cIoEnd)) == kCmdI2cIo) {
      const auto address7 = static_cast<std::uint8_t>(request.wIndex & 0x7F);
      const bool alone =
          (command & (kCmdI2cIoBegin | kCmdI2cIoEnd)) == (kCmdI2cIoBegin | kCmdI2cIoEnd);
      message_since_status_ = true;
      std::vector<std::uint8_t> bytes(length);
      AdapterStatus status = 0;
      if (in) {
        status = bus_.Read(address7, bytes, alone);
        ep0.Reply(bytes.data(), bytes.size());
      } else {
        if (length > 0) {
          ssize_t got = ep0.ReadData(bytes.data(), bytes.size());
          if (got < 0) {
            // EIDRM: the host's next request came before we read this one's data.
            if (errno == EIDRM) bus_.LogLost();
            std::fprintf(stderr, "board_gadget: reading a message: %s\n", std::strerror(errno));
            return;
          }
          bytes.resize(static_cast<std::size_t>(got));
        } else {
          ep0.Acknowledge();
        }
        status = bus_.Write(address7, bytes, alone);
      }
      status_ = status == 0 ? kStatusAddressAck : kStatusAddressNak;
      failed_ = status != 0 && status != kStatusNack;
    } else {
      ep0.Stall(in);
    }
  }

 private:
  CameraBus& bus_;
  std::uint8_t status_ = kStatusIdle;
  bool failed_ = false;
  // An I2C message was answered and its status request has not come yet.
  bool message_since_status_ = false;
};

}  // namespace

std::unique_ptr<Board> MakeTinyUsbBoard(CameraBus& bus) {
  return std::make_unique<TinyUsbBoard>(bus);
}

}  // namespace brelin::gadget
