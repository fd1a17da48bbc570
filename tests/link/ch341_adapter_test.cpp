// Tests of the CH341A backend on a fake of the libusb and file calls with a small model of the
// chip: the stream bytes it sends, the messages its bus carried, its status codes, the board it
// picks, the lock, and the USB failures a real board rarely shows (short transfers, stalls,
// timeouts, a board pulled out).
#include "link/ch341_adapter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/camera_link.h"
#include "link/ch341_stream.h"
#include "link/first_board.h"
#include "link/i2c_bus_discovery.h"
#include "link/register_map.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

namespace brelin {
namespace {

namespace fs = std::filesystem;
using testing::RecordingSink;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Status bytes of the model: only bit 7 is the acknowledge, the other bits are left set to show
// that the backend looks at nothing else.
constexpr std::uint8_t kAck = 0x01;
constexpr std::uint8_t kNack = 0x81;

// One I2C message the model's bus carried: the address byte (read bit included) and the bytes.
struct WireMessage {
  std::uint8_t address;
  Bytes bytes;
  // Lets EXPECT_EQ compare whole vectors of messages, so a test checks the address, the bytes and
  // the number of messages at once.
  bool operator==(const WireMessage&) const = default;
};
// GoogleTest finds this by name lookup when a comparison fails. The casts to int keep a byte from
// printing as a character, so numbers come out in decimal: address 0x70 shows as 112.
void PrintTo(const WireMessage& m, std::ostream* os) {
  *os << "{address " << int(m.address) << ":";
  for (std::uint8_t byte : m.bytes) *os << " " << int(byte);
  *os << "}";
}

// What the next bulk transfer does instead of its normal work.
struct BulkFault {
  int result = 0;         // libusb's error code; 0: the transfer succeeds
  int moved = -1;         // bytes it says it moved; -1: all of them
  bool delivered = true;  // whether an OUT transfer still reached the chip
};

// The usbfs node, the libusb calls and the chip: the stream is parsed as the chip's documentation
// describes it, a camera at `present` acknowledges, every byte read is `answer`.
class FakeBoard : public UsbSystem, public I2cSystem {
 public:
  std::set<std::string> nodes;  // usbfs nodes that exist
  // Positive errno values by path; Open negates them. They apply just to paths that are also in
  // `nodes`, so a node can pass Stat and still fail to open.
  std::map<std::string, int> open_errors;
  std::set<std::uint8_t> present;  // 8-bit write addresses that acknowledge
  bool nack_data = false;          // the camera acknowledges its address but no data byte
  std::uint8_t answer = 0x5A;
  // What Ids reports for the opened device. These are separate from the IDs in the sysfs tree, so
  // a test can make the two disagree.
  std::uint16_t vendor = ch341::kVendor;
  std::uint16_t product = ch341::kProductI2c;
  int wrap_error = 0;
  int claim_error = 0;
  // One entry is used up by each bulk transfer, OUT or IN, in the order they happen. When the
  // queue is empty, transfers work normally.
  std::deque<BulkFault> faults;
  // Results for the coming lock attempts, 0 or a negative errno. Once they run out, a lock attempt
  // succeeds; unlocking takes nothing from here.
  std::deque<int> lock_results;

  // Log of the file and USB calls in the order made, which some tests compare word for word. Ids,
  // Fstat, Sleep and Hint leave no entry, so an exact list must not expect them.
  std::vector<std::string> calls;
  std::vector<Bytes> outs;  // every bulk OUT as sent
  std::vector<WireMessage> wire;
  // The two low bits of each clock-setting command the chip parsed.
  std::vector<std::uint8_t> rates;
  std::vector<std::string> hints;
  // Descriptors handed out and not closed yet; a test that finds it empty at the end has shown
  // that no path leaked one.
  std::set<int> open_fds;
  int slept_ms = 0;

