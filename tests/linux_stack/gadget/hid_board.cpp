// The HID interface, its class requests and the worker that serves its interrupt endpoints.
#include "hid_board.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brelin::gadget {
namespace {

// Presents a board to the host as a single HID interface and turns the host's reports into calls
// on the board's own report methods. Feature reports arrive on ep0 through Setup, in the main
// loop's thread; output reports arrive on the interrupt endpoint, where the worker runs Serve,
// hands them to Output and writes back the replies. Both threads reach the board's state, so
// Reset, GetFeature, SetFeature and Output are called with mutex_ held. Configured opens the
// endpoints before it starts the worker, and Unbinding stops the worker before it closes them.
constexpr std::uint8_t kHidDescriptorType = 0x21;
constexpr std::uint8_t kReportDescriptorType = 0x22;
constexpr std::uint8_t kGetReport = 0x01;
constexpr std::uint8_t kSetReport = 0x09;
constexpr std::uint8_t kSetIdle = 0x0A;
constexpr std::uint8_t kFeatureReport = 3;  // the high byte of GET/SET_REPORT's wValue
constexpr std::uint8_t kInEndpoint = 0x81;
constexpr std::uint8_t kOutEndpoint = 0x02;
constexpr std::uint16_t kPacketSize = 64;
// dummy_hcd's endpoint files that can be interrupt endpoints of this direction (its "-bulk" and
// "-int" ones take interrupt transfers, its "-iso" ones do not).
const std::vector<std::string> kInFiles = {"ep1in-bulk", "ep5in-int", "ep6in-bulk"};
// Order matters in both lists: Endpoint::Open takes the first file it can open.
const std::vector<std::string> kOutFiles = {"ep2out-bulk", "ep7out-bulk", "ep1out-bulk"};

// Packed to the 9 bytes that go on the wire: wReportLength sits at the odd offset 7, so natural
// alignment would insert a byte and make bLength 10.
struct [[gnu::packed]] HidDescriptor {
  std::uint8_t bLength = sizeof(HidDescriptor);
  std::uint8_t bDescriptorType = kHidDescriptorType;
  std::uint16_t bcdHID = 0x0111;
  std::uint8_t bCountryCode = 0;
  std::uint8_t bNumDescriptors = 1;
  std::uint8_t bReportType = kReportDescriptorType;
  std::uint16_t wReportLength = 0;
};

HidDescriptor MakeHidDescriptor(std::size_t report_length) {
  HidDescriptor d;
  d.wReportLength = static_cast<std::uint16_t>(report_length);
  return d;
}

}  // namespace

// Report size and logical range are global items, so they hold for the reports Main adds later.
// The collection opened here stays open until Bytes closes it.
ReportDescriptor::ReportDescriptor() {
  items_ = {
      0x06, 0x00, 0xFF,  // usage page: vendor defined
      0x09, 0x01,        // usage 1
      0xA1, 0x01,        // collection: application
      0x15, 0x00,        // logical minimum 0
      0x26, 0xFF, 0x00,  // logical maximum 255
      0x75, 0x08,        // report size: 8 bits
  };
}

// Usage is a local item, used up by the main item after it, so it is repeated here. The count is
// in bytes and leaves out the id: id 5 with count 63 gives 85 05 95 3F 09 01, the tag, 02, a
// 64-byte report on the wire. Id 0 means unnumbered reports and adds no id item.
ReportDescriptor& ReportDescriptor::Main(std::uint8_t id, std::uint8_t count, std::uint8_t tag) {
  if (id != 0) items_.insert(items_.end(), {0x85, id});               // report id
  items_.insert(items_.end(), {0x95, count, 0x09, 0x01, tag, 0x02});  // count, usage, data var abs
  return *this;
}

ReportDescriptor& ReportDescriptor::Input(std::uint8_t id, std::uint8_t count) {
  return Main(id, count, 0x81);
}
ReportDescriptor& ReportDescriptor::Output(std::uint8_t id, std::uint8_t count) {
  return Main(id, count, 0x91);
}
ReportDescriptor& ReportDescriptor::Feature(std::uint8_t id, std::uint8_t count) {
  return Main(id, count, 0xB1);
}

