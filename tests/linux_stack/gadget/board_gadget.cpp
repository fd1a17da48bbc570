// An emulated i2c-tiny-usb board: a gadgetfs USB device with the simulated camera on its I2C bus.
//
// Runs inside the test machine, where dummy_hcd joins a virtual USB host and device controller in
// one kernel. The kernel's i2c-tiny-usb driver binds to this device and turns every I2C message
// into vendor control requests on the interface; gadgetfs hands each of them to us. Behind the
// board sits the same camera model as BRELIN_I2C_DEVICE=sim, shaped by the same BRELIN_SIM_*
// variables.
//
//   board_gadget UDC_FILE WIRE_LOG
//
// UDC_FILE is the controller's file in a mounted gadgetfs (/dev/gadget/dummy_udc). WIRE_LOG gets
// one line per I2C message the camera received, as the bus saw it:
//   write 21 30 1c -> ack        read 21 -> ack 5a        write 38 55 -> nak
// SIGUSR1 unbinds the board from the controller (the board is unplugged), SIGUSR2 binds it again,
// SIGTERM ends the program. The camera keeps its registers across an unplug: it has its own supply.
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
#include <fcntl.h>
#include <linux/i2c.h>
#include <linux/usb/ch9.h>
#include <linux/usb/gadgetfs.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/sim_camera.h"
#include "link/trace.h"

namespace brelin {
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

// A configuration with one vendor-class interface and no endpoints beyond ep0: everything the
// driver sends is a control request.
struct [[gnu::packed]] ConfigDescriptors {
  usb_config_descriptor config;
  usb_interface_descriptor interface;
};

ConfigDescriptors MakeConfig() {
  ConfigDescriptors d{};
  d.config.bLength = USB_DT_CONFIG_SIZE;
  d.config.bDescriptorType = USB_DT_CONFIG;
  d.config.wTotalLength = sizeof(ConfigDescriptors);
  d.config.bNumInterfaces = 1;
  d.config.bConfigurationValue = 1;
  d.config.bmAttributes = USB_CONFIG_ATT_ONE;
  d.config.bMaxPower = 50;  // 100 mA
  d.interface.bLength = USB_DT_INTERFACE_SIZE;
  d.interface.bDescriptorType = USB_DT_INTERFACE;
  d.interface.bInterfaceNumber = 0;
  d.interface.bNumEndpoints = 0;
  d.interface.bInterfaceClass = USB_CLASS_VENDOR_SPEC;
  return d;
}

usb_device_descriptor MakeDevice() {
  usb_device_descriptor d{};
  d.bLength = USB_DT_DEVICE_SIZE;
  d.bDescriptorType = USB_DT_DEVICE;
  d.bcdUSB = 0x0200;
  d.bDeviceClass = USB_CLASS_PER_INTERFACE;
  d.bMaxPacketSize0 = 64;  // gadgetfs puts in the controller's own
  d.idVendor = kVendorId;
  d.idProduct = kProductId;
  d.bcdDevice = kDeviceRelease;
  // No strings: gadgetfs would hand string requests to us, and the driver needs none.
  d.bNumConfigurations = 1;
  return d;
}

// What gadgetfs wants written to the controller's file before it binds: a tag of 0, the
// full-speed configuration, the high-speed one, then the device descriptor.
std::vector<std::uint8_t> DescriptorBlob() {
  std::vector<std::uint8_t> blob(4, 0);
  const ConfigDescriptors config = MakeConfig();
  const usb_device_descriptor device = MakeDevice();
  auto append = [&blob](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    blob.insert(blob.end(), bytes, bytes + size);
  };
  append(&config, sizeof config);
  append(&config, sizeof config);
  append(&device, USB_DT_DEVICE_SIZE);
  return blob;
}

// The camera on the board's bus. Each I2C message becomes one adapter transaction of the camera
// model, in the form the camera link would have made it: a two-byte write is a register request,
// a one-byte write a data byte, a one-byte read the register's value.
class CameraBus {
 public:
  CameraBus(SimConfig config, std::FILE* log) : camera_(std::move(config)), log_(log) {}

  // Returns the adapter status of the camera model: 0 acknowledged, kStatusNack not.
  AdapterStatus Write(std::uint8_t address7, const std::vector<std::uint8_t>& bytes,
                      std::uint8_t flags) {
    const std::uint32_t address = static_cast<std::uint32_t>(address7) << 1;
    AdapterStatus status = kStatusNack;
    // Anything else (a bare address probe, longer writes) is nothing the camera understands.
    if (bytes.size() == 1 || bytes.size() == 2) {
      AdapterHandle handle = camera_.IICInit(address, kAdapterSpeed, kAdapterTimeout);
      camera_.SetAddress(handle, address);
      status = bytes.size() == 2 ? camera_.SendSub(handle, 1, 0, bytes.data(), 2, 0)
                                 : camera_.Send(handle, bytes.data(), 0, 1);
      camera_.IICClose(handle);
    }
    std::string line = "write " + Hex2(address7);
    for (std::uint8_t byte : bytes) line += " " + Hex2(byte);
    Log(line + " -> " + Outcome(status), flags);
    return status;
  }

