// The gadgetfs device, its endpoints, the camera on the board's bus and the main loop.
#include "gadget_core.h"

#include <fcntl.h>
#include <linux/usb/gadgetfs.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/hex_byte.h"

namespace brelin::gadget {
namespace {

// The signal that interrupts a worker's blocking endpoint I/O; its handler does nothing.
constexpr int kWakeSignal = SIGWINCH;

std::string Outcome(AdapterStatus status) {
  if (status == 0) return "ack";
  if (status == kStatusNack) return "nak";
  return "fail " + std::to_string(static_cast<std::int16_t>(status));
}

void Append(std::vector<std::uint8_t>& blob, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  blob.insert(blob.end(), bytes, bytes + size);
}

}  // namespace

AdapterStatus CameraBus::Write(std::uint8_t address7, const std::vector<std::uint8_t>& bytes,
                               bool alone) {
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
  Log(line + " -> " + Outcome(status), alone);
  return status;
}

AdapterStatus CameraBus::Read(std::uint8_t address7, std::vector<std::uint8_t>& bytes, bool alone) {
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
  Log(line, alone);
  return status;
}

void CameraBus::LogLost() { Log("lost: a message the host sent never reached the board", true); }

// Not in the wire log, which holds only what the camera received.
void CameraBus::LogNote(const std::string& text) {
  std::fprintf(stderr, "board_gadget: %s\n", text.c_str());
}

// A message that is not a whole transfer of its own would have been joined to its neighbours by
// a repeated START: the camera link never sends one, so the log says so.
void CameraBus::Log(const std::string& line, bool alone) {
  std::fprintf(log_, "%s%s\n", line.c_str(), alone ? "" : " (part of a longer transfer)");
  std::fflush(log_);
}

usb_device_descriptor Descriptors::Device(std::uint16_t vendor, std::uint16_t product,
                                          std::uint16_t release, std::uint8_t manufacturer_string,
                                          std::uint8_t product_string, std::uint8_t serial_string) {
  usb_device_descriptor d{};
  d.bLength = USB_DT_DEVICE_SIZE;
  d.bDescriptorType = USB_DT_DEVICE;
  d.bcdUSB = 0x0200;
  d.bDeviceClass = USB_CLASS_PER_INTERFACE;
  d.bMaxPacketSize0 = 64;  // gadgetfs puts in the controller's own
  d.idVendor = vendor;
  d.idProduct = product;
  d.bcdDevice = release;
  d.iManufacturer = manufacturer_string;
  d.iProduct = product_string;
  d.iSerialNumber = serial_string;
  d.bNumConfigurations = 1;
  return d;
}

usb_interface_descriptor Descriptors::Interface(std::uint8_t number, std::uint8_t endpoints,
                                                std::uint8_t interface_class, std::uint8_t subclass,
                                                std::uint8_t protocol) {
  usb_interface_descriptor d{};
  d.bLength = USB_DT_INTERFACE_SIZE;
  d.bDescriptorType = USB_DT_INTERFACE;
  d.bInterfaceNumber = number;
  d.bNumEndpoints = endpoints;
  d.bInterfaceClass = interface_class;
  d.bInterfaceSubClass = subclass;
  d.bInterfaceProtocol = protocol;
  return d;
}

usb_endpoint_descriptor Descriptors::Endpoint(std::uint8_t address, std::uint8_t attributes,
                                              std::uint16_t max_packet, std::uint8_t interval) {
  usb_endpoint_descriptor d{};
  d.bLength = USB_DT_ENDPOINT_SIZE;
  d.bDescriptorType = USB_DT_ENDPOINT;
  d.bEndpointAddress = address;
  d.bmAttributes = attributes;
  d.wMaxPacketSize = max_packet;
  d.bInterval = interval;
  return d;
}

ConfigBuilder::ConfigBuilder(std::uint8_t interfaces, std::uint8_t max_power_2ma) {
  usb_config_descriptor config{};
  config.bLength = USB_DT_CONFIG_SIZE;
  config.bDescriptorType = USB_DT_CONFIG;
  config.bNumInterfaces = interfaces;
  config.bConfigurationValue = 1;
  config.bmAttributes = USB_CONFIG_ATT_ONE;
  config.bMaxPower = max_power_2ma;
  bytes_.resize(USB_DT_CONFIG_SIZE);
  std::memcpy(bytes_.data(), &config, USB_DT_CONFIG_SIZE);
}

ConfigBuilder& ConfigBuilder::Add(const void* descriptor, std::size_t size) {
  Append(bytes_, descriptor, size);
  return *this;
}

std::vector<std::uint8_t> ConfigBuilder::Bytes() const {
  std::vector<std::uint8_t> bytes = bytes_;
  bytes[2] = static_cast<std::uint8_t>(bytes.size());
  bytes[3] = static_cast<std::uint8_t>(bytes.size() >> 8);
  return bytes;
}

std::vector<std::uint8_t> GadgetfsBlob(const std::vector<std::uint8_t>& full_speed_config,
                                       const std::optional<std::vector<std::uint8_t>>& high_speed,
                                       const usb_device_descriptor& device) {
  std::vector<std::uint8_t> blob(4, 0);
  Append(blob, full_speed_config.data(), full_speed_config.size());
  if (high_speed) Append(blob, high_speed->data(), high_speed->size());
  Append(blob, &device, USB_DT_DEVICE_SIZE);
  return blob;
}

void Ep0::Reply(const void* data, std::size_t size) {
  if (::write(fd_, data, size) < 0) {
    std::fprintf(stderr, "board_gadget: replying: %s\n", std::strerror(errno));
  }
}

void Ep0::Acknowledge() {
  if (::read(fd_, nullptr, 0) < 0) {
    std::fprintf(stderr, "board_gadget: acknowledging: %s\n", std::strerror(errno));
  }
}

ssize_t Ep0::ReadData(void* data, std::size_t size) { return ::read(fd_, data, size); }

// gadgetfs stalls ep0 when we go the wrong way: a read for an IN request, a write for an OUT.
void Ep0::Stall(bool in) {
  std::uint8_t none = 0;
  if (in) {
    (void)!::read(fd_, &none, 0);
  } else {
    (void)!::write(fd_, &none, 0);
  }
}

bool Endpoint::Open(const std::string& dir, const std::vector<std::string>& names,
                    const usb_endpoint_descriptor& full_speed,
                    const std::optional<usb_endpoint_descriptor>& high_speed) {
  Close();
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // A tag of 1, the full-speed descriptor, the high-speed one.
    std::vector<std::uint8_t> config(4, 0);
    config[0] = 1;
    Append(config, &full_speed, USB_DT_ENDPOINT_SIZE);
    if (high_speed) Append(config, &*high_speed, USB_DT_ENDPOINT_SIZE);
    if (::write(fd, config.data(), config.size()) != static_cast<ssize_t>(config.size())) {
      std::fprintf(stderr, "board_gadget: %s refused its descriptor: %s\n", path.c_str(),
                   std::strerror(errno));
      ::close(fd);
      return false;
    }
    fd_ = fd;
    name_ = name;
    return true;
  }
  std::string tried;
  for (const std::string& name : names) tried += " " + name;
  std::fprintf(stderr, "board_gadget: no endpoint file of%s under %s\n", tried.c_str(),
               dir.c_str());
  return false;
}