  // Counts the logged calls that begin with `prefix`. The search is pinned to position 0, so
  // "lock" does not count "unlock 10", while "open" counts the opening of every path.
  int Count(const std::string& prefix) const {
    int count = 0;
    for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  // I2cSystem
  int Open(const char* path, int /*flags*/) override {
    calls.push_back(std::string("open ") + path);
    // A missing node wins over an entry in `open_errors`.
    if (nodes.count(path) == 0) return -ENOENT;
    if (auto error = open_errors.find(path); error != open_errors.end()) return -error->second;
    // Numbers go up from 10 and are not reused, so the log tells apart several openings of one
    // path: 10 for the first, 11 for the second.
    const int fd = next_fd_++;
    open_fds.insert(fd);
    return fd;
  }
  int Close(int fd) override {
    calls.push_back("close " + std::to_string(fd));
    // Closing a descriptor twice, or one that was not handed out here, gives -EBADF.
    return open_fds.erase(fd) == 1 ? 0 : -EBADF;
  }
  // Fails for every request: the fake models the USB side and no i2c-dev bus.
  int Ioctl(int, unsigned long, void*) override {
    calls.push_back("ioctl");
    return -ENOTTY;
  }
  // Answers just whether the node exists; the details are all zero, so nothing can be learned from
  // them.
  int Stat(const char* path, struct stat* info) override {
    calls.push_back(std::string("stat ") + path);
    *info = {};
    return nodes.count(path) != 0 ? 0 : -ENOENT;
  }
  int Fstat(int, struct stat*) override { return -EBADF; }
  int Flock(int fd, int operation) override {
    if (operation == LOCK_UN) {
      calls.push_back("unlock " + std::to_string(fd));
      return 0;
    }
    calls.push_back("lock " + std::to_string(fd));
    if (!lock_results.empty()) {
      const int result = lock_results.front();
      lock_results.pop_front();
      return result;
    }
    return 0;
  }
  // Adds up the time without waiting, which keeps the tests of long waits fast.
  void Sleep(int milliseconds) override { slept_ms += milliseconds; }
  void Hint(const std::string& line) override { hints.push_back(line); }

  // UsbSystem
  int Wrap(int fd, UsbHandle* handle) override {
    calls.push_back("wrap " + std::to_string(fd));
    // On failure the handle is left unwritten, so the caller has to go by the result.
    if (wrap_error != 0) return wrap_error;
    *handle = 0x1000 + static_cast<UsbHandle>(fd);
    return 0;
  }
  int Ids(UsbHandle, std::uint16_t* v, std::uint16_t* p) override {
    *v = vendor;
    *p = product;
    return 0;
  }
  int Claim(UsbHandle, int interface_number) override {
    calls.push_back("claim " + std::to_string(interface_number));
    return claim_error;
  }
  int Release(UsbHandle, int interface_number) override {
    calls.push_back("release " + std::to_string(interface_number));
    return 0;
  }
  void CloseHandle(UsbHandle) override { calls.push_back("close handle"); }
  int ClearHalt(UsbHandle, std::uint8_t endpoint) override {
    // The endpoint is logged in decimal: the IN endpoint 0x82 becomes "clear halt 130", the form
    // the rows of the fault test use.
    calls.push_back("clear halt " + std::to_string(endpoint));
    return 0;
  }

  // An OUT transfer feeds the stream to the model, which queues its answers in `pending_`; a later
  // IN transfer collects them. At most one fault is applied per call, and a default BulkFault
  // means a normal transfer.
  int Bulk(UsbHandle, std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred,
           unsigned timeout_ms) override {
    calls.push_back(endpoint == ch341::kBulkOut ? "bulk out" : "bulk in");
    last_timeout_ms = timeout_ms;
    BulkFault fault;
    if (!faults.empty()) {
      fault = faults.front();
      faults.pop_front();
    }
    if (endpoint == ch341::kBulkOut) {
      // Recorded before the fault is looked at, so `outs` holds what was attempted, even if the
      // chip got nothing. `wire` shows what reached the bus.
      outs.emplace_back(data, data + length);
      if (fault.delivered) Run(Bytes(data, data + length));
      *transferred = fault.moved >= 0 ? fault.moved : length;
      return fault.result;
    }
    // Answers leave the queue and land in the buffer even when the fault then reports fewer. With
    // three status bytes queued and `moved` 1, all three are copied but *transferred says 1, so
    // the caller must trust the count and not the buffer. An empty queue gives a successful
    // transfer of 0 bytes.
    int count = 0;
    while (count < length && !pending_.empty()) {
      data[count++] = pending_.front();
      pending_.pop_front();
    }
    *transferred = fault.moved >= 0 ? std::min(fault.moved, count) : count;
    return fault.result;
  }

  // The timeout of the latest bulk transfer, whichever its direction.
  unsigned last_timeout_ms = 0;

 private:
  // The chip's interpreter: 32-byte segments, each begun by the stream code.
  void Run(const Bytes& out) {
    // State carries over from one segment to the next: a message begun in the first 32 bytes may
    // be stopped in a later segment.
    for (std::size_t segment = 0; segment < out.size(); segment += ch341::kPacketSize) {
      const std::size_t end = std::min(out.size(), segment + ch341::kPacketSize);
      // A segment without the stream code ends the parsing of the whole transfer, so the messages
      // after it do not appear in `wire`.
      if (out[segment] != ch341::kStream) return;
      for (std::size_t i = segment + 1; i < end;) {
        const std::uint8_t code = out[i++];
        // Ends this segment only; the next one is still parsed.
        if (code == ch341::kEnd) break;
        if ((code & 0xFC) == ch341::kSet) {
          rates.push_back(code & 0x03);
        } else if (code == ch341::kStart) {
          // The next byte sent is the address. `addressed_` keeps its old value until that byte
          // arrives and Put decides it anew.
          message_ = WireMessage{};
          first_ = true;
        } else if (code == ch341::kStop) {
          // A message counts as carried only at its stop, so a stream that forgets the stop leaves
          // no trace in `wire`.
          wire.push_back(message_);
        } else if ((code & 0xC0) == ch341::kOut) {
          // The low six bits hold the count. A count of 0 is the acknowledge form: one byte
          // follows and one status byte is queued for it. With a larger count that many bytes
          // follow and nothing is reported back, so a missing acknowledge would go unseen.
          const int n = code & 0x3F;
          if (n == 0) {
            const std::uint8_t byte = out[i++];
            // Put has to run before the status is worked out, since for the address byte it is Put
            // that sets `addressed_`.
            Put(byte);
            // The address byte is acknowledged whenever the camera is present, even with
            // `nack_data` set. For the bytes 0x70, 0x30, 0x1c with `nack_data`, the queued
            // statuses are 0x01, 0x81, 0x81.
            const bool acked = addressed_ && !(nack_data && !first_);
            pending_.push_back(acked || (first_ && addressed_) ? kAck : kNack);
            // Cleared after the status is queued, because the line above still needs to know
            // whether this was the address.
            first_ = false;
          } else {
            for (int k = 0; k < n; ++k) Put(out[i++]);
          }
        } else if ((code & 0xC0) == ch341::kIn) {
          // A count of 0 still reads one byte, which is the form a one-byte receive uses.
          const int n = (code & 0x3F) == 0 ? 1 : (code & 0x3F);
          for (int k = 0; k < n; ++k) {
            // With nobody driving the bus its lines stay high, so each byte read is 0xFF.
            const std::uint8_t byte = addressed_ ? answer : 0xFF;
            message_.bytes.push_back(byte);
            pending_.push_back(byte);
          }
        }
      }
    }
  }
  // Takes the first byte after a start as the address and the rest as data. Masking the read bit
  // lets one entry in `present` serve both directions: 0x71 & 0xFE is 0x70.
  void Put(std::uint8_t byte) {
    if (first_) {
      message_.address = byte;
      addressed_ = present.count(byte & 0xFE) != 0;
    } else {
      message_.bytes.push_back(byte);
    }
  }

  int next_fd_ = 10;
  // What the chip has ready for the next bulk IN, status bytes and read data mixed in the order of
  // the commands. A one-byte read from 0x71 queues 0x01 and then 0x5A.
  std::deque<std::uint8_t> pending_;
  WireMessage message_;
  // True from a start until the address byte has been handled in the acknowledge form.
  bool first_ = false;
  // Whether the camera answered the address of the current message; decides the acknowledges and
  // what a read returns.
  bool addressed_ = false;
};

// A sysfs tree of USB devices.
class UsbTree {
 public:
  explicit UsbTree(const TempDir& dir) : root_(dir.path() / "devices") {
    fs::create_directories(root_);
  }
  std::string root() const { return root_.string(); }

