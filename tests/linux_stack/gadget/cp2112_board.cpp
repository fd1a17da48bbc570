// An emulated Silicon Labs CP2112 HID USB-to-SMBus bridge (10c4:ea90), after the chip's public
// interface description: its configuration lives in feature reports on ep0, every transfer is an
// output report on the interrupt OUT endpoint, and the chip answers status and data requests with
// input reports.
//
//   feature 0x05  version: [05, part number 0x0C, device version]
//   feature 0x06  SMBus configuration: [06, clock be32, own address, auto-send-read,
//                 write timeout be16, read timeout be16, SCL low timeout, retry limit be16]
//   feature 0x20  lock byte;  0x02 / 0x03 / 0x04 GPIO configuration, set, get
//   out 0x10  read request [10, address<<1, length be16]
//   out 0x11  write-read request [11, address<<1, length be16, write length, bytes...]
//   out 0x12  data read force [12, length be16]      -> in 0x13 [13, status, length, bytes...]
//   out 0x14  write request [14, address<<1, length, bytes...]
//   out 0x15  transfer status request [15, 01]       -> in 0x16 [16, s0, s1, retries be16,
//                                                                 bytes read be16]
//   out 0x17  cancel transfer [17, 01]
// Transfer status s0: 0 idle, 1 busy, 2 complete, 3 complete with error; with an error s1 tells
// why: 0 the address was not acknowledged (the chip calls it a timeout), 1 the bus was not free
// (SCL held low), 2 arbitration lost, 3 read incomplete, 4 write incomplete.
//
// The camera answers at once, so a transfer is complete by the time its status is asked; the
// host's driver waits at most 50 ms for each status reply, which the board's real-time priority
// keeps well inside.
#include <cstdint>
#include <memory>
#include <vector>

#include "boards.h"
#include "hid_board.h"

namespace brelin::gadget {
namespace {

constexpr std::uint8_t kVersionReport = 0x05;
constexpr std::uint8_t kSmbusConfigReport = 0x06;
constexpr std::uint8_t kLockReport = 0x20;
constexpr std::uint8_t kGpioConfigReport = 0x02;
constexpr std::uint8_t kGpioGetReport = 0x04;
constexpr std::uint8_t kReadRequest = 0x10;
constexpr std::uint8_t kWriteReadRequest = 0x11;
constexpr std::uint8_t kReadForce = 0x12;
constexpr std::uint8_t kReadResponse = 0x13;
constexpr std::uint8_t kWriteRequest = 0x14;
constexpr std::uint8_t kStatusRequest = 0x15;
constexpr std::uint8_t kStatusResponse = 0x16;
constexpr std::uint8_t kCancel = 0x17;

constexpr std::uint8_t kIdle = 0;
constexpr std::uint8_t kComplete = 2;
constexpr std::uint8_t kError = 3;
constexpr std::uint8_t kErrorAddressNak = 0;
constexpr std::uint8_t kErrorBusNotFree = 1;
constexpr std::uint8_t kErrorArbitration = 2;

constexpr std::uint8_t kPartNumber = 0x0C;
constexpr std::uint8_t kDeviceVersion = 0x02;
constexpr std::uint32_t kClockHz = 100000;
constexpr std::size_t kReportSize = 64;
constexpr std::size_t kMaxRead = 61;  // bytes of data one read response carries

class Cp2112Board : public HidBoard {
 public:
  explicit Cp2112Board(CameraBus& bus)
      : HidBoard(bus,
                 {.vendor = 0x10C4,
                  .product = 0xEA90,
                  .release = 0x0100,
                  .manufacturer = "Silicon Labs",
                  .product_name = "CP2112 HID USB-to-SMBus Bridge",
                  .serial = "0001"},
                 Descriptor()) {}

 private:
  // The report ids the chip uses, each 63 bytes after its id, as the chip's 64-byte reports.
  static std::vector<std::uint8_t> Descriptor() {
    ReportDescriptor d;
    for (std::uint8_t id : {kVersionReport, kSmbusConfigReport, kLockReport, kGpioConfigReport,
                            std::uint8_t{0x03}, kGpioGetReport}) {
      d.Feature(id, 63);
    }
    for (std::uint8_t id : {kReadResponse, kStatusResponse}) d.Input(id, 63);
    for (std::uint8_t id :
         {kReadRequest, kWriteReadRequest, kReadForce, kWriteRequest, kStatusRequest, kCancel}) {
      d.Output(id, 63);
    }
    return d.Bytes();
  }