void Endpoint::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

ssize_t Endpoint::Read(void* data, std::size_t size) { return ::read(fd_, data, size); }

ssize_t Endpoint::Write(const void* data, std::size_t size) { return ::write(fd_, data, size); }

void Worker::Start(std::function<void(const std::atomic<bool>& stop)> body) {
  Stop();
  stop_ = false;
  done_ = false;
  thread_ = std::thread([this, body = std::move(body)] {
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, kWakeSignal);
    pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
    body(stop_);
    done_ = true;
  });
}

void Worker::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  // The thread may be blocked in an endpoint read the host will never answer: the signal ends
  // that read with EINTR (its handler is installed without SA_RESTART). Sent again until the
  // thread is out, since it may have been between two calls.
  while (!done_) {
    pthread_kill(thread_.native_handle(), kWakeSignal);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  thread_.join();
}

namespace {

class Device {
 public:
  Device(std::string udc_path, Board& board)
      : udc_path_(std::move(udc_path)),
        gadget_dir_(udc_path_.substr(0, udc_path_.find_last_of('/'))),
        board_(board) {}
  ~Device() { Unbind(); }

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
    board_.Bound();
    const std::vector<std::uint8_t> blob = board_.Descriptors();
    if (::write(fd_, blob.data(), blob.size()) != static_cast<ssize_t>(blob.size())) {
      std::fprintf(stderr, "board_gadget: %s refused the descriptors: %s\n", udc_path_.c_str(),
                   std::strerror(errno));
      Unbind();
      return false;
    }
    std::fprintf(stderr, "board_gadget: bound to %s\n", udc_path_.c_str());
    return true;
  }