  // Writes the attributes the way sysfs shows them: IDs as four hex digits without a prefix, bus
  // and address in decimal. An empty `serial` leaves the file out, as for a device without one,
  // and an empty `driver` leaves the interface unbound.
  void Add(const std::string& port, std::uint16_t vendor, std::uint16_t product, int bus,
           int address, const std::string& serial = {}, const std::string& driver = {}) {
    const fs::path device = root_ / port;
    fs::create_directories(device);
    char text[8];
    std::snprintf(text, sizeof text, "%04x", vendor);
    Write(device / "idVendor", text);
    std::snprintf(text, sizeof text, "%04x", product);
    Write(device / "idProduct", text);
    Write(device / "busnum", std::to_string(bus));
    Write(device / "devnum", std::to_string(address));
    Write(device / "bConfigurationValue", "1");
    if (!serial.empty()) Write(device / "serial", serial);
    // In sysfs the interface is listed beside its device, named after the port, configuration and
    // interface, such as "1-1:1.0".
    const fs::path interface = root_ / (port + ":1.0");
    fs::create_directories(interface);
    if (!driver.empty()) {
      fs::create_directories(root_ / "drivers" / driver);
      // The name of the driver is the last part of the link's target, as in sysfs.
      fs::create_directory_symlink(root_ / "drivers" / driver, interface / "driver");
    }
  }
  // Takes away the interface as well as the device, as when a board is unplugged. The board's
  // usbfs node is kept separately in FakeBoard::nodes, so a test that unplugs a board may have to
  // change both.
  void Remove(const std::string& port) {
    fs::remove_all(root_ / port);
    fs::remove_all(root_ / (port + ":1.0"));
  }

 private:
  static void Write(const fs::path& file, const std::string& text) {
    // Sysfs attributes end in a newline, so the reader has to strip it.
    std::ofstream(file) << text << "\n";
  }
  fs::path root_;
};

// Starts each test with one working board at port 1-1 and a camera at 0x70. A test changes the
// tree, the node set or the faults to get its own case.
class Ch341AdapterTest : public ::testing::Test {
 protected:
  // `tree_` is built from `dir_`, so `dir_` must stay declared before it. Bus 1 and address 5 give
  // the node 001/005, each number padded to three digits; the tree and `nodes` have to agree on
  // it.
  Ch341AdapterTest() : tree_(dir_) {
    tree_.Add("1-1", ch341::kVendor, ch341::kProductI2c, 1, 5);
    board_.nodes.insert("/dev/bus/usb/001/005");
    board_.present.insert(0x70);
  }

  // The one fake stands in for both the USB and the file calls, so its log shows them in a single
  // order.
  std::unique_ptr<Adapter> Make(std::optional<std::string> which = std::nullopt) {
    return MakeCh341Adapter(std::move(which), board_, board_, tree_.root(), "/dev/bus/usb");
  }