// Closes the collection in a copy, so the builder can still be extended and a second call does not
// add a second end.
std::vector<std::uint8_t> ReportDescriptor::Bytes() const {
  std::vector<std::uint8_t> bytes = items_;
  bytes.push_back(0xC0);  // end collection
  return bytes;
}

// Pads with zeros or cuts to length: length 4 with {1, 2} gives 01 02 00 00, length 1 gives 01.
std::vector<std::uint8_t> Report(std::size_t length, std::initializer_list<std::uint8_t> head) {
  std::vector<std::uint8_t> report(length, 0);
  std::copy(head.begin(), head.begin() + std::min(head.size(), length), report.begin());
  return report;
}

HidBoard::HidBoard(CameraBus& bus, HidIdentity identity,
                   std::vector<std::uint8_t> report_descriptor)
    : bus_(bus), identity_(std::move(identity)), report_descriptor_(std::move(report_descriptor)) {}

// Serve uses this object's members, so the thread must be joined before they are destroyed.
HidBoard::~HidBoard() { worker_.Stop(); }

// Full speed only, as the chips are: one HID interface (subclass 0, protocol 0: no boot device)
// with its interrupt endpoints, polled every frame.
std::vector<std::uint8_t> HidBoard::Descriptors() const {
  const usb_interface_descriptor interface = Descriptors::Interface(0, 2, USB_CLASS_HID);
  const HidDescriptor hid = MakeHidDescriptor(report_descriptor_.size());
  const usb_endpoint_descriptor in =
      Descriptors::Endpoint(kInEndpoint, USB_ENDPOINT_XFER_INT, kPacketSize, 1);
  const usb_endpoint_descriptor out =
      Descriptors::Endpoint(kOutEndpoint, USB_ENDPOINT_XFER_INT, kPacketSize, 1);
  // The endpoint size is given explicitly because usb_endpoint_descriptor has two audio-only bytes
  // after the 7 sent here. The total is 9 + 9 + 9 + 7 + 7 = 41 bytes.
  const std::vector<std::uint8_t> config = ConfigBuilder(1)
                                               .Add(interface)
                                               .Add(&hid, sizeof hid)
                                               .Add(&in, USB_DT_ENDPOINT_SIZE)
                                               .Add(&out, USB_DT_ENDPOINT_SIZE)
                                               .Bytes();
  return GadgetfsBlob(
      config, std::nullopt,
      Descriptors::Device(identity_.vendor, identity_.product, identity_.release, 1, 2, 3));
}

// The order must match the string indexes 1, 2, 3 given to Descriptors::Device.
std::vector<std::string> HidBoard::Strings() const {
  return {identity_.manufacturer, identity_.product_name, identity_.serial};
}

void HidBoard::Bound() {
  std::lock_guard<std::mutex> lock(mutex_);
  Reset();
}

