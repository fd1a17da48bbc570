// An emulated FTDI FT260 HID-class USB-to-UART/I2C bridge (0403:6030), after the chip's public
// interface description: configuration and status are feature reports on ep0, I2C writes and read
// requests are output reports, read data comes back as input reports.
//
//   feature a0  chip version (13 bytes): [a0, chip code 0x02 0x60, ...]
//   feature a1  system status (25 bytes): [a1, chip mode (1: I2C), clock, ...]; set [a1, 20] resets
//               the I2C controller, [a1, 22, kHz lo, kHz hi] sets its clock
//   feature c0  I2C status (5 bytes): [c0, bus status, clock kHz le16, 0]
//   out d0..de  I2C write: [id, address, flags, length, bytes...] (the id grows with the length)
//   out c2      I2C read request: [c2, address, flags, length le16]
//   in  d0..de  I2C read data: [id, length, bytes...]
// Bus status bits: 01 controller busy, 02 error, 04 address not acknowledged, 08 data not
// acknowledged, 10 arbitration lost, 20 controller idle, 40 bus busy. Addresses are 7-bit.
//
// A read the camera does not acknowledge still delivers its bytes (an idle bus reads as ones) and
// then reports the error in the status, so the driver ends the read with EIO at once rather than
// waiting 5 s for data that never comes.
#include <cstdint>
#include <memory>
#include <vector>

#include "boards.h"
#include "hid_board.h"

namespace brelin::gadget {
namespace {

constexpr std::uint8_t kChipVersion = 0xA0;
constexpr std::uint8_t kSystemStatus = 0xA1;
constexpr std::uint8_t kI2cStatus = 0xC0;
constexpr std::uint8_t kReadRequest = 0xC2;
constexpr std::uint8_t kI2cReportFirst = 0xD0;
constexpr std::uint8_t kI2cReportLast = 0xDE;
constexpr std::uint8_t kResetI2c = 0x20;  // byte 1 of a system status set
constexpr std::uint8_t kSetClock = 0x22;

constexpr std::uint8_t kBusError = 0x02;
constexpr std::uint8_t kAddressNak = 0x04;
constexpr std::uint8_t kArbitrationLost = 0x10;
constexpr std::uint8_t kIdle = 0x20;
constexpr std::uint8_t kBusBusy = 0x40;
constexpr std::uint8_t kI2cMode = 1;
constexpr std::uint16_t kDefaultClockKhz = 100;
constexpr std::size_t kReportSize = 64;

class Ft260Board : public HidBoard {
 public:
  explicit Ft260Board(CameraBus& bus)
      : HidBoard(bus,
                 {.vendor = 0x0403,
                  .product = 0x6030,
                  .release = 0x0100,
                  .manufacturer = "FTDI",
                  .product_name = "FT260",
                  .serial = "0001"},
                 Descriptor()) {}

 private:
  static std::vector<std::uint8_t> Descriptor() {
    ReportDescriptor d;
    d.Feature(kChipVersion, 12).Feature(kSystemStatus, 24).Feature(kI2cStatus, 4);
    // Input reports reach the driver only when declared; output reports need no declaration.
    for (unsigned id = kI2cReportFirst; id <= kI2cReportLast; ++id) {
      d.Input(static_cast<std::uint8_t>(id), 63);
    }
    return d.Bytes();
  }

  void Reset() override {
    bus_status_ = kIdle;
    clock_khz_ = kDefaultClockKhz;
  }

  std::optional<std::vector<std::uint8_t>> GetFeature(std::uint8_t id,
                                                      std::size_t length) override {
    switch (id) {
      case kChipVersion:
        return Report(length, {kChipVersion, 0x02, 0x60, 0x02, 0x00});
      case kSystemStatus:
        return Report(length, {kSystemStatus, kI2cMode, 0x02 /* 48 MHz */});
      case kI2cStatus:
        return Report(length, {kI2cStatus, bus_status_, static_cast<std::uint8_t>(clock_khz_),
                               static_cast<std::uint8_t>(clock_khz_ >> 8), 0});
      default:
        return std::nullopt;
    }
  }

  void SetFeature(const std::vector<std::uint8_t>& data) override {
    if (data.size() < 2 || data[0] != kSystemStatus) return;
    if (data[1] == kResetI2c) {
      bus().LogNote("ft260: I2C controller reset");
      bus_status_ = kIdle;
    } else if (data[1] == kSetClock && data.size() >= 4) {
      const auto khz = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
      if (khz != 0) clock_khz_ = khz;
    }
  }

  Reports Output(const std::vector<std::uint8_t>& report) override {
    std::vector<std::uint8_t> command = report;
    command.resize(kReportSize, 0);
    const std::uint8_t id = command[0];
    if (id >= kI2cReportFirst && id <= kI2cReportLast) {
      const std::size_t length = std::min<std::size_t>(command[3], kReportSize - 4);
      const std::vector<std::uint8_t> bytes(command.begin() + 4,
                                            command.begin() + 4 + static_cast<long>(length));
      Finish(bus().Write(command[1] & 0x7F, bytes));
      return {};
    }
    if (id == kReadRequest) {
      const std::size_t length = command[3] | (std::size_t{command[4]} << 8);
      std::vector<std::uint8_t> bytes(std::min(length, kReportSize - 2));
      Finish(bus().Read(command[1] & 0x7F, bytes));
      // The data in reports of at most 60 bytes, the id telling the size class (d0: 1..4 bytes).
      std::vector<std::uint8_t> reply =
          Report(kReportSize, {static_cast<std::uint8_t>(kI2cReportFirst + (bytes.size() - 1) / 4),
                               static_cast<std::uint8_t>(bytes.size())});
      std::copy(bytes.begin(), bytes.end(), reply.begin() + 2);
      return {reply};
    }
    return {};
  }

  // The controller is idle again after every transfer; an error leaves its bits with the idle
  // bit until the next transfer. A camera that holds the clock leaves the bus busy.
  void Finish(AdapterStatus status) {
    if (status == 0) {
      bus_status_ = kIdle;
    } else if (status == kStatusNack) {
      bus_status_ = kIdle | kBusError | kAddressNak;
    } else if (status == kStatusTimeout) {
      bus_status_ = kIdle | kBusError | kBusBusy;
    } else {
      bus_status_ = kIdle | kBusError | kArbitrationLost;
    }
  }

  std::uint8_t bus_status_ = kIdle;
  std::uint16_t clock_khz_ = kDefaultClockKhz;
};

}  // namespace

std::unique_ptr<Board> MakeFt260Board(CameraBus& bus) { return std::make_unique<Ft260Board>(bus); }

}  // namespace brelin::gadget