  // One whole transaction as the camera link makes it.
  AdapterStatus Write(Adapter& adapter, Bytes bytes, std::uint32_t address = 0x70,
                      std::uint32_t speed = kAdapterSpeed) {
    // The handle is not checked here: when opening fails, the status is expected to come out of
    // Send, which is what the tests of failed opens compare.
    const AdapterHandle handle = adapter.IICInit(address, speed, kAdapterTimeout);
    const AdapterStatus status =
        adapter.Send(handle, bytes.data(), 0, static_cast<int>(bytes.size()));
    adapter.IICClose(handle);
    return status;
  }
  // The default address is 0x70 with the read bit set. `byte` is passed straight to Receive, so a
  // test can see whether a failed read touched it.
  AdapterStatus Read(Adapter& adapter, std::uint8_t& byte, std::uint32_t address = 0x71) {
    const AdapterHandle handle = adapter.IICInit(address, kAdapterSpeed, kAdapterTimeout);
    const AdapterStatus status = adapter.Receive(handle, &byte, 0, 1);
    adapter.IICClose(handle);
    return status;
  }

  TempDir dir_{"brelin-ch341"};
  UsbTree tree_;
  FakeBoard board_;
};

// Traced through the model: 0xAA opens the segment, 0x60 sets rate 0, 0x74 is the start, each 0x80
// sends the one byte after it and asks for its status, 0x75 is the stop and 0x00 the end. Three
// bytes sent, address included, make three status bytes to collect in the one bulk IN.
TEST_F(Ch341AdapterTest, WriteIsOneStreamWithEveryByteInTheAcknowledgeForm) {
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x30, 0x1c}), 0);
  ASSERT_EQ(board_.outs.size(), 1u);
  EXPECT_EQ(board_.outs[0],
            (Bytes{0xAA, 0x60, 0x74, 0x80, 0x70, 0x80, 0x30, 0x80, 0x1c, 0x75, 0x00}));
  EXPECT_EQ(board_.wire, (std::vector<WireMessage>{{0x70, {0x30, 0x1c}}}));
  // Opened, claimed, one command and its answer, released and closed: nothing stays open.
  EXPECT_EQ(board_.calls,
            (std::vector<std::string>{"stat /dev/bus/usb/001/005", "open /dev/bus/usb/001/005",
                                      "wrap 10", "claim 0", "bulk out", "bulk in", "release 0",
                                      "close handle", "close 10"}));
  EXPECT_TRUE(board_.open_fds.empty());
  EXPECT_EQ(board_.last_timeout_ms, kAdapterTimeout);
}

// The address goes out with its status requested, then 0xC0 reads one byte. The bulk IN therefore
// brings two bytes, the status first, and the result must be the second one.
TEST_F(Ch341AdapterTest, ReceiveReadsOneByteNotAcknowledged) {
  auto adapter = Make();
  std::uint8_t byte = 0;
  EXPECT_EQ(Read(*adapter, byte), 0);
  EXPECT_EQ(byte, 0x5A);
  ASSERT_EQ(board_.outs.size(), 1u);
  EXPECT_EQ(board_.outs[0], (Bytes{0xAA, 0x60, 0x74, 0x80, 0x71, 0xC0, 0x75, 0x00}));
  EXPECT_EQ(board_.wire, (std::vector<WireMessage>{{0x71, {0x5A}}}));
}

struct RateRow {
  const char* name;
  std::uint32_t speed;
  std::uint8_t rate;
};
class Ch341RateTest : public Ch341AdapterTest, public ::testing::WithParamInterface<RateRow> {};

// The steps lie at 100000, 400000 and 750000, and the rows check the values next to them: 99999
// still gives rate 0, 100000 gives 1, 399999 stays at 1. Rate 0 is the floor, so a speed of 0 gets
// it too.
TEST_P(Ch341RateTest, TheCallGetsTheFastestClockNotAboveItsSpeed) {
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x31}, 0x70, GetParam().speed), 0);
  EXPECT_EQ(board_.rates, (Bytes{GetParam().rate}));
}
INSTANTIATE_TEST_SUITE_P(
    Speeds, Ch341RateTest,
    ::testing::Values(RateRow{.name = "zero", .speed = 0, .rate = 0},
                      RateRow{.name = "panel_20k", .speed = 20000, .rate = 0},
                      RateRow{.name = "below_100k", .speed = 99999, .rate = 0},
                      RateRow{.name = "exactly_100k", .speed = 100000, .rate = 1},
                      RateRow{.name = "between", .speed = 399999, .rate = 1},
                      RateRow{.name = "exactly_400k", .speed = 400000, .rate = 2},
                      RateRow{.name = "exactly_750k", .speed = 750000, .rate = 3},
                      RateRow{.name = "above_750k", .speed = 3400000, .rate = 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the three messages of a register access: the two-byte write, the one-byte write and the
// read.
TEST_F(Ch341AdapterTest, NobodyAtTheAddressIsANackOnEveryStep) {
  board_.present.clear();
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x30, 0x1c}), kStatusNack);
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusNack);
  // A value that is neither the camera's 0x5A nor the 0xFF of an empty bus, so an overwritten byte
  // would show.
  std::uint8_t byte = 0x11;
  EXPECT_EQ(Read(*adapter, byte), kStatusNack);
  EXPECT_EQ(byte, 0x11);  // the bytes clocked in from nobody are no data
}

// The address is acknowledged here, so a backend that looked at the first status byte alone would
// report success.
TEST_F(Ch341AdapterTest, ADataByteNobodyAcknowledgesIsANack) {
  board_.nack_data = true;
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x30, 0x1c}), kStatusNack);
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusNack);
}

