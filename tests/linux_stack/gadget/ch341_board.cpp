// An emulated CH341A in I2C mode (1a86:5512), from the chip's public description: one vendor-class
// interface with a bulk OUT endpoint 0x02 and a bulk IN endpoint 0x82 of 32 bytes and an interrupt
// IN endpoint 0x81 of 8 bytes, full speed only (dummy_hcd takes 32-byte bulk endpoints at full
// speed alone). No kernel driver binds it; the host's program drives it through usbfs.
//
// The host sends I2C stream commands on bulk OUT: 32-byte segments, each begun by 0xAA, holding
// sub-commands until 0x00 or the segment's end: 0x74 START, 0x75 STOP, 0x80|n n bytes out, 0x80
// alone the next byte out with its acknowledge status byte answered, 0xC0|n n bytes in with
// acknowledge, 0xC0 alone one byte in without, 0x60|s the clock, 0x40|n and 0x50|n delays. The
// answers (status bytes, bytes read) go back on bulk IN in command order, once the message's STOP
// is done; a status byte has bit 7 set when nobody acknowledged.
//
// The camera decides on a whole message, so each message is run on the camera at its STOP and its
// answers filled in from that: an address nobody acknowledges leaves every byte of the message
// unacknowledged and the bytes read as ones, as on a bus where nobody drives SDA. A failure of the
// camera that is no NACK (it holds the clock) is nothing the chip can report: the board halts its
// IN endpoint, and the host sees a stall.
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

constexpr std::uint16_t kVendorId = 0x1a86;
constexpr std::uint16_t kProductId = 0x5512;
constexpr std::uint16_t kDeviceRelease = 0x0304;
constexpr std::size_t kSegment = 32;

constexpr std::uint8_t kStream = 0xAA;
constexpr std::uint8_t kEnd = 0x00;
constexpr std::uint8_t kStart = 0x74;
constexpr std::uint8_t kStop = 0x75;
constexpr std::uint8_t kAck = 0x00;
constexpr std::uint8_t kNack = 0x80;

class Ch341Board : public Board {
 public:
  explicit Ch341Board(CameraBus& bus) : bus_(bus) {}

  std::vector<std::uint8_t> Descriptors() const override {
    const usb_interface_descriptor interface =
        Descriptors::Interface(0, 3, USB_CLASS_VENDOR_SPEC, 0x01, 0x02);
    const std::vector<std::uint8_t> config =
        ConfigBuilder(1, 48).Add(interface).Add(BulkIn()).Add(BulkOut()).Add(InterruptIn()).Bytes();
    return GadgetfsBlob(config, std::nullopt,
                        Descriptors::Device(kVendorId, kProductId, kDeviceRelease, 0, 1, 0));
  }
  std::vector<std::string> Strings() const override { return {"USB UART-LPT"}; }

  // The chip answers no vendor request of ours: the I2C stream goes on the bulk endpoints.
  void Setup(Ep0& ep0, const usb_ctrlrequest& request) override {
    bus_.LogNote("control request " + std::to_string(request.bRequest) + " refused");
    ep0.Stall((request.bRequestType & USB_DIR_IN) != 0);
  }

  void Bound() override { Reset(); }

  bool Configured(const std::string& gadget_dir) override {
    worker_.Stop();
    if (!out_.Open(gadget_dir, {"ep2out-bulk"}, BulkOut()) ||
        !in_.Open(gadget_dir, {"ep2in-bulk"}, BulkIn())) {
      return false;
    }
    worker_.Start([this](const std::atomic<bool>& stop) { Serve(stop); });
    return true;
  }

  void Unbinding() override {
    worker_.Stop();
    out_.Close();
    in_.Close();
  }

 private:
  static usb_endpoint_descriptor BulkIn() {
    return Descriptors::Endpoint(0x82, USB_ENDPOINT_XFER_BULK, kSegment, 0);
  }
  static usb_endpoint_descriptor BulkOut() {
    return Descriptors::Endpoint(0x02, USB_ENDPOINT_XFER_BULK, kSegment, 0);
  }
  static usb_endpoint_descriptor InterruptIn() {
    return Descriptors::Endpoint(0x81, USB_ENDPOINT_XFER_INT, 8, 1);
  }