  AdapterStatus Read(std::uint8_t address7, std::vector<std::uint8_t>& bytes, std::uint8_t flags) {
    const std::uint32_t address = (static_cast<std::uint32_t>(address7) << 1) | 1;
    AdapterStatus status = kStatusNack;
    std::fill(bytes.begin(), bytes.end(), 0xFF);  // an idle bus reads as ones
    if (bytes.size() == 1) {
      AdapterHandle handle = camera_.IICInit(address, kAdapterSpeed, kAdapterTimeout);
      status = camera_.Receive(handle, bytes.data(), 0, 1);
      camera_.IICClose(handle);
    }
    std::string line = "read " + Hex2(address7) + " -> " + Outcome(status);
    if (status == 0) {
      for (std::uint8_t byte : bytes) line += " " + Hex2(byte);
    }
    Log(line, flags);
    return status;
  }

  // A message that gadgetfs dropped before we could read it.
  void LogLost() {
    Log("lost: a message the host sent never reached the board", kCmdI2cIoBegin | kCmdI2cIoEnd);
  }

 private:
  static std::string Outcome(AdapterStatus status) {
    if (status == 0) return "ack";
    if (status == kStatusNack) return "nak";
    return "fail " + std::to_string(static_cast<std::int16_t>(status));
  }

  // A message that is not a whole transfer of its own would have been joined to its neighbours
  // by a repeated START: the camera link never sends one, so the log says so.
  void Log(const std::string& line, std::uint8_t flags) {
    const bool alone = (flags & (kCmdI2cIoBegin | kCmdI2cIoEnd)) == (kCmdI2cIoBegin | kCmdI2cIoEnd);
    std::fprintf(log_, "%s%s\n", line.c_str(), alone ? "" : " (part of a longer transfer)");
    std::fflush(log_);
  }

  SimulatedCamera camera_;
  std::FILE* log_;
};

class Board {
 public:
  Board(std::string udc_path, CameraBus& bus) : udc_path_(std::move(udc_path)), bus_(bus) {}
  ~Board() { Unbind(); }

  bool bound() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool Bind() {
    if (fd_ >= 0) return true;
    fd_ = ::open(udc_path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
      std::fprintf(stderr, "board_gadget: cannot open %s: %s\n", udc_path_.c_str(),
                   std::strerror(errno));
      return false;
    }
    const std::vector<std::uint8_t> blob = DescriptorBlob();
    if (::write(fd_, blob.data(), blob.size()) != static_cast<ssize_t>(blob.size())) {
      std::fprintf(stderr, "board_gadget: %s refused the descriptors: %s\n", udc_path_.c_str(),
                   std::strerror(errno));
      Unbind();
      return false;
    }
    status_ = kStatusIdle;
    message_since_status_ = false;
    std::fprintf(stderr, "board_gadget: bound to %s\n", udc_path_.c_str());
    return true;
  }

  // Closing the controller's file is what unregisters a gadgetfs device.
  void Unbind() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    std::fprintf(stderr, "board_gadget: unbound\n");
  }