// Address and 20 data bytes take two stream bytes each, 42 in all, which cannot fit in one 32-byte
// segment.
TEST_F(Ch341AdapterTest, ALongMessageSpansSegmentsWithoutSplittingABytesCommand) {
  auto adapter = Make();
  Bytes bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x40 + i);
  EXPECT_EQ(Write(*adapter, bytes), 0);
  ASSERT_EQ(board_.outs.size(), 1u);
  const Bytes& out = board_.outs[0];
  // Without a second segment the loop below would prove nothing about spanning.
  ASSERT_GT(out.size(), ch341::kPacketSize);
  for (std::size_t segment = 0; segment < out.size(); segment += ch341::kPacketSize) {
    EXPECT_EQ(out[segment], ch341::kStream) << "segment at " << segment;
  }
  // Also shows that no command was cut in two: the model would take the next segment's stream code
  // for the data byte, and the message would differ.
  EXPECT_EQ(board_.wire, (std::vector<WireMessage>{{0x70, bytes}}));
  EXPECT_EQ(Write(*adapter, Bytes(ch341::kMaxMessage + 1, 0)), kStatusNoConnection);
  EXPECT_EQ(board_.outs.size(), 1u);  // refused before anything was sent
}

// The failures the USB stack reports, and what the panel is told.
struct FaultRow {
  const char* name;
  int transfer;  // 0: the bulk OUT fails, 1: the bulk IN
  BulkFault fault;
  bool node_gone;
  AdapterStatus status;
  const char* cleared;  // the endpoint whose halt is cleared, or null
};
class Ch341FaultTest : public Ch341AdapterTest, public ::testing::WithParamInterface<FaultRow> {};

// Each row makes one transfer of a two-byte write fail, then checks the status, the clearing of a
// halt, and that the same adapter can still read afterwards.
TEST_P(Ch341FaultTest, AFailedTransferIsNeverASuccessAndTheNextOneWorks) {
  const FaultRow& row = GetParam();
  // A default entry lets the bulk OUT pass normally, so the row's fault falls on the bulk IN after
  // it.
  if (row.transfer == 1) board_.faults.push_back({});
  board_.faults.push_back(row.fault);
  auto adapter = Make();
  const AdapterHandle handle = adapter->IICInit(0x70, kAdapterSpeed, kAdapterTimeout);
  // Removed after IICInit, so the board was opened while present and vanishes in the middle of the
  // transaction.
  if (row.node_gone) board_.nodes.clear();
  const Bytes bytes{0x30, 0x1c};
  EXPECT_EQ(adapter->Send(handle, bytes.data(), 0, 2), row.status);
  adapter->IICClose(handle);
  EXPECT_EQ(board_.Count("clear halt"), row.cleared ? 1 : 0);
  if (row.cleared) {
    EXPECT_EQ(board_.Count(std::string("clear halt ") + row.cleared), 1);
  }
  EXPECT_TRUE(board_.open_fds.empty());
  // With the node gone there is nothing left to read from. In the other rows the queue of faults
  // is used up, so the read meets a working board.
  if (row.node_gone) return;
  std::uint8_t byte = 0;
  EXPECT_EQ(Read(*adapter, byte), 0);
  EXPECT_EQ(byte, 0x5A);
}
// The rows separate the two signs of failure. "short_out" has result 0 but moved 5 of the 11
// bytes, so the count must be checked; "overflow_in" has an error with a full count, so the result
// must be checked as well. Clearing a halt is expected for stalls alone.
INSTANTIATE_TEST_SUITE_P(
    Usb, Ch341FaultTest,
    ::testing::Values(
        FaultRow{.name = "short_out",
                 .transfer = 0,
                 .fault = {.moved = 5, .delivered = false},
                 .status = kStatusNoConnection},
        FaultRow{.name = "short_in", .transfer = 1, .fault = {.moved = 1}, .status = 1},
        FaultRow{.name = "stall_out",
                 .transfer = 0,
                 .fault = {.result = kUsbErrorPipe, .moved = 0, .delivered = false},
                 .status = kStatusNoConnection,
                 .cleared = "2"},
        FaultRow{.name = "stall_in",
                 .transfer = 1,
                 .fault = {.result = kUsbErrorPipe, .moved = 0},
                 .status = kStatusNoConnection,
                 .cleared = "130"},
        FaultRow{.name = "timeout_out",
                 .transfer = 0,
                 .fault = {.result = kUsbErrorTimeout, .moved = 0, .delivered = false},
                 .status = kStatusTimeout},
        FaultRow{.name = "timeout_in",
                 .transfer = 1,
                 .fault = {.result = kUsbErrorTimeout, .moved = 0},
                 .status = kStatusTimeout},
        FaultRow{.name = "overflow_in",
                 .transfer = 1,
                 .fault = {.result = kUsbErrorOverflow},
                 .status = kStatusNoConnection},
        FaultRow{.name = "no_device",
                 .transfer = 0,
                 .fault = {.result = kUsbErrorNoDevice, .moved = 0, .delivered = false},
                 .node_gone = true,
                 .status = kStatusDeviceNotFound},
        // Before the hub has noticed, an unplugged board fails as a protocol error; its node is
        // already gone by then or the next call finds it gone.
        FaultRow{.name = "unplugged_io_error",
                 .transfer = 1,
                 .fault = {.result = kUsbErrorIo, .moved = 0},
                 .node_gone = true,
                 .status = kStatusDeviceNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

// One adapter lives through the whole test, so it has to look the board up again for each access.
// The replugged board keeps its port but gets address 6, as a new enumeration gives a new number,
// and a remembered node path would fail.
TEST_F(Ch341AdapterTest, UnpluggedThenPluggedInAgainWithANewNode) {
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x31}), 0);
  tree_.Remove("1-1");
  board_.nodes.clear();
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusDeviceNotFound);
  EXPECT_EQ(adapter->Describe(), kNoCh341Description);
  tree_.Add("1-1", ch341::kVendor, ch341::kProductI2c, 1, 6);
  board_.nodes.insert("/dev/bus/usb/001/006");
  std::uint8_t byte = 0;
  EXPECT_EQ(Read(*adapter, byte), 0);
  EXPECT_TRUE(board_.open_fds.empty());
  EXPECT_EQ(board_.Count("open /dev/bus/usb/001/006"), 1);
  EXPECT_EQ(adapter->Describe(), "CH341A at 1-1 (/dev/bus/usb/001/006)");
}