  // Closing the controller's file is what unregisters a gadgetfs device.
  void Unbind() {
    if (fd_ < 0) return;
    board_.Unbinding();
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
    Ep0 ep0(fd_);
    const std::uint8_t type = request.bRequestType & USB_TYPE_MASK;
    if (type == USB_TYPE_STANDARD && request.bRequest == USB_REQ_SET_CONFIGURATION) {
      if (request.wValue != 0 && !board_.Configured(gadget_dir_)) {
        ep0.Stall(false);
        return;
      }
      ep0.Acknowledge();
      return;
    }
    if (request.bRequestType == USB_DIR_IN && request.bRequest == USB_REQ_GET_DESCRIPTOR &&
        (request.wValue >> 8) == USB_DT_STRING) {
      String(ep0, request.wValue & 0xFF, request.wLength);
      return;
    }
    board_.Setup(ep0, request);
  }

  // String 0 lists the languages (US English alone); the others are the board's, in UTF-16LE.
  void String(Ep0& ep0, unsigned index, std::size_t length) {
    const std::vector<std::string> strings = board_.Strings();
    std::vector<std::uint8_t> reply;
    if (index == 0) {
      reply = {4, USB_DT_STRING, 0x09, 0x04};
    } else if (index <= strings.size()) {
      reply = {0, USB_DT_STRING};
      for (char c : strings[index - 1]) {
        reply.push_back(static_cast<std::uint8_t>(c));
        reply.push_back(0);
      }
      reply[0] = static_cast<std::uint8_t>(reply.size());
    } else {
      ep0.Stall(true);
      return;
    }
    ep0.Reply(reply.data(), std::min(length, reply.size()));
  }

  const std::string udc_path_;
  const std::string gadget_dir_;
  Board& board_;
  int fd_ = -1;
};

}  // namespace

int RunGadget(Board& board, const std::string& udc_path) {
  // Ahead of every ordinary process, so of the driver's caller too (see board_gadget.cpp).
  sched_param priority{};
  priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
  if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
    std::fprintf(stderr, "board_gadget: cannot run at a real-time priority: %s\n",
                 std::strerror(errno));
    return 1;
  }
  // The workers' wake-up signal: a handler that does nothing, so that blocking calls end in EINTR.
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  sigemptyset(&wake.sa_mask);
  sigaction(kWakeSignal, &wake, nullptr);

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Workers start with this mask and unblock their wake-up signal alone.
  sigaddset(&signals, kWakeSignal);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  sigdelset(&signals, kWakeSignal);
  const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signal_fd < 0) {
    std::perror("board_gadget: signalfd");
    return 1;
  }
  Device device(udc_path, board);
  if (!device.Bind()) return 1;

  while (true) {
    pollfd fds[2] = {{.fd = signal_fd, .events = POLLIN, .revents = 0},
                     {.fd = device.fd(), .events = POLLIN, .revents = 0}};
    const nfds_t count = device.bound() ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      std::perror("board_gadget: poll");
      return 1;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signal_fd, &info, sizeof info) != sizeof info) continue;
      if (info.ssi_signo == SIGUSR1) {
        device.Unbind();
      } else if (info.ssi_signo == SIGUSR2) {
        if (!device.Bind()) return 1;
      } else {
        return 0;
      }
      continue;
    }
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (!device.HandleEvents()) return 1;
    }
  }
}

}  // namespace brelin::gadget