  void Reset() {
    started_ = false;
    address_ = 0;
    data_.clear();
    reads_ = 0;
    answer_.clear();
  }

  // One packet at a time: each OUT packet is one segment.
  void Serve(const std::atomic<bool>& stop) {
    std::uint8_t segment[kSegment];
    while (!stop) {
      const ssize_t got = out_.Read(segment, sizeof segment);
      if (got < 0) {
        if (errno == EINTR) continue;
        return;  // the device went away
      }
      bool failed = false;
      Run(segment, static_cast<std::size_t>(got), failed);
      if (failed) {
        // Writing to an IN endpoint's file the wrong way halts it; the host clears the halt.
        std::uint8_t none = 0;
        (void)!in_.Read(&none, 1);
        answer_.clear();
        continue;
      }
      if (answer_.empty() || started_) continue;
      if (in_.Write(answer_.data(), answer_.size()) < 0 && errno != EINTR && errno != ESHUTDOWN) {
        bus_.LogNote(std::string("answer not taken: ") + std::strerror(errno));
      }
      answer_.clear();
    }
  }

  void Run(const std::uint8_t* bytes, std::size_t size, bool& failed) {
    if (size == 0) return;
    if (bytes[0] != kStream) {
      bus_.LogNote("a segment without the stream code");
      return;
    }
    for (std::size_t i = 1; i < size;) {
      const std::uint8_t code = bytes[i++];
      if (code == kEnd) return;
      const std::uint8_t count = code & 0x3F;
      switch (code & 0xC0) {
        case 0x80:  // out
          if (count == 0) {
            if (i >= size) return;
            Out(bytes[i++], /*status=*/true);
          } else {
            for (std::uint8_t k = 0; k < count && i < size; ++k) Out(bytes[i++], false);
          }
          break;
        case 0xC0:  // in
          reads_ += count == 0 ? 1 : count;
          break;
        default:
          if (code == kStart) {
            Start();
          } else if (code == kStop) {
            failed = !Stop() || failed;
          }
          // The clock (0x60|s) and the delays (0x40|n, 0x50|n) change nothing the camera sees.
          break;
      }
    }
  }

  void Start() {
    started_ = true;
    first_ = true;
    data_.clear();
    reads_ = 0;
    statuses_.clear();
  }

  void Out(std::uint8_t byte, bool status) {
    if (!started_) return;
    if (first_) {
      address_ = byte;
      first_ = false;
    } else {
      data_.push_back(byte);
    }
    // Where the message's answer will carry this byte's status.
    if (status) statuses_.push_back(answer_.size() + statuses_.size());
  }

  // Runs the message on the camera and fills in its answers; false when the camera failed in a
  // way no status byte can tell.
  bool Stop() {
    if (!started_) return true;
    started_ = false;
    const std::uint8_t address7 = address_ >> 1;
    AdapterStatus status = 0;
    std::vector<std::uint8_t> read(reads_, 0xFF);
    if ((address_ & 1) != 0) {
      status = bus_.Read(address7, read);
    } else {
      status = bus_.Write(address7, data_);
    }
    if (status != 0 && status != kStatusNack) return false;
    const std::size_t base = answer_.size();
    answer_.resize(base + statuses_.size(), 0);
    for (std::size_t position : statuses_) {
      answer_[position] = status == 0 ? kAck : kNack;
    }
    answer_.insert(answer_.end(), read.begin(), read.end());
    return true;
  }

  CameraBus& bus_;
  Endpoint out_;
  Endpoint in_;
  Worker worker_;
  bool started_ = false;
  bool first_ = false;
  std::uint8_t address_ = 0;
  std::vector<std::uint8_t> data_;
  std::size_t reads_ = 0;
  std::vector<std::size_t> statuses_;
  std::vector<std::uint8_t> answer_;
};

}  // namespace

std::unique_ptr<Board> MakeCh341Board(CameraBus& bus) { return std::make_unique<Ch341Board>(bus); }

}  // namespace brelin::gadget