struct OpenRow {
  const char* name;
  // A positive errno for the open of the node; 0 lets it succeed.
  int open_error;
  int wrap_error;
  int claim_error;
  AdapterStatus status;
  const char* hint;  // a part of the one hint line, or null for none
};
class Ch341OpenTest : public Ch341AdapterTest, public ::testing::WithParamInterface<OpenRow> {};

// The failure comes at the open, the wrap or the claim, and whatever was opened before it must be
// closed again. The second write repeats the failure to show that the status stays the same while
// the hint does not come twice.
TEST_P(Ch341OpenTest, AFailedOpenSendsNothingAndSaysWhy) {
  const OpenRow& row = GetParam();
  if (row.open_error != 0) board_.open_errors["/dev/bus/usb/001/005"] = row.open_error;
  board_.wrap_error = row.wrap_error;
  board_.claim_error = row.claim_error;
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x30, 0x1c}), row.status);
  EXPECT_EQ(Write(*adapter, {0x31}), row.status);
  EXPECT_TRUE(board_.outs.empty());
  EXPECT_TRUE(board_.open_fds.empty());
  if (row.hint == nullptr) {
    EXPECT_TRUE(board_.hints.empty());
    return;
  }
  ASSERT_EQ(board_.hints.size(), 1u);  // once per run
  EXPECT_NE(board_.hints[0].find(row.hint), std::string::npos) << board_.hints[0];
  // The same reason can be asked for later through Advice.
  EXPECT_NE(adapter->Advice().find(row.hint), std::string::npos);
}
// Fields left out are zero or null: the last two rows have no hint, so the test expects none. In
// "node_gone" the node is still in `nodes`, so Stat finds it and the open fails, as when a board
// disappears between the two.
INSTANTIATE_TEST_SUITE_P(
    Open, Ch341OpenTest,
    ::testing::Values(
        OpenRow{.name = "no_access",
                .open_error = EACCES,
                .status = kStatusInitError,
                .hint = "cannot open /dev/bus/usb/001/005 (CH341A at 1-1): Permission denied; "
                        "add yourself to the i2c group"},
        OpenRow{.name = "node_gone",
                .open_error = ENOENT,
                .status = kStatusDeviceNotFound,
                .hint = "check that the board is plugged in"},
        OpenRow{.name = "wrap_refused", .wrap_error = kUsbErrorAccess, .status = kStatusInitError},
        OpenRow{.name = "claimed_by_another_program",
                .claim_error = kUsbErrorBusy,
                .status = kStatusBusBusy}),
    [](const auto& info) { return std::string(info.param.name); });

// Sysfs says the board is a CH341A, but the opened device reports another product. The IDs are
// thus compared after the open and before the claim, so a node reused by a different device gets
// no data.
TEST_F(Ch341AdapterTest, ANodeGivenToAnotherDeviceIsNotWrittenTo) {
  board_.product = 0x7523;
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusDeviceNotFound);
  EXPECT_EQ(board_.Count("claim"), 0);
  EXPECT_TRUE(board_.outs.empty());
  EXPECT_TRUE(board_.open_fds.empty());
}

// The driver link alone decides this: the node exists and would open, yet no open is attempted and
// the bus counts as busy.
TEST_F(Ch341AdapterTest, ABoardAKernelDriverHoldsIsLeftAlone) {
  tree_.Remove("1-1");
  tree_.Add("1-1", ch341::kVendor, ch341::kProductI2c, 1, 5, "", "ch341-core");
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusBusBusy);
  EXPECT_EQ(board_.Count("open"), 0);
  ASSERT_EQ(board_.hints.size(), 1u);
  EXPECT_NE(board_.hints[0].find("driven by the kernel's ch341-core driver"), std::string::npos);
}

