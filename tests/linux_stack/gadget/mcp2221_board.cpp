// An emulated Microchip MCP2221A USB-to-I2C/UART bridge (04d8:00dd, its HID interface), after the
// chip's public datasheet: no report ids, every command is an output report whose first byte is
// the command, and the chip answers each one with one 64-byte input report that repeats it.
//
//   10  status / set parameters [10, 0, cancel (10 cancels), set speed (20), divider]
//       -> [10, 0, cancel state, speed state (20: taken), divider, ..., byte 8: I2C engine state,
//           ..., byte 20: bit 6 set when the last address was not acknowledged]
//   90  write data [90, length lo, length hi, address<<1, bytes...]   -> [90, 0 taken / 1 busy]
//   91  read data  [91, length lo, length hi, address<<1 | 1]          -> [91, 0 taken / 1 busy]
//   40  get read data -> [40, 0 / 41 error, engine state, count, bytes...]
//   51  get GPIO values -> [51, 0, value and direction of GP0 ... GP3]
//   61  get SRAM settings -> [61, 0, ..., bytes 22..25: GP0..GP3 settings]
//   b0  read flash data -> [b0, 0, ...]
// Engine states used here: 0 idle, 25 address not acknowledged, 55 read data ready, 62 the bus
// timed out (SCL held low).
#include <cstdint>
#include <memory>
#include <vector>

#include "boards.h"
#include "hid_board.h"

namespace brelin::gadget {
namespace {

constexpr std::uint8_t kStatus = 0x10;
constexpr std::uint8_t kWriteData = 0x90;
constexpr std::uint8_t kReadData = 0x91;
constexpr std::uint8_t kGetReadData = 0x40;
constexpr std::uint8_t kGetGpio = 0x51;
constexpr std::uint8_t kGetSram = 0x61;
constexpr std::uint8_t kReadFlash = 0xB0;

constexpr std::uint8_t kCancel = 0x10;        // byte 2 of the status command
constexpr std::uint8_t kSetSpeed = 0x20;      // byte 3 of the status command
constexpr std::uint8_t kCommandError = 0x41;  // byte 1 of a get-read-data reply
constexpr std::uint8_t kEngineIdle = 0x00;
constexpr std::uint8_t kEngineAddressNak = 0x25;
constexpr std::uint8_t kEngineReadReady = 0x55;
constexpr std::uint8_t kEngineTimeout = 0x62;
constexpr std::uint8_t kAddressNakBit = 0x40;  // byte 20 of the status reply
constexpr std::uint8_t kGpioNotGpio = 0xEE;    // value and direction of a pin in another mode
constexpr std::size_t kReportSize = 64;

class Mcp2221Board : public HidBoard {
 public:
  explicit Mcp2221Board(CameraBus& bus)
      : HidBoard(bus,
                 {.vendor = 0x04D8,
                  .product = 0x00DD,
                  .release = 0x0100,
                  .manufacturer = "Microchip Technology Inc.",
                  .product_name = "MCP2221 USB-I2C/UART Combo",
                  .serial = "0001"},
                 ReportDescriptor().Input(0, 64).Output(0, 64).Bytes()) {}

 private:
  void Reset() override {
    engine_ = kEngineIdle;
    address_nak_ = false;
    data_.clear();
    divider_ = 0x76;  // 100 kHz
  }

  // The chip has no feature reports.
  std::optional<std::vector<std::uint8_t>> GetFeature(std::uint8_t, std::size_t) override {
    return std::nullopt;
  }
  void SetFeature(const std::vector<std::uint8_t>&) override {}