  // Reads and answers what gadgetfs has queued; false when the controller's file failed.
  bool HandleEvents() {
    usb_gadgetfs_event events[4];
    ssize_t got = ::read(fd_, events, sizeof events);
    if (got < 0) {
      // A request the host gave up on (EIDRM) or a signal: nothing to answer.
      if (errno == EINTR || errno == EAGAIN || errno == EIDRM) return true;
      std::fprintf(stderr, "board_gadget: reading events: %s\n", std::strerror(errno));
      return false;
    }
    for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof events[0]); ++i) {
      if (events[i].type == GADGETFS_SETUP) Setup(events[i].u.setup);
    }
    return true;
  }

 private:
  void Setup(const usb_ctrlrequest& request) {
    const bool in = (request.bRequestType & USB_DIR_IN) != 0;
    const std::uint8_t type = request.bRequestType & USB_TYPE_MASK;
    if (type == USB_TYPE_STANDARD && request.bRequest == USB_REQ_SET_CONFIGURATION) {
      Acknowledge();
      return;
    }
    if (type != USB_TYPE_VENDOR) {
      Stall(in);
      return;
    }
    const std::uint8_t command = request.bRequest;
    const std::uint16_t length = request.wLength;
    if (command == kCmdGetFunc && in) {
      const std::uint8_t reply[4] = {static_cast<std::uint8_t>(kFunctionality),
                                     static_cast<std::uint8_t>(kFunctionality >> 8),
                                     static_cast<std::uint8_t>(kFunctionality >> 16),
                                     static_cast<std::uint8_t>(kFunctionality >> 24)};
      Reply(reply, sizeof reply);
    } else if (command == kCmdSetDelay && !in) {
      Acknowledge();
    } else if (command == kCmdEcho && in) {
      const std::uint8_t reply[2] = {static_cast<std::uint8_t>(request.wValue),
                                     static_cast<std::uint8_t>(request.wValue >> 8)};
      Reply(reply, sizeof reply);
    } else if (command == kCmdGetStatus && in) {
      if (!message_since_status_) {
        // gadgetfs dropped the message this status belongs to: the camera never saw it, so no
        // status of ours would be true. The driver reads a broken status request as an I/O error.
        bus_.LogLost();
        std::fprintf(stderr, "board_gadget: a status request followed no I2C message\n");
        Stall(true);
        return;
      }
      message_since_status_ = false;
      if (failed_) {
        // The camera model failed in a way no I2C acknowledge can tell: the driver reads a
        // broken status request as an I/O error.
        failed_ = false;
        Stall(true);
        return;
      }
      Reply(&status_, 1);
    } else if ((command & ~(kCmdI2cIoBegin | kCmdI2cIoEnd)) == kCmdI2cIo) {
      const auto address7 = static_cast<std::uint8_t>(request.wIndex & 0x7F);
      const auto flags = static_cast<std::uint8_t>(command & (kCmdI2cIoBegin | kCmdI2cIoEnd));
      message_since_status_ = true;
      std::vector<std::uint8_t> bytes(length);
      AdapterStatus status = 0;
      if (in) {
        status = bus_.Read(address7, bytes, flags);
        Reply(bytes.data(), bytes.size());
      } else {
        if (length > 0) {
          ssize_t got = ::read(fd_, bytes.data(), bytes.size());
          if (got < 0) {
            // EIDRM: the host's next request came before we read this one's data.
            if (errno == EIDRM) bus_.LogLost();
            std::fprintf(stderr, "board_gadget: reading a message: %s\n", std::strerror(errno));
            return;
          }
          bytes.resize(static_cast<std::size_t>(got));
        } else {
          Acknowledge();
        }
        status = bus_.Write(address7, bytes, flags);
      }
      status_ = status == 0 ? kStatusAddressAck : kStatusAddressNak;
      failed_ = status != 0 && status != kStatusNack;
    } else {
      Stall(in);
    }
  }

  // The status stage of a request without data: gadgetfs takes a read of nothing.
  void Acknowledge() {
    if (::read(fd_, nullptr, 0) < 0) {
      std::fprintf(stderr, "board_gadget: acknowledging: %s\n", std::strerror(errno));
    }
  }

  void Reply(const void* data, std::size_t size) {
    if (::write(fd_, data, size) < 0) {
      std::fprintf(stderr, "board_gadget: replying: %s\n", std::strerror(errno));
    }
  }

  // gadgetfs stalls ep0 when we go the wrong way: a read for an IN request, a write for an OUT.
  void Stall(bool in) {
    std::uint8_t none = 0;
    if (in) {
      (void)!::read(fd_, &none, 0);
    } else {
      (void)!::write(fd_, &none, 0);
    }
  }

  const std::string udc_path_;
  CameraBus& bus_;
  int fd_ = -1;
  std::uint8_t status_ = kStatusIdle;
  bool failed_ = false;
  // An I2C message was answered and its status request has not come yet.
  bool message_since_status_ = false;
};

int Run(const char* udc_path, const char* log_path) {
  std::FILE* log = std::fopen(log_path, "a");
  if (log == nullptr) {
    std::fprintf(stderr, "board_gadget: cannot open %s: %s\n", log_path, std::strerror(errno));
    return 1;
  }
  // Ahead of every ordinary process, so of the driver's caller too (see the top of this file).
  sched_param priority{};
  priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
  if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
    std::fprintf(stderr, "board_gadget: cannot run at a real-time priority: %s\n",
                 std::strerror(errno));
    return 1;
  }
  CameraBus bus(SimConfigFromEnvironment(), log);
  Board board(udc_path, bus);

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signal_fd < 0) {
    std::perror("board_gadget: signalfd");
    return 1;
  }
  if (!board.Bind()) return 1;

  while (true) {
    pollfd fds[2] = {{.fd = signal_fd, .events = POLLIN, .revents = 0},
                     {.fd = board.fd(), .events = POLLIN, .revents = 0}};
    const nfds_t count = board.bound() ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      std::perror("board_gadget: poll");
      return 1;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signal_fd, &info, sizeof info) != sizeof info) continue;
      if (info.ssi_signo == SIGUSR1) {
        board.Unbind();
      } else if (info.ssi_signo == SIGUSR2) {
        if (!board.Bind()) return 1;
      } else {
        return 0;
      }
      continue;
    }
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (!board.HandleEvents()) return 1;
    }
  }
}

}  // namespace
}  // namespace brelin

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s UDC_FILE WIRE_LOG\n", argv[0]);
    return 2;
  }
  return brelin::Run(argv[1], argv[2]);
}