TEST_F(Ch341AdapterTest, NoBoardIsAVanishedAdapterWithAHint) {
  tree_.Remove("1-1");
  auto adapter = Make();
  EXPECT_EQ(adapter->Describe(), kNoCh341Description);
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusDeviceNotFound);
  ASSERT_EQ(board_.hints.size(), 1u);
  EXPECT_NE(board_.hints[0].find("no CH341A (USB ID 1a86:5512) found: plug in the board"),
            std::string::npos);
}

// A driver is bound here too, but the product ID marks serial mode, so the status is "not found"
// and not "busy", and the hint names the jumper instead of the driver.
TEST_F(Ch341AdapterTest, ABoardInSerialModeIsToldToMoveItsJumper) {
  tree_.Remove("1-1");
  tree_.Add("3-2", ch341::kVendor, ch341::kProductSerial, 3, 4, "", "ch341");
  auto adapter = Make();
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusDeviceNotFound);
  ASSERT_EQ(board_.hints.size(), 1u);
  EXPECT_NE(board_.hints[0].find("the CH341A at 3-2 is in serial mode (USB ID 1a86:5523"),
            std::string::npos);
  EXPECT_NE(board_.hints[0].find("move its mode jumper to I2C"), std::string::npos);
}

struct PickRow {
  const char* name;
  // Empty: no board is named and the first one is taken. Otherwise a port or a serial number.
  std::optional<std::string> which;
  const char* description;
};
class Ch341PickTest : public Ch341AdapterTest, public ::testing::WithParamInterface<PickRow> {};

// Three devices are present: CH341A boards at 1-1 and 2-1.2, and a different chip at 2-1.4 that
// must not match even when its port is named. Both nodes lead to the same model chip, so Describe
// shows which board was picked and the write shows that it can be used.
TEST_P(Ch341PickTest, TheBoardNamedIsTheOneWrittenTo) {
  tree_.Add("2-1.4", 0x10c4, 0xea90, 2, 3);
  tree_.Add("2-1.2", ch341::kVendor, ch341::kProductI2c, 2, 7, "A1B2");
  board_.nodes.insert("/dev/bus/usb/002/007");
  auto adapter = Make(GetParam().which);
  EXPECT_EQ(adapter->Describe(), GetParam().description);
  // Going through std::string compares the text and not the pointers.
  if (std::string(GetParam().description) == kNoCh341Description) {
    EXPECT_EQ(Write(*adapter, {0x31}), kStatusDeviceNotFound);
    ASSERT_EQ(board_.hints.size(), 1u);
    // The hint lists the boards that could have been named; the other chip at 2-1.4 is not among
    // them.
    EXPECT_NE(board_.hints[0].find("(CH341A found at 1-1, 2-1.2)"), std::string::npos);
    return;
  }
  EXPECT_EQ(Write(*adapter, {0x31}), 0);
}
INSTANTIATE_TEST_SUITE_P(
    Names, Ch341PickTest,
    ::testing::Values(
        PickRow{.name = "first", .description = "CH341A at 1-1 (/dev/bus/usb/001/005)"},
        PickRow{.name = "by_port",
                .which = "2-1.2",
                .description = "CH341A at 2-1.2, serial A1B2 (/dev/bus/usb/002/007)"},
        PickRow{.name = "by_serial",
                .which = "A1B2",
                .description = "CH341A at 2-1.2, serial A1B2 (/dev/bus/usb/002/007)"},
        PickRow{.name = "other_chip_port", .which = "2-1.4", .description = kNoCh341Description},
        PickRow{.name = "nothing_there", .which = "9-9", .description = kNoCh341Description}),
    [](const auto& info) { return std::string(info.param.name); });

// A register read is two transactions, the request to 0x70 and the receive from 0x71, and another
// program must not get in between. The lock sits on its own descriptor, 10. A flock lock belongs
// to the open that took it, so closing the transactions' own descriptors does not drop it.
TEST_F(Ch341AdapterTest, ARegisterAccessHoldsTheLockFromRequestToReceive) {
  auto adapter = Make();
  RecordingSink sink;
  CameraLink link(
      *adapter, [](int) {}, sink);
  std::uint8_t value = 0;
  ASSERT_EQ(link.ReadCameraRegister(kTargetByte, 0x1c, value), 0);
  EXPECT_EQ(value, 0x5A);
  EXPECT_EQ(board_.wire, (std::vector<WireMessage>{{0x70, {0x30, 0x1c}}, {0x71, {0x5A}}}));
  // The lock's file is opened first and let go last; each transaction opens its own.
  std::vector<std::string> calls;
  // Lookups of the node are left out, so the positions checked below do not depend on how often it
  // is looked up.
  for (const std::string& call : board_.calls) {
    if (call.rfind("stat ", 0) != 0) calls.push_back(call);
  }
  // Stops the test before the indexing below could run past a short list.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "open /dev/bus/usb/001/005");
  EXPECT_EQ(calls[1], "lock 10");
  EXPECT_EQ(calls[calls.size() - 2], "unlock 10");
  EXPECT_EQ(calls.back(), "close 10");
  EXPECT_EQ(board_.Count("claim 0"), 2);
  EXPECT_EQ(board_.Count("release 0"), 2);
  EXPECT_TRUE(board_.open_fds.empty());
}