void HidBoard::Setup(Ep0& ep0, const usb_ctrlrequest& request) {
  const bool in = (request.bRequestType & USB_DIR_IN) != 0;
  const std::uint8_t type = request.bRequestType & USB_TYPE_MASK;
  const std::size_t length = request.wLength;
  if (type == USB_TYPE_STANDARD && request.bRequest == USB_REQ_GET_DESCRIPTOR && in) {
    if ((request.wValue >> 8) == kReportDescriptorType) {
      ep0.Reply(report_descriptor_.data(), std::min(length, report_descriptor_.size()));
      return;
    }
    if ((request.wValue >> 8) == kHidDescriptorType) {
      const HidDescriptor hid = MakeHidDescriptor(report_descriptor_.size());
      ep0.Reply(&hid, std::min(length, sizeof hid));
      return;
    }
  }
  // The idle rate is accepted but not used: input reports go out only as replies to output
  // reports.
  if (type == USB_TYPE_CLASS && request.bRequest == kSetIdle && !in) {
    ep0.Acknowledge();
    return;
  }
  if (type == USB_TYPE_CLASS && request.bRequest == kGetReport && in &&
      (request.wValue >> 8) == kFeatureReport) {
    std::optional<std::vector<std::uint8_t>> reply;
    {
      // The lock ends before the reply, so ep0 I/O never holds up the worker.
      std::lock_guard<std::mutex> lock(mutex_);
      // The low byte of wValue is the report id: 0x0305 asks for feature report 5. An empty result
      // stalls the request.
      reply = GetFeature(static_cast<std::uint8_t>(request.wValue), length);
    }
    if (!reply) {
      ep0.Stall(true);
      return;
    }
    ep0.Reply(reply->data(), std::min(length, reply->size()));
    return;
  }
  if (type == USB_TYPE_CLASS && request.bRequest == kSetReport && !in &&
      (request.wValue >> 8) == kFeatureReport) {
    std::vector<std::uint8_t> data(length);
    if (length > 0) {
      const ssize_t got = ep0.ReadData(data.data(), data.size());
      if (got < 0) {
        std::fprintf(stderr, "board_gadget: reading a feature report: %s\n", std::strerror(errno));
        return;
      }
      // The host may send less than wLength; SetFeature sees just the bytes that came.
      data.resize(static_cast<std::size_t>(got));
    } else {
      ep0.Acknowledge();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    SetFeature(data);
    return;
  }
  ep0.Stall(in);
}

// The host chose the configuration: the endpoints go live and the worker starts reading.
bool HidBoard::Configured(const std::string& gadget_dir) {
  // The host may configure the board again while a worker is running, and Open closes the files
  // that worker is using.
  worker_.Stop();
  const usb_endpoint_descriptor in =
      Descriptors::Endpoint(kInEndpoint, USB_ENDPOINT_XFER_INT, kPacketSize, 1);
  const usb_endpoint_descriptor out =
      Descriptors::Endpoint(kOutEndpoint, USB_ENDPOINT_XFER_INT, kPacketSize, 1);
  if (!in_.Open(gadget_dir, kInFiles, in) || !out_.Open(gadget_dir, kOutFiles, out)) {
    // The IN file may already be open when the OUT one fails; closing an unopened endpoint does
    // nothing.
    in_.Close();
    out_.Close();
    return false;
  }
  worker_.Start([this](const std::atomic<bool>& stop) { Serve(stop); });
  return true;
}

void HidBoard::Unbinding() {
  worker_.Stop();
  in_.Close();
  out_.Close();
}

void HidBoard::Serve(const std::atomic<bool>& stop) {
  std::vector<std::uint8_t> report(kPacketSize);
  while (!stop) {
    // The last pass shrank the buffer to its report; without this, a 5-byte report would limit the
    // next read to 5 bytes.
    report.resize(kPacketSize);
    const ssize_t got = out_.Read(report.data(), report.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      // The device went away (ESHUTDOWN, ENODEV): nothing more to serve until it is bound again.
      std::fprintf(stderr, "board_gadget: reading %s: %s\n", out_.name().c_str(),
                   std::strerror(errno));
      return;
    }
    report.resize(static_cast<std::size_t>(got));
    if (report.empty()) continue;
    Reports replies;
    {
      // Held for Output alone: a write below can block until the host polls, and ep0 requests need
      // the same mutex meanwhile.
      std::lock_guard<std::mutex> lock(mutex_);
      replies = Output(report);
    }
    for (const std::vector<std::uint8_t>& reply : replies) {
      // An interrupted write is tried again with the whole reply unless stop is set; then the
      // remaining replies are dropped and the outer loop ends too.
      while (!stop && in_.Write(reply.data(), reply.size()) < 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "board_gadget: writing %s: %s\n", in_.name().c_str(),
                     std::strerror(errno));
        return;
      }
    }
  }
}

}  // namespace brelin::gadget
