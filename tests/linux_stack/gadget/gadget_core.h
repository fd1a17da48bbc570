// The shared part of the emulated USB-I2C boards: a gadgetfs device on the dummy_hcd controller,
// its control endpoint, its other endpoints, and the simulated camera on the board's I2C bus with
// the wire log of what that camera received.
//
// Each board (i2c-tiny-usb, CP2112, MCP2221A, FT260, ...) is a Board: its descriptors, its answers
// to the control requests gadgetfs hands to user space, and, when it has endpoints beyond ep0,
// what it does with them once the host has chosen its configuration. RunGadget() binds the board,
// answers ep0 and takes the signals that unplug (SIGUSR1), replug (SIGUSR2) and end it (SIGTERM).
#pragma once

#include <linux/usb/ch9.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/sim_camera.h"

namespace brelin::gadget {

// The camera on the board's bus. Each I2C message becomes one adapter transaction of the camera
// model, in the form the camera link would have made it: a two-byte write is a register request,
// a one-byte write a data byte, a one-byte read the register's value. Every message goes to the
// wire log:   write 21 30 1c -> ack        read 21 -> ack 5a        write 38 55 -> nak
// Not thread-safe: a board with several threads serialises its calls.
class CameraBus {
 public:
  CameraBus(SimConfig config, std::FILE* log) : camera_(std::move(config)), log_(log) {}

  // The camera model's status: 0 acknowledged, kStatusNack not, anything else a failure of the
  // bus the board has to report in its own way (kStatusTimeout: the camera held the clock low).
  // alone: the message is a whole transfer, START to STOP.
  AdapterStatus Write(std::uint8_t address7, const std::vector<std::uint8_t>& bytes,
                      bool alone = true);
  // bytes keeps its size; on a NACK it reads as ones (an idle bus).
  AdapterStatus Read(std::uint8_t address7, std::vector<std::uint8_t>& bytes, bool alone = true);
  // A message the host sent that never reached the board.
  void LogLost();
  // A line of the board's own (a cancelled transfer, an odd request), on stderr.
  void LogNote(const std::string& text);

 private:
  void Log(const std::string& line, bool alone);

  SimulatedCamera camera_;
  std::FILE* log_;
};

// USB descriptors as bytes, in the order gadgetfs wants them.
class Descriptors {
 public:
  static usb_device_descriptor Device(std::uint16_t vendor, std::uint16_t product,
                                      std::uint16_t release, std::uint8_t manufacturer_string = 0,
                                      std::uint8_t product_string = 0,
                                      std::uint8_t serial_string = 0);
  static usb_interface_descriptor Interface(std::uint8_t number, std::uint8_t endpoints,
                                            std::uint8_t interface_class, std::uint8_t subclass = 0,
                                            std::uint8_t protocol = 0);
  static usb_endpoint_descriptor Endpoint(std::uint8_t address, std::uint8_t attributes,
                                          std::uint16_t max_packet, std::uint8_t interval);
};

// A configuration descriptor followed by the descriptors of its interfaces and endpoints, with
// wTotalLength filled in.
class ConfigBuilder {
 public:
  explicit ConfigBuilder(std::uint8_t interfaces, std::uint8_t max_power_2ma = 50);
  ConfigBuilder& Add(const void* descriptor, std::size_t size);
  template <typename T>
  ConfigBuilder& Add(const T& descriptor) {
    return Add(&descriptor, descriptor.bLength);
  }
  std::vector<std::uint8_t> Bytes() const;

 private:
  std::vector<std::uint8_t> bytes_;
};

// What gadgetfs wants written to the controller's file before it binds: a tag of 0, the
// full-speed configuration, the high-speed one when the board offers high speed, the device.
std::vector<std::uint8_t> GadgetfsBlob(const std::vector<std::uint8_t>& full_speed_config,
                                       const std::optional<std::vector<std::uint8_t>>& high_speed,
                                       const usb_device_descriptor& device);

// The control endpoint as a board answers on it.
class Ep0 {
 public:
  explicit Ep0(int fd) : fd_(fd) {}
  // The data stage of an IN request (at most wLength bytes reach the host).
  void Reply(const void* data, std::size_t size);
  // The status stage of an OUT request without data.
  void Acknowledge();
  // The data stage of an OUT request; the bytes or -1 (errno set: EIDRM when the host's next
  // request came first).
  ssize_t ReadData(void* data, std::size_t size);
  // Refuses the request (the host sees -EPIPE).
  void Stall(bool in);
  int fd() const { return fd_; }

 private:
  int fd_;
};

// An endpoint file of gadgetfs, configured with its descriptor; full speed only unless a
// high-speed descriptor is given.
class Endpoint {
 public:
  Endpoint() = default;
  ~Endpoint() { Close(); }
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  // Opens the first of names that exists under dir and configures it; false with a message on
  // stderr when none does or the controller refuses the descriptor.
  bool Open(const std::string& dir, const std::vector<std::string>& names,
            const usb_endpoint_descriptor& full_speed,
            const std::optional<usb_endpoint_descriptor>& high_speed = std::nullopt);
  void Close();
  bool open() const { return fd_ >= 0; }
  // One transfer: blocks until the host sent (OUT) or took (IN) it. -1 with errno on failure
  // (EINTR when Worker::Stop interrupted it, ESHUTDOWN/ENODEV when the device went away).
  ssize_t Read(void* data, std::size_t size);
  ssize_t Write(const void* data, std::size_t size);
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

// A thread that serves a board's endpoints while the board is bound; Stop() interrupts its
// blocking endpoint I/O with a signal and joins it.
class Worker {
 public:
  Worker() = default;
  ~Worker() { Stop(); }
  void Start(std::function<void(const std::atomic<bool>& stop)> body);
  void Stop();
  bool running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
};

class Board {
 public:
  virtual ~Board() = default;
  // The blob for the controller's file (GadgetfsBlob).
  virtual std::vector<std::uint8_t> Descriptors() const = 0;
  // String descriptors by index (1...); index 0 (the languages) is answered by the core.
  virtual std::vector<std::string> Strings() const { return {}; }
  // A control request gadgetfs passed on (everything but SET_CONFIGURATION and strings).
  virtual void Setup(Ep0& ep0, const usb_ctrlrequest& request) = 0;
  // The board was bound to the controller (again): start from a clean state.
  virtual void Bound() {}
  // The host chose configuration 1: the endpoint files can be configured now. gadget_dir is the
  // mounted gadgetfs. False fails the request.
  virtual bool Configured(const std::string& /*gadget_dir*/) { return true; }
  // The board is about to be unbound: stop every endpoint's I/O.
  virtual void Unbinding() {}
};

// The program's main loop for one board: binds it to udc_path (a file in a mounted gadgetfs),
// answers ep0 and the signals until SIGTERM. Runs at a real-time priority (see board_gadget.cpp).
int RunGadget(Board& board, const std::string& udc_path);

}  // namespace brelin::gadget