TEST_F(Ch341AdapterTest, ABoardHeldByAnotherProgramPastTheWaitIsBusy) {
  // There must be more refusals than attempts within the wait: once the queue is empty the fake
  // grants the lock, and the expected busy status would not come.
  for (int i = 0; i < 200; ++i) board_.lock_results.push_back(-EWOULDBLOCK);
  auto adapter = Make();
  EXPECT_EQ(adapter->LockBus(), kStatusBusBusy);
  EXPECT_GE(board_.slept_ms, kBusLockWaitMs);
  // Giving up on the lock must also close the descriptor opened for it.
  EXPECT_TRUE(board_.open_fds.empty());
}

// With no board named: an i2c-dev bus on USB first, then a CH341A.
class FirstBoardTest : public Ch341AdapterTest {
 protected:
  // The i2c-dev directory is created empty, so a test starts with the CH341A as its one board
  // until it calls AddUsbBus.
  FirstBoardTest() {
    roots_ = BoardRoots{.i2c_sysfs = (dir_.path() / "i2c-dev").string(),
                        .i2c_dev = "/dev",
                        .usb_sysfs = tree_.root(),
                        .usb_dev = "/dev/bus/usb"};
    fs::create_directories(roots_.i2c_sysfs);
  }
  // An i2c-dev bus whose adapter sits on USB, as a board with a kernel driver makes one.
  void AddUsbBus(int number) {
    // The place of the adapter in the tree matters: the bus's "device" link leads below "usb1", as
    // sysfs shows an adapter whose parent is a USB interface.
    const fs::path adapter = dir_.path() / "sys/devices/usb1/1-2/1-2:1.0" / BusName(number);
    fs::create_directories(adapter);
    const fs::path bus = fs::path(roots_.i2c_sysfs) / BusName(number);
    fs::create_directories(bus);
    fs::create_directory_symlink(adapter, bus / "device");
    std::ofstream(bus / "name") << "i2c-tiny-usb at bus 001 device 003\n";
  }
  std::unique_ptr<Adapter> MakeFirst() { return MakeFirstBoardAdapter(board_, board_, roots_); }

  BoardRoots roots_;
};

// The CH341A at 1-1 is present as well, so this checks the order of preference.
TEST_F(FirstBoardTest, AnI2cDevBusOnUsbComesBeforeACh341) {
  AddUsbBus(3);
  auto adapter = MakeFirst();
  EXPECT_EQ(adapter->Describe(), "/dev/i2c-3 (i2c-tiny-usb at bus 001 device 003)");
  // The status is not checked, since /dev/i2c-3 is not among the fake's nodes. What counts is
  // which node was tried.
  Write(*adapter, {0x31});
  EXPECT_TRUE(board_.outs.empty());
  EXPECT_EQ(board_.Count("stat /dev/i2c-3"), 1);
  EXPECT_EQ(board_.Count("open /dev/bus/usb"), 0);
}

TEST_F(FirstBoardTest, ACh341WhenNoI2cDevBusIsOnUsb) {
  auto adapter = MakeFirst();
  EXPECT_EQ(adapter->Describe(), "CH341A at 1-1 (/dev/bus/usb/001/005)");
  EXPECT_EQ(Write(*adapter, {0x31}), 0);
  EXPECT_EQ(board_.wire, (std::vector<WireMessage>{{0x70, {0x31}}}));
}

// The adapter is made with no board at all and must choose one at a later access, without being
// made again.
TEST_F(FirstBoardTest, ACh341PluggedInLaterIsFoundByTheNextAccess) {
  tree_.Remove("1-1");
  auto adapter = MakeFirst();
  EXPECT_EQ(adapter->Describe(), kNoAdapterDescription);
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusDeviceNotFound);
  // The node was left in `nodes` the whole time, so it is the entry in the sysfs tree that makes
  // the board appear.
  tree_.Add("1-1", ch341::kVendor, ch341::kProductI2c, 1, 5);
  RecordingSink sink;
  CameraLink link(
      *adapter, [](int) {}, sink);
  // A register write is two messages to 0x70, first the register's address and then the value.
  EXPECT_EQ(link.WriteCameraRegister(kTargetByte, 0x1c, 0x42), 0);
  EXPECT_EQ(board_.wire, (std::vector<WireMessage>{{0x70, {0x30, 0x1c}}, {0x70, {0x42}}}));
  // The lock went to the board the access went to.
  EXPECT_EQ(board_.Count("lock"), 1);
  EXPECT_EQ(adapter->Describe(), "CH341A at 1-1 (/dev/bus/usb/001/005)");
}

// With neither kind of board usable, the advice must still tell of the board in serial mode and
// not just say that none was found.
TEST_F(FirstBoardTest, ACh341InSerialModeIsToldToMoveItsJumper) {
  tree_.Remove("1-1");
  tree_.Add("1-3", ch341::kVendor, ch341::kProductSerial, 1, 9, "", "ch341");
  auto adapter = MakeFirst();
  EXPECT_EQ(Write(*adapter, {0x31}), kStatusDeviceNotFound);
  EXPECT_NE(adapter->Advice().find("the CH341A at 1-3 is in serial mode"), std::string::npos);
  ASSERT_FALSE(board_.hints.empty());
  EXPECT_NE(board_.hints[0].find("move its mode jumper to I2C"), std::string::npos);
}

}  // namespace
}  // namespace brelin