  Reports Output(const std::vector<std::uint8_t>& report) override {
    std::vector<std::uint8_t> command = report;
    command.resize(kReportSize, 0);
    const std::uint8_t code = command[0];
    switch (code) {
      case kStatus:
        return {StatusReply(command)};
      case kWriteData: {
        const std::size_t length = command[1] | (std::size_t{command[2]} << 8);
        const std::size_t taken = std::min(length, kReportSize - 4);
        const std::vector<std::uint8_t> bytes(command.begin() + 4,
                                              command.begin() + 4 + static_cast<long>(taken));
        Finish(bus().Write(command[3] >> 1, bytes));
        data_.clear();
        return {Report(kReportSize, {kWriteData, 0})};
      }
      case kReadData: {
        const std::size_t length = command[1] | (std::size_t{command[2]} << 8);
        std::vector<std::uint8_t> bytes(std::min(length, kReportSize - 4));
        const AdapterStatus status = bus().Read(command[3] >> 1, bytes);
        Finish(status);
        data_ = status == 0 ? bytes : std::vector<std::uint8_t>();
        if (status == 0) engine_ = kEngineReadReady;
        // A bus that timed out refuses the command with the engine's state.
        if (engine_ == kEngineTimeout) return {Report(kReportSize, {kReadData, 1, engine_})};
        return {Report(kReportSize, {kReadData, 0})};
      }
      case kGetReadData: {
        if (engine_ == kEngineReadReady) {
          std::vector<std::uint8_t> reply =
              Report(kReportSize,
                     {kGetReadData, 0, kEngineReadReady, static_cast<std::uint8_t>(data_.size())});
          std::copy(data_.begin(), data_.end(), reply.begin() + 4);
          data_.clear();
          engine_ = kEngineIdle;
          return {reply};
        }
        if (engine_ == kEngineAddressNak) {
          return {Report(kReportSize, {kGetReadData, 0, kEngineAddressNak, 0})};
        }
        // A bus that timed out, or nothing read: the command fails.
        return {Report(kReportSize, {kGetReadData, kCommandError, engine_, 127})};
      }
      case kGetGpio: {
        std::vector<std::uint8_t> reply = Report(kReportSize, {kGetGpio, 0});
        for (std::size_t pin = 0; pin < 4; ++pin) {
          reply[2 + 2 * pin] = kGpioNotGpio;
          reply[3 + 2 * pin] = kGpioNotGpio;
        }
        return {reply};
      }
      case kGetSram:
        // Every GP pin in its dedicated function (mode 1 on GP0..GP3 is no GPIO, ADC or DAC).
        return {Report(kReportSize, {kGetSram, 0})};
      case kReadFlash:
        return {Report(kReportSize, {kReadFlash, 0})};
      default:
        // An unknown command is answered as the chip does: the code and "not supported".
        return {Report(kReportSize, {code, 0xFF})};
    }
  }

  std::vector<std::uint8_t> StatusReply(const std::vector<std::uint8_t>& command) {
    std::uint8_t cancel_state = 0;
    if (command[2] == kCancel) {
      bus().LogNote("mcp2221: transfer cancelled");
      engine_ = kEngineIdle;
      address_nak_ = false;
      data_.clear();
      cancel_state = kCancel;
    }
    std::uint8_t speed_state = 0;
    if (command[3] == kSetSpeed) {
      divider_ = command[4];
      speed_state = kSetSpeed;
    }
    std::vector<std::uint8_t> reply =
        Report(kReportSize, {kStatus, 0, cancel_state, speed_state, divider_});
    // The engine state once the data is fetched; a read that is ready counts as done.
    reply[8] = engine_ == kEngineReadReady ? kEngineIdle : engine_;
    reply[14] = divider_;
    reply[20] = address_nak_ ? kAddressNakBit : 0;
    return reply;
  }

  void Finish(AdapterStatus status) {
    address_nak_ = status == kStatusNack;
    engine_ = status == 0             ? kEngineIdle
              : status == kStatusNack ? kEngineAddressNak
                                      : kEngineTimeout;
  }

  std::uint8_t engine_ = kEngineIdle;
  bool address_nak_ = false;
  std::vector<std::uint8_t> data_;
  std::uint8_t divider_ = 0x76;
};

}  // namespace

std::unique_ptr<Board> MakeMcp2221Board(CameraBus& bus) {
  return std::make_unique<Mcp2221Board>(bus);
}

}  // namespace brelin::gadget