  void Reset() override {
    config_ = Report(
        14, {kSmbusConfigReport, static_cast<std::uint8_t>(kClockHz >> 24),
             static_cast<std::uint8_t>(kClockHz >> 16), static_cast<std::uint8_t>(kClockHz >> 8),
             static_cast<std::uint8_t>(kClockHz), 0x02});
    state_ = kIdle;
    error_ = 0;
    data_.clear();
  }

  std::optional<std::vector<std::uint8_t>> GetFeature(std::uint8_t id,
                                                      std::size_t length) override {
    std::vector<std::uint8_t> reply;
    switch (id) {
      case kVersionReport:
        reply = Report(length, {kVersionReport, kPartNumber, kDeviceVersion});
        break;
      case kSmbusConfigReport:
        reply = config_;
        reply.resize(length, 0);
        break;
      case kLockReport:
        reply = Report(length, {kLockReport, 0xFF});  // nothing locked
        break;
      case kGpioConfigReport:
      case kGpioGetReport:
        reply = Report(length, {id});  // all pins inputs, open drain, reading low
        break;
      default:
        return std::nullopt;
    }
    return reply;
  }

  void SetFeature(const std::vector<std::uint8_t>& data) override {
    if (!data.empty() && data[0] == kSmbusConfigReport && data.size() == config_.size()) {
      config_ = data;
    }
  }

  Reports Output(const std::vector<std::uint8_t>& report) override {
    const std::vector<std::uint8_t> padded = Padded(report);
    switch (padded[0]) {
      case kWriteRequest: {
        const std::size_t length = std::min<std::size_t>(padded[2], kReportSize - 3);
        const std::vector<std::uint8_t> bytes(padded.begin() + 3, padded.begin() + 3 + length);
        Finish(bus().Write(padded[1] >> 1, bytes));
        data_.clear();
        return {};
      }
      case kReadRequest: {
        const std::size_t length = (std::size_t{padded[2]} << 8) | padded[3];
        std::vector<std::uint8_t> bytes(length);
        const AdapterStatus status = bus().Read(padded[1] >> 1, bytes);
        Finish(status);
        data_ = status == 0 ? bytes : std::vector<std::uint8_t>();
        return {};
      }
      case kWriteReadRequest:
        // Not something the camera link sends: the address is written, nobody answers.
        bus().LogNote("cp2112: write-read request, answered as a NACK");
        state_ = kError;
        error_ = kErrorAddressNak;
        return {};
      case kStatusRequest: {
        const std::size_t read = state_ == kComplete ? data_.size() : 0;
        return {Report(kReportSize,
                       {kStatusResponse, state_, error_, 0, 0, static_cast<std::uint8_t>(read >> 8),
                        static_cast<std::uint8_t>(read)})};
      }
      case kReadForce: {
        const std::size_t asked = (std::size_t{padded[1]} << 8) | padded[2];
        const std::size_t length = std::min({asked, data_.size(), kMaxRead});
        std::vector<std::uint8_t> reply =
            Report(kReportSize, {kReadResponse, state_, static_cast<std::uint8_t>(length)});
        std::copy(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(length),
                  reply.begin() + 3);
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(length));
        return {reply};
      }
      case kCancel:
        bus().LogNote("cp2112: transfer cancelled");
        state_ = kIdle;
        error_ = 0;
        data_.clear();
        return {};
      default:
        return {};
    }
  }

  // What the chip reports for the camera's answer: an address the camera does not acknowledge is
  // the chip's "address NACKed" error, a camera that holds the clock ("bus not free"), anything
  // else the arbitration error.
  void Finish(AdapterStatus status) {
    if (status == 0) {
      state_ = kComplete;
      error_ = 0;
      return;
    }
    state_ = kError;
    error_ = status == kStatusNack      ? kErrorAddressNak
             : status == kStatusTimeout ? kErrorBusNotFree
                                        : kErrorArbitration;
  }

  static std::vector<std::uint8_t> Padded(const std::vector<std::uint8_t>& report) {
    std::vector<std::uint8_t> padded = report;
    padded.resize(kReportSize, 0);
    return padded;
  }

  std::vector<std::uint8_t> config_;
  std::uint8_t state_ = kIdle;
  std::uint8_t error_ = 0;
  std::vector<std::uint8_t> data_;  // read bytes not yet forced out
};

}  // namespace

std::unique_ptr<Board> MakeCp2112Board(CameraBus& bus) {
  return std::make_unique<Cp2112Board>(bus);
}

}  // namespace brelin::gadget
