// Tests of the i2c-dev backend: the bus messages it sends, its status codes, the buses it picks
// and the nodes it refuses to touch.
#include "link/i2c_dev_adapter.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/camera_link.h"
#include "link/i2c_bus_discovery.h"
#include "link/register_map.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

namespace brelin {
namespace {

namespace fs = std::filesystem;
using testing::RecordingSink;
using testing::TempDir;

// I2C_FUNC_I2C is the bit that stands for plain messages. Nodes with it are served through
// I2C_RDWR, and nodes without it, such as SmbusNode below, through I2C_SMBUS.
constexpr unsigned long kFullI2c = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;

// What a path looks like to the fake kernel.
struct FakeNode {
  // The defaults describe a bus that works: a character device with major number 89, the one Linux
  // gives to i2c-dev. FakeNode{} is therefore a usable bus, and a test sets just the field it
  // wants to go wrong.
  mode_t type = S_IFCHR;
  unsigned major = 89;
  unsigned minor = 3;
  // The errors here are positive errno values, with 0 for success. FakeI2cSystem negates them on
  // return, as its callers expect a negative errno.
  int stat_error = 0;
  int open_error = 0;
  int fstat_error = 0;
  int functions_error = 0;
  unsigned long functions = kFullI2c;
};

// One I2C_SMBUS ioctl as the kernel got it, with the address the file was bound to.
struct SmbusCall {
  // The 7-bit address from the last I2C_SLAVE on the same file, or ~0u when none came before the
  // call.
  unsigned slave;
  unsigned read_write;
  unsigned command;
  unsigned size;
  unsigned data;  // the data byte of a write-byte-data
  // Tells whether the caller passed a data block at all. A send byte passes none, since its byte
  // travels in command.
  bool has_data;
  bool operator==(const SmbusCall&) const = default;
};
// GoogleTest finds this function by the argument's type and prints the fields with it when a
// comparison fails.
void PrintTo(const SmbusCall& c, std::ostream* os) {
  *os << "{slave " << c.slave << ", rw " << c.read_write << ", command " << c.command << ", size "
      << c.size << ", data " << c.data << (c.has_data ? "" : ", no data block") << "}";
}

// The fd is kept with each message so that a test can tell which opened file carried it.
struct BusMessage {
  int fd;
  unsigned addr;
  unsigned flags;
  std::vector<std::uint8_t> bytes;  // written bytes, or as many zeros as were read
};

// Stands in for the kernel: nodes by path, a log of calls, the I2C messages that reached the bus.
class FakeI2cSystem : public I2cSystem {
 public:
  // Open stores a pointer to the entry it finds, so an entry must not be erased while files on it
  // are in use. Adding others is harmless, as a std::map does not move its entries.
  std::map<std::string, FakeNode> nodes;
  // A positive errno that every transfer gets once transfer_errors is empty; 0 lets them succeed.
  int transfer_error = 0;
  // Errors of the next transfers in turn (0: that one succeeds); transfer_error once it runs out.
  std::deque<int> transfer_errors;
  // The answer to I2C_SLAVE as a positive errno. EBUSY is what the kernel gives when one of its
  // own drivers holds the address.
  int slave_error = 0;
  std::vector<SmbusCall> smbus;
  std::uint8_t answer = 0x5A;  // the byte every read message receives

  // One line per call, in order. Some tests also let their pause function and their RecordingSink
  // write here, which puts bus calls, pauses and messages into a single sequence that can be
  // compared.
  std::vector<std::string> calls;
  std::vector<std::vector<BusMessage>> transfers;  // one entry per I2C_RDWR, its messages
  // Files opened and not yet closed. A test that finds this empty at the end knows that no path
  // leaked a file.
  std::set<int> open_fds;
  std::vector<std::string> hints;
  // What each exclusive flock answers in turn (0 once it runs out); the fds that hold the lock.
  std::deque<int> lock_results;
  // Close does not touch this set; only LOCK_UN takes an fd out. An empty set therefore proves an
  // explicit unlock, not just a closed file.
  std::set<int> locked_fds;
  int slept_ms = 0;

  // Matches at the start of a line only, so "lock" does not count the "unlock" lines. A prefix can
  // also be longer, such as "open /dev/i2c-5", to count the calls on one node.
  int Count(const std::string& prefix) const {
    int count = 0;
    for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  // The call is logged before its outcome is known, so failed attempts count as well. A path
  // missing from nodes does not exist for the fake kernel.
  int Open(const char* path, int /*flags*/) override {
    calls.push_back(std::string("open ") + path);
    auto node = nodes.find(path);
    if (node == nodes.end()) return -ENOENT;
    if (node->second.open_error != 0) return -node->second.open_error;
    // Numbers are not reused after a close, so each opening can be told apart in the log: the
    // first file is 10, the next 11, then 12.
    int fd = next_fd_++;
    open_fds.insert(fd);
    fd_nodes_[fd] = &node->second;
    return fd;
  }

  // Closing a file a second time, or one that was never opened, gives -EBADF as in the kernel.
  int Close(int fd) override {
    calls.push_back("close " + std::to_string(fd));
    return open_fds.erase(fd) == 1 ? 0 : -EBADF;
  }

  int Ioctl(int fd, unsigned long request, void* arg) override {
    // Entries of fd_nodes_ outlive the close, so this check is what stops a closed file from still
    // being served.
    if (open_fds.count(fd) == 0) {
      calls.push_back("ioctl on a closed fd");
      return -EBADF;
    }
    const FakeNode& node = *fd_nodes_[fd];
    // The request a real i2c-dev node answers with the bits of what its bus can do. A node with
    // functions_error stands for a device that does not know the request.
    if (request == I2C_FUNCS) {
      calls.push_back("funcs " + std::to_string(fd));
      if (node.functions_error != 0) return -node.functions_error;
      *static_cast<unsigned long*>(arg) = node.functions;
      return 0;
    }
    if (request == I2C_RDWR) {
      calls.push_back("rdwr " + std::to_string(fd));
      auto* data = static_cast<i2c_rdwr_ioctl_data*>(arg);
      std::vector<BusMessage> messages;
      // The messages are copied, because the caller's buffers need not exist any more when the
      // test looks at them.
      for (__u32 i = 0; i < data->nmsgs; ++i) {
        const i2c_msg& msg = data->msgs[i];
        BusMessage message{fd, msg.addr, msg.flags, {}};
        if (msg.flags & I2C_M_RD) {
          message.bytes.assign(msg.len, 0);
          // The outcome is only peeked at here. It may be taken from the queue once per ioctl,
          // which happens below after the last message. A failing transfer leaves the caller's
          // buffer as it was.
          if (PeekTransferError() == 0) std::fill(msg.buf, msg.buf + msg.len, answer);
        } else {
          message.bytes.assign(msg.buf, msg.buf + msg.len);
        }
        messages.push_back(message);
      }
      // Recorded before the error is returned, so a transfer that fails still shows that it was
      // tried.
      transfers.push_back(messages);
      const int error = NextTransferError();
      if (error != 0) return -error;
      // On success I2C_RDWR returns the number of messages done, not 0.
      return static_cast<int>(data->nmsgs);
    }
    if (request == I2C_SLAVE) {
      // I2C_SLAVE carries the address as the value of the argument itself; the pointer must not be
      // followed.
      const auto address = reinterpret_cast<std::uintptr_t>(arg);
      calls.push_back("slave " + std::to_string(fd) + " " + std::to_string(address));
      if (slave_error != 0) return -slave_error;
      // The binding belongs to the open file, so a second file on the same node starts without
      // one.
      fd_slaves_[fd] = static_cast<unsigned>(address);
      return 0;
    }
    if (request == I2C_SMBUS) {
      calls.push_back("smbus " + std::to_string(fd));
      auto* data = static_cast<i2c_smbus_ioctl_data*>(arg);
      // The value ~0u, which is no possible bus address, marks a call made before the file was
      // bound, so the comparison with the expected call fails.
      SmbusCall call{fd_slaves_.count(fd) != 0 ? fd_slaves_[fd] : ~0u,
                     data->read_write,
                     data->command,
                     data->size,
                     0,
                     data->data != nullptr};
      // Only a byte-data call has its data byte recorded. For the plain byte calls data stays 0,
      // even when a block was passed to receive the answer.
      if (data->size == I2C_SMBUS_BYTE_DATA && data->data != nullptr) {
        call.data = data->data->byte;
      }
      smbus.push_back(call);
      // Plain and SMBus transfers draw from the same queue of errors, so a test can script either
      // kind of bus in the same way.
      if (const int error = NextTransferError(); error != 0) return -error;
      if (data->read_write == I2C_SMBUS_READ && data->data != nullptr) data->data->byte = answer;
      return 0;
    }
    calls.push_back("ioctl " + std::to_string(request));
    // The kernel's answer to a request number that the device does not know. The line logged
    // before it starts with "ioctl", which the refusal tests count.
    return -ENOTTY;
  }

  int Stat(const char* path, struct stat* info) override {
    calls.push_back(std::string("stat ") + path);
    auto node = nodes.find(path);
    if (node == nodes.end()) return -ENOENT;
    if (node->second.stat_error != 0) return -node->second.stat_error;
    Describe(node->second, info);
    return 0;
  }

  // Works on the open file instead of the path, so a node can look right to Stat and still fail
  // here through fstat_error.
  int Fstat(int fd, struct stat* info) override {
    calls.push_back("fstat " + std::to_string(fd));
    if (open_fds.count(fd) == 0) return -EBADF;
    if (fd_nodes_[fd]->fstat_error != 0) return -fd_nodes_[fd]->fstat_error;
    Describe(*fd_nodes_[fd], info);
    return 0;
  }

  // Covers the two operations the lock needs: LOCK_UN always succeeds, and anything else is
  // handled as an attempt to lock.
  int Flock(int fd, int operation) override {
    if (open_fds.count(fd) == 0) {
      calls.push_back("flock on a closed fd");
      return -EBADF;
    }
    if (operation == LOCK_UN) {
      calls.push_back("unlock " + std::to_string(fd));
      locked_fds.erase(fd);
      return 0;
    }
    // The flags are spelled out in the log so that a lock that would block in the kernel, or a
    // shared one, shows up as "other" and fails the comparisons.
    calls.push_back("lock " + std::to_string(fd) +
                    (operation == (LOCK_EX | LOCK_NB) ? " exclusive, no wait" : " other"));
    if (!lock_results.empty()) {
      // These results are already negative, such as -EWOULDBLOCK, unlike the positive errno values
      // in transfer_errors. They are returned as they stand.
      const int result = lock_results.front();
      lock_results.pop_front();
      if (result != 0) return result;
    }
    locked_fds.insert(fd);
    return 0;
  }
  // Adds up the time instead of spending it, so a wait for a bus that stays locked costs the test
  // nothing and can still be measured.
  void Sleep(int milliseconds) override { slept_ms += milliseconds; }

  void Hint(const std::string& line) override { hints.push_back(line); }

 private:
  // Looks at the outcome of the next transfer without using it up.
  int PeekTransferError() const {
    return transfer_errors.empty() ? transfer_error : transfer_errors.front();
  }
  // Takes the outcome of one transfer. With transfer_errors {0, ENXIO} the first transfer works,
  // the second fails with ENXIO, and later ones follow transfer_error.
  int NextTransferError() {
    const int error = PeekTransferError();
    if (!transfer_errors.empty()) transfer_errors.pop_front();
    return error;
  }
  // Only a character device gets its device number. For other types st_rdev stays 0, so the block
  // device that a case makes with major 89 is told apart by its type.
  static void Describe(const FakeNode& node, struct stat* info) {
    *info = {};
    info->st_mode = node.type | 0660;
    if (node.type == S_IFCHR) info->st_rdev = makedev(node.major, node.minor);
  }

  // Starting at 10 keeps the fake's numbers away from standard input, output and error. The
  // expected logs below name 10, 11 and 12 outright, so changing this changes them.
  int next_fd_ = 10;
  std::map<int, FakeNode*> fd_nodes_;
  std::map<int, unsigned> fd_slaves_;
};

// Records every call on its way to the real system calls.
class RecordingRealSystem : public I2cSystem {
 public:
  // Requests are noted before they are passed on, so one that the real kernel refuses is seen too.
  std::vector<unsigned long> ioctls;
  std::vector<std::string> opened;
  // Hints are collected and not printed, unlike the other calls, which reach the real system.
  std::vector<std::string> hints;

  int Open(const char* path, int flags) override {
    opened.push_back(path);
    return DefaultI2cSystem().Open(path, flags);
  }
  int Close(int fd) override { return DefaultI2cSystem().Close(fd); }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    ioctls.push_back(request);
    return DefaultI2cSystem().Ioctl(fd, request, arg);
  }
  int Stat(const char* path, struct stat* info) override {
    return DefaultI2cSystem().Stat(path, info);
  }
  int Fstat(int fd, struct stat* info) override { return DefaultI2cSystem().Fstat(fd, info); }
  int Flock(int fd, int operation) override { return DefaultI2cSystem().Flock(fd, operation); }
  void Sleep(int milliseconds) override { DefaultI2cSystem().Sleep(milliseconds); }
  void Hint(const std::string& line) override { hints.push_back(line); }
};

// Creates the missing directories above the file first, and replaces the content of a file that
// exists.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A sysfs tree shaped like the kernel's: class/i2c-dev/i2c-N links to the i2c-dev device below
// its adapter, whose "device" link points back up to the adapter.
struct SysfsBus {
  int number;
  // The path decides how discovery judges the bus: one that runs through a USB device counts as a
  // plugged-in board.
  std::string parent;  // the adapter's parent device under devices/
  // Goes into the bus's name file; empty means that no such file is made.
  std::string name;
};

// For bus 3 the adapter is devices/PARENT/i2c-3, and its class device lies in i2c-dev/i2c-3 below
// that. The same name appears twice in the path, just as in the kernel's tree.
void AddBus(const fs::path& root, const SysfsBus& bus) {
  const std::string bus_name = "i2c-" + std::to_string(bus.number);
  const fs::path adapter = root / "devices" / bus.parent / bus_name;
  const fs::path class_device = adapter / "i2c-dev" / bus_name;
  fs::create_directories(class_device);
  if (!bus.name.empty()) WriteFile(class_device / "name", bus.name + "\n");
  // The target is resolved from the directory that holds the link. From
  // PARENT/i2c-3/i2c-dev/i2c-3, three steps up reach PARENT, and the name then leads back to the
  // adapter.
  fs::create_directory_symlink("../../../" + bus_name, class_device / "device");
  fs::create_directories(root / "class" / "i2c-dev");
  // A relative link, so it holds inside whichever temporary directory the tree was built in.
  fs::create_directory_symlink(fs::relative(class_device, root / "class" / "i2c-dev"),
                               root / "class" / "i2c-dev" / bus_name);
}

// The first two parents have no USB device in their path and stand for the computer's own buses.
// The next two lie on different USB ports, so a test can have two boards at once.
constexpr char kPciSmbus[] = "pci0000:00/0000:00:1f.4";
constexpr char kDisplayDdc[] = "pci0000:00/0000:00:02.0/drm/card0/card0-DP-1";
constexpr char kUsbPort2[] = "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:10C4:EA90.0001";
constexpr char kUsbPort3[] = "pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/0003:10C4:EA90.0002";

// One whole transaction as the camera link runs it.
struct Transaction {
  AdapterStatus status;
  // Filled by kReceive alone; after the other calls it is 0.
  std::uint8_t received;
};
// kRequestWrite and kRequestRead both end in SendSub and differ in one argument, 0 or 1, that
// announces the direction. The tests show that the bytes on the bus do not depend on it.
enum class Call { kRequestWrite, kRequestRead, kSend, kReceive };

// The default bytes are the two of a request. kReceive ignores them, and a send on an SMBus-only
// node has to be given a single byte instead.
Transaction RunTransaction(Adapter& adapter, Call call, std::uint32_t address,
                           std::vector<std::uint8_t> bytes = {0x30, 0x12}) {
  AdapterHandle handle = adapter.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  Transaction result{0, 0};
  switch (call) {
    case Call::kRequestWrite:
    case Call::kRequestRead:
      adapter.SetAddress(handle, address);
      result.status = adapter.SendSub(handle, 1, call == Call::kRequestRead ? 1 : 0, bytes.data(),
                                      static_cast<int>(bytes.size()), 0);
      break;
    case Call::kSend:
      adapter.SetAddress(handle, address);
      result.status = adapter.Send(handle, bytes.data(), 0, static_cast<int>(bytes.size()));
      break;
    case Call::kReceive:
      // SetAddress is not called before a receive, so the address given to IICInit has to be
      // enough to reach the camera.
      result.status = adapter.Receive(handle, &result.received, 0, 1);
      break;
  }
  // Closed whatever the status was, so the tests can demand that open_fds is empty after failures
  // too.
  adapter.IICClose(handle);
  return result;
}

// Number 3 ties the node to the sysfs entry i2c-3, which the board tests create for it.
constexpr char kBus[] = "/dev/i2c-3";

class I2cDevAdapterTest : public ::testing::Test {
 protected:
  // Looks for sysfs below the temporary directory, so the buses of the machine that runs the tests
  // do not show through. The tree is empty until a test adds a bus.
  std::unique_ptr<Adapter> Explicit(const std::string& device = kBus) {
    return MakeI2cDevAdapter(device, fake_, (sysfs_.path() / "class" / "i2c-dev").string(), "/dev");
  }

  // The adapter works on this object by reference. In the tests the adapter is a local variable,
  // so it is gone before the fixture's members are.
  FakeI2cSystem fake_;
  TempDir sysfs_;
};

// --- The message each data call puts on the bus ---

struct MessageCase {
  const char* name;
  Call call;
  // An 8-bit address with the direction in its lowest bit, as the Adapter interface takes it;
  // bus_address is the 7-bit form.
  std::uint32_t init_address;
  // nullopt leaves SetAddress out, as before a receive.
  std::optional<std::uint32_t> set_address;
  std::vector<std::uint8_t> bytes;
  unsigned bus_address;
  unsigned flags;
  // For a receive these are zeros, one for each byte asked for, since BusMessage notes only the
  // length of a read.
  std::vector<std::uint8_t> sent;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageTest : public I2cDevAdapterTest, public ::testing::WithParamInterface<MessageCase> {};

// Runs the steps itself instead of calling RunTransaction, because it needs different addresses
// for IICInit and SetAddress and has to look at the open file before IICClose.
TEST_P(MessageTest, OneSingleMessageTransferPerDataCall) {
  const MessageCase& c = GetParam();
  fake_.nodes[kBus] = FakeNode{};
  auto adapter = Explicit();

  AdapterHandle handle = adapter->IICInit(c.init_address, kAdapterSpeed, kAdapterTimeout);
  if (c.set_address) adapter->SetAddress(handle, *c.set_address);
  std::vector<std::uint8_t> bytes = c.bytes;
  std::uint8_t received = 0;
  AdapterStatus status = 0;
  switch (c.call) {
    case Call::kRequestWrite:
    case Call::kRequestRead:
      status = adapter->SendSub(handle, 1, c.call == Call::kRequestRead ? 1 : 0, bytes.data(),
                                static_cast<int>(bytes.size()), 0);
      break;
    case Call::kSend:
      status = adapter->Send(handle, bytes.data(), 0, static_cast<int>(bytes.size()));
      break;
    case Call::kReceive:
      status = adapter->Receive(handle, &received, 0, 1);
      break;
  }
  EXPECT_EQ(fake_.open_fds.size(), 1u) << "the bus stays open until IICClose";
  // The results are checked after the close, so that the last line of the log can be compared with
  // the close of the very file that carried the message.
  adapter->IICClose(handle);

  EXPECT_EQ(status, 0);
  ASSERT_EQ(fake_.transfers.size(), 1u);
  ASSERT_EQ(fake_.transfers[0].size(), 1u) << "a data call never joins two messages";
  const BusMessage& message = fake_.transfers[0][0];
  EXPECT_EQ(message.addr, c.bus_address);
  EXPECT_EQ(message.flags, c.flags);
  EXPECT_EQ(message.bytes, c.sent);
  if (c.call == Call::kReceive) {
    EXPECT_EQ(received, fake_.answer);
  }
  EXPECT_EQ(fake_.Count("open"), 1);
  EXPECT_EQ(fake_.calls.back(), "close " + std::to_string(message.fd));
  EXPECT_TRUE(fake_.open_fds.empty());
}

// The 7-bit address is the low byte shifted right by one. 0x70 and 0x71 both give 0x38, and the
// direction goes into the flags. 0x1FC is cut to 0xFC and gives 0x7E. When IICInit got 0x00 and
// SetAddress 0x42, the message goes to 0x21.
INSTANTIATE_TEST_SUITE_P(Calls, MessageTest,
                         ::testing::Values(MessageCase{.name = "RequestBeforeWrite",
                                                       .call = Call::kRequestWrite,
                                                       .init_address = 0x70,
                                                       .set_address = 0x70,
                                                       .bytes = {0x30, 0x12},
                                                       .bus_address = 0x38,
                                                       .flags = 0,
                                                       .sent = {0x30, 0x12}},
                                           MessageCase{.name = "RequestBeforeReadIsTheSameWrite",
                                                       .call = Call::kRequestRead,
                                                       .init_address = 0x70,
                                                       .set_address = 0x70,
                                                       .bytes = {0x31, 0xF0},
                                                       .bus_address = 0x38,
                                                       .flags = 0,
                                                       .sent = {0x31, 0xF0}},
                                           MessageCase{.name = "DataByte",
                                                       .call = Call::kSend,
                                                       .init_address = 0x70,
                                                       .set_address = 0x70,
                                                       .bytes = {0xA5},
                                                       .bus_address = 0x38,
                                                       .flags = 0,
                                                       .sent = {0xA5}},
                                           MessageCase{.name = "ReceiveAtReadAddress",
                                                       .call = Call::kReceive,
                                                       .init_address = 0x71,
                                                       .set_address = std::nullopt,
                                                       .bytes = {},
                                                       .bus_address = 0x38,
                                                       .flags = I2C_M_RD,
                                                       .sent = {0x00}},
                                           MessageCase{.name = "OnlyTheLowByteOfTheAddressCounts",
                                                       .call = Call::kSend,
                                                       .init_address = 0x1FC,
                                                       .set_address = 0x1FC,
                                                       .bytes = {0x01},
                                                       .bus_address = 0x7E,
                                                       .flags = 0,
                                                       .sent = {0x01}},
                                           MessageCase{.name = "SetAddressDecidesTheTarget",
                                                       .call = Call::kSend,
                                                       .init_address = 0x00,
                                                       .set_address = 0x42,
                                                       .bytes = {0x07},
                                                       .bus_address = 0x21,
                                                       .flags = 0,
                                                       .sent = {0x07}}),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                           return info.param.name;
                         });

// The second transaction is used first and closed first, so an adapter that remembered only the
// latest bus or address would mix them up. 0x53 is a read address and arrives as 0x29 with the
// read flag; 0x70 arrives as 0x38.
TEST_F(I2cDevAdapterTest, OpenTransactionsKeepTheirOwnBusAndAddress) {
  fake_.nodes[kBus] = FakeNode{};
  auto adapter = Explicit();
  AdapterHandle first = adapter->IICInit(0x70, kAdapterSpeed, kAdapterTimeout);
  AdapterHandle second = adapter->IICInit(0x53, kAdapterSpeed, kAdapterTimeout);
  std::uint8_t received = 0;
  const std::uint8_t value = 0x11;
  EXPECT_EQ(adapter->Receive(second, &received, 0, 1), 0);
  EXPECT_EQ(adapter->Send(first, &value, 0, 1), 0);
  adapter->IICClose(second);
  adapter->IICClose(first);

  ASSERT_EQ(fake_.transfers.size(), 2u);
  EXPECT_EQ(fake_.transfers[0][0].addr, 0x29u);
  EXPECT_EQ(fake_.transfers[0][0].flags, unsigned{I2C_M_RD});
  EXPECT_EQ(fake_.transfers[1][0].addr, 0x38u);
  EXPECT_EQ(fake_.transfers[1][0].bytes, std::vector<std::uint8_t>{value});
  EXPECT_EQ(received, fake_.answer);
  EXPECT_NE(fake_.transfers[0][0].fd, fake_.transfers[1][0].fd);
  EXPECT_TRUE(fake_.open_fds.empty());
}

// Every transaction opens and closes its own file, but I2C_FUNCS is asked just once: a node found
// good is not questioned again.
TEST_F(I2cDevAdapterTest, BusIsCheckedOnceAndOpenedForEveryTransaction) {
  fake_.nodes[kBus] = FakeNode{};
  auto adapter = Explicit();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RunTransaction(*adapter, Call::kSend, 0x70).status, 0);
  EXPECT_EQ(fake_.Count("funcs"), 1);
  EXPECT_EQ(fake_.Count("open"), 3);
  EXPECT_EQ(fake_.Count("close"), 3);
  EXPECT_EQ(fake_.Count("rdwr"), 3);
  EXPECT_TRUE(fake_.hints.empty());
}

// A length of 0 and a missing buffer are both turned down before the kernel is called, and the
// handle can still be closed in the normal way.
TEST_F(I2cDevAdapterTest, BadLengthSendsNothing) {
  fake_.nodes[kBus] = FakeNode{};
  auto adapter = Explicit();
  AdapterHandle handle = adapter->IICInit(0x70, kAdapterSpeed, kAdapterTimeout);
  std::uint8_t byte = 0;
  EXPECT_EQ(adapter->Send(handle, &byte, 0, 0), kStatusNoConnection);
  EXPECT_EQ(adapter->Receive(handle, nullptr, 0, 1), kStatusNoConnection);
  adapter->IICClose(handle);
  EXPECT_TRUE(fake_.transfers.empty());
  EXPECT_TRUE(fake_.open_fds.empty());
}

// --- Kernel errors and the status they become ---

enum class Stage { kStat, kOpen, kFstat, kTransfer };

// The stage says which system call gets the error. The same errno may be tested at several stages,
// since a bus that cannot be opened and a camera that does not answer are different events.
struct ErrnoCase {
  const char* name;
  Stage stage;
  int error;
  AdapterStatus status;
};
void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << c.name; }

class ErrnoTest : public I2cDevAdapterTest, public ::testing::WithParamInterface<ErrnoCase> {};

TEST_P(ErrnoTest, EveryDataCallReportsTheMappedStatusAndTheBusIsClosed) {
  const ErrnoCase& c = GetParam();
  FakeNode node;
  if (c.stage == Stage::kStat) node.stat_error = c.error;
  if (c.stage == Stage::kOpen) node.open_error = c.error;
  if (c.stage == Stage::kFstat) node.fstat_error = c.error;
  // The node is copied into the map, so its errors have to be set before this line.
  fake_.nodes[kBus] = node;
  if (c.stage == Stage::kTransfer) fake_.transfer_error = c.error;
  auto adapter = Explicit();

  for (Call call : {Call::kRequestWrite, Call::kRequestRead, Call::kSend, Call::kReceive}) {
    // The adapter is the same for the four calls, so the status must stay the same when the
    // failure comes from a remembered state as when it is fresh.
    EXPECT_EQ(RunTransaction(*adapter, call, 0x70).status, c.status) << static_cast<int>(call);
  }
  EXPECT_TRUE(fake_.open_fds.empty()) << "every opened bus is closed again";
  // A failure before the transfer stops every call short of the bus. At the transfer stage each of
  // the four calls gets through to it once.
  EXPECT_EQ(fake_.Count("rdwr"), c.stage == Stage::kTransfer ? 4 : 0);
  if (c.stage == Stage::kTransfer) {
    EXPECT_TRUE(fake_.hints.empty()) << "a failing camera is no setup problem";
  }
}

// The table also feeds SmbusErrnoTest, which picks out the kTransfer entries. A change of mapping
// made here therefore applies to both kinds of bus.
const std::vector<ErrnoCase> kErrnoCases = {

    ErrnoCase{.name = "NoNodeAtStat",
              .stage = Stage::kStat,
              .error = ENOENT,
              .status = kStatusDeviceNotFound},
    ErrnoCase{
        .name = "AccessAtStat", .stage = Stage::kStat, .error = EACCES, .status = kStatusInitError},
    ErrnoCase{.name = "NoNodeAtOpen",
              .stage = Stage::kOpen,
              .error = ENOENT,
              .status = kStatusDeviceNotFound},
    ErrnoCase{.name = "NoDriverAtOpen",
              .stage = Stage::kOpen,
              .error = ENODEV,
              .status = kStatusDeviceNotFound},
    ErrnoCase{
        .name = "GoneAdapterAtOpen", .stage = Stage::kOpen, .error = ENXIO, .status = kStatusNack},
    ErrnoCase{.name = "PermissionAtOpen",
              .stage = Stage::kOpen,
              .error = EACCES,
              .status = kStatusInitError},
    ErrnoCase{.name = "NotPermittedAtOpen",
              .stage = Stage::kOpen,
              .error = EPERM,
              .status = kStatusInitError},
    ErrnoCase{
        .name = "BusyAtOpen", .stage = Stage::kOpen, .error = EBUSY, .status = kStatusBusBusy},
    ErrnoCase{
        .name = "IoAtOpen", .stage = Stage::kOpen, .error = EIO, .status = kStatusNoConnection},
    ErrnoCase{
        .name = "IoAtFstat", .stage = Stage::kFstat, .error = EIO, .status = kStatusNoConnection},
    ErrnoCase{
        .name = "NoAcknowledge", .stage = Stage::kTransfer, .error = ENXIO, .status = kStatusNack},
    ErrnoCase{
        .name = "RemoteIo", .stage = Stage::kTransfer, .error = EREMOTEIO, .status = kStatusNack},
    ErrnoCase{.name = "TimedOut",
              .stage = Stage::kTransfer,
              .error = ETIMEDOUT,
              .status = kStatusTimeout},
    ErrnoCase{.name = "LostArbitration",
              .stage = Stage::kTransfer,
              .error = EAGAIN,
              .status = kStatusArbitration},
    ErrnoCase{.name = "Busy", .stage = Stage::kTransfer, .error = EBUSY, .status = kStatusBusBusy},
    ErrnoCase{.name = "AdapterUnplugged",
              .stage = Stage::kTransfer,
              .error = ENODEV,
              .status = kStatusDeviceNotFound},
    ErrnoCase{.name = "Permission",
              .stage = Stage::kTransfer,
              .error = EPERM,
              .status = kStatusInitError},
    ErrnoCase{.name = "OtherIoError",
              .stage = Stage::kTransfer,
              .error = EIO,
              .status = kStatusNoConnection},
    ErrnoCase{.name = "Protocol",
              .stage = Stage::kTransfer,
              .error = EPROTO,
              .status = kStatusNoConnection},
    ErrnoCase{.name = "Invalid",
              .stage = Stage::kTransfer,
              .error = EINVAL,
              .status = kStatusNoConnection}};

INSTANTIATE_TEST_SUITE_P(Errors, ErrnoTest, ::testing::ValuesIn(kErrnoCases),
                         [](const ::testing::TestParamInfo<ErrnoCase>& info) {
                           return info.param.name;
                         });

// --- The errno of each bus driver ---

// The board behind a bus in the fake sysfs: the driver bound to the adapter's parent device and
// the USB device above it with its IDs and product string.
struct SysfsBoard {
  // Empty leaves out the driver link, and the bus then has no known driver.
  std::string driver;
  // The IDs are written here and not at the bus's parent, so whoever looks for them has to climb.
  // From usb1/1-2/1-2:1.0/... the directory with idVendor is usb1/1-2.
  std::string usb_device;  // under devices/, an ancestor of the bus's parent
  std::string vendor;
  std::string product_id;
  std::string product;
};

// Adds the bus first, since that creates the parent directory in which the driver link is placed.
void AddBoard(const fs::path& root, const SysfsBus& bus, const SysfsBoard& board) {
  AddBus(root, bus);
  const fs::path parent = root / "devices" / bus.parent;
  if (!board.driver.empty()) {
    // The drivers of this fake tree all sit below bus/hid, whatever their kind. The cases tell
    // them apart by the last part of the link's target.
    const fs::path driver = root / "bus" / "hid" / "drivers" / board.driver;
    fs::create_directories(driver);
    fs::create_directory_symlink(fs::relative(driver, parent), parent / "driver");
  }
  const fs::path usb = root / "devices" / board.usb_device;
  // The files end in a newline, as those in sysfs do, and the expected IDs have none. The reader
  // has to strip it.
  WriteFile(usb / "idVendor", board.vendor + "\n");
  WriteFile(usb / "idProduct", board.product_id + "\n");
  if (!board.product.empty()) WriteFile(usb / "product", board.product + "\n");
}

// The beginning of kUsbPort2, so a board placed here is an ancestor of a bus on that port. The two
// constants have to change together.
constexpr char kUsbDevice2[] = "pci0000:00/0000:00:14.0/usb1/1-2";
const SysfsBoard kCp2112{.driver = "cp2112",
                         .usb_device = kUsbDevice2,
                         .vendor = "10c4",
                         .product_id = "ea90",
                         .product = "CP2112 HID USB-to-SMBus Bridge"};

struct DriverErrnoCase {
  const char* name;
  // An empty name is a bus without a driver link, for which the common mapping holds.
  const char* driver;
  int error;
  AdapterStatus write_status;    // of the request and the data byte
  AdapterStatus receive_status;  // of the receive
};
void PrintTo(const DriverErrnoCase& c, std::ostream* os) { *os << c.name; }

class DriverErrnoTest : public I2cDevAdapterTest,
                        public ::testing::WithParamInterface<DriverErrnoCase> {};

// The driver that made the bus decides what its errno means: each one's way of saying that the
// camera did not answer becomes the NACK status, and the trace's detail keeps the errno itself.
TEST_P(DriverErrnoTest, EachDriversNackIsStatus14AndTheErrnoIsKept) {
  const DriverErrnoCase& c = GetParam();
  SysfsBoard board = kCp2112;
  board.driver = c.driver;
  // The bus has number 3 to match kBus; with another number the adapter would find no driver for
  // its node.
  AddBoard(sysfs_.path(), {3, kUsbPort2, "USB bridge"}, board);
  fake_.nodes[kBus] = FakeNode();
  fake_.transfer_error = c.error;
  auto adapter = Explicit();

  const std::string driver = c.driver;
  // For a timeout on the CP2112 this gives "errno ETIMEDOUT from cp2112", and without a driver
  // just "errno ETIMEDOUT". strerrorname_np is a GNU extension that returns the name of the
  // constant.
  const std::string detail =
      "errno " + std::string(strerrorname_np(c.error)) + (driver.empty() ? "" : " from " + driver);
  for (Call call : {Call::kRequestWrite, Call::kRequestRead, Call::kSend}) {
    EXPECT_EQ(RunTransaction(*adapter, call, 0x70).status, c.write_status)
        << static_cast<int>(call);
    EXPECT_EQ(adapter->FailureDetail(), detail);
  }
  // The receive is checked apart because a driver may use one errno differently for reads:
  // ETIMEDOUT from ft260 is a timeout after a write but a NACK after a receive.
  EXPECT_EQ(RunTransaction(*adapter, Call::kReceive, 0x71).status, c.receive_status);
  EXPECT_EQ(adapter->FailureDetail(), detail);
  // From here on transfers work. The detail of the last failure must not linger, or it would be
  // attached to a call that had none.
  fake_.transfer_error = 0;
  EXPECT_EQ(RunTransaction(*adapter, Call::kReceive, 0x71).status, 0);
  EXPECT_EQ(adapter->FailureDetail(), "") << "a call that worked has nothing to explain";
}

// The cases come in contrasting groups. ETIMEDOUT is a NACK from cp2112 and a timeout from
// mcp2221, i2c-tiny-usb or an unknown driver. EIO is a NACK from ft260 and no connection from
// cp2112. The errnos a driver does not use in its own way keep the common meaning.
const std::vector<DriverErrnoCase> kDriverErrnoCases = {
    DriverErrnoCase{.name = "Cp2112TimeoutIsItsNack",
                    .driver = "cp2112",
                    .error = ETIMEDOUT,
                    .write_status = kStatusNack,
                    .receive_status = kStatusNack},
    DriverErrnoCase{.name = "Cp2112IoStaysNoConnection",
                    .driver = "cp2112",
                    .error = EIO,
                    .write_status = kStatusNoConnection,
                    .receive_status = kStatusNoConnection},
    DriverErrnoCase{.name = "Cp2112EagainStaysArbitration",
                    .driver = "cp2112",
                    .error = EAGAIN,
                    .write_status = kStatusArbitration,
                    .receive_status = kStatusArbitration},
    DriverErrnoCase{.name = "Ft260IoIsItsNack",
                    .driver = "ft260",
                    .error = EIO,
                    .write_status = kStatusNack,
                    .receive_status = kStatusNack},
    DriverErrnoCase{.name = "Ft260TimeoutOfAReadIsItsNack",
                    .driver = "ft260",
                    .error = ETIMEDOUT,
                    .write_status = kStatusTimeout,
                    .receive_status = kStatusNack},
    DriverErrnoCase{.name = "Ft260ProtocolErrorStaysNoConnection",
                    .driver = "ft260",
                    .error = EPROTO,
                    .write_status = kStatusNoConnection,
                    .receive_status = kStatusNoConnection},
    DriverErrnoCase{.name = "Mcp2221NxioIsTheCommonNack",
                    .driver = "mcp2221",
                    .error = ENXIO,
                    .write_status = kStatusNack,
                    .receive_status = kStatusNack},
    DriverErrnoCase{.name = "Mcp2221TimeoutIsATimeout",
                    .driver = "mcp2221",
                    .error = ETIMEDOUT,
                    .write_status = kStatusTimeout,
                    .receive_status = kStatusTimeout},
    DriverErrnoCase{.name = "TinyUsbTimeoutIsATimeout",
                    .driver = "i2c-tiny-usb",
                    .error = ETIMEDOUT,
                    .write_status = kStatusTimeout,
                    .receive_status = kStatusTimeout},
    DriverErrnoCase{.name = "UnknownDriverTimeoutIsATimeout",
                    .driver = "",
                    .error = ETIMEDOUT,
                    .write_status = kStatusTimeout,
                    .receive_status = kStatusTimeout},
};

INSTANTIATE_TEST_SUITE_P(Drivers, DriverErrnoTest, ::testing::ValuesIn(kDriverErrnoCases),
                         [](const ::testing::TestParamInfo<DriverErrnoCase>& info) {
                           return info.param.name;
                         });

TEST(BusBoardTest, SysfsNamesTheDriverTheProductAndTheUsbIds) {
  TempDir root;
  AddBoard(root.path(), {3, kUsbPort2, "CP2112 SMBus Bridge on hidraw0"}, kCp2112);
  // Bus 0 exists in the tree but has no driver link and no USB device above it, which is a
  // different situation from bus 7 below, which has no entry at all.
  AddBus(root.path(), {0, kPciSmbus, "SMBus I801 adapter at efa0"});
  const std::string sysfs = (root.path() / "class" / "i2c-dev").string();

  const BusBoard board = BoardOfBus(sysfs, 3);
  EXPECT_EQ(board, (BusBoard{.driver = "cp2112",
                             .product = "CP2112 HID USB-to-SMBus Bridge",
                             .usb_id = "10c4:ea90"}));
  EXPECT_EQ(DescribeBoard(board), "CP2112 HID USB-to-SMBus Bridge, USB 10c4:ea90, driver cp2112");
  // The number is taken from the node's name, so both ways of asking lead to the same board.
  EXPECT_EQ(BoardOfNode("/dev/i2c-3", sysfs), board);
  // A bus off USB without a driver link, and a bus that is not there, tell nothing.
  EXPECT_EQ(BoardOfBus(sysfs, 0), BusBoard{});
  EXPECT_EQ(DescribeBoard(BoardOfBus(sysfs, 7)), "");
}

// A user with two boards reads which one could not be opened.
TEST(BusBoardTest, TheOpenHintNamesTheBoard) {
  TempDir root;
  AddBoard(root.path(), {3, kUsbPort2, "CP2112 SMBus Bridge on hidraw0"}, kCp2112);
  FakeI2cSystem fake;
  FakeNode node;
  // The node passes Stat and fails only at Open, the usual picture for a user without the rights
  // to it.
  node.open_error = EACCES;
  fake.nodes[kBus] = node;
  auto adapter =
      MakeI2cDevAdapter(kBus, fake, (root.path() / "class" / "i2c-dev").string(), "/dev");

  EXPECT_EQ(RunTransaction(*adapter, Call::kRequestWrite, 0x70).status, kStatusInitError);
  ASSERT_EQ(fake.hints.size(), 1u);
  // The text must hold the node, the description of the board, the system's reason and the start
  // of the advice, in that order.
  EXPECT_THAT(fake.hints[0],
              ::testing::HasSubstr("cannot open /dev/i2c-3 (CP2112 HID USB-to-SMBus Bridge, USB "
                                   "10c4:ea90, driver cp2112): Permission denied; add yourself"));
}

// --- Nodes that are no I2C bus ---

struct RefusalCase {
  const char* name;
  FakeNode node;
  // False when Stat alone already shows that the node is no I2C bus. True when the node looks
  // right and has to be asked for its functions.
  bool opened;  // whether the node is open()ed at all before it is refused
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public I2cDevAdapterTest, public ::testing::WithParamInterface<RefusalCase> {};

// The status is kStatusInitError for each kind of wrong node, and the counts below show how far
// the adapter went before it gave up.
TEST_P(RefusalTest, RefusedWithInitErrorAndNeverSentTo) {
  const RefusalCase& c = GetParam();
  fake_.nodes[kBus] = c.node;
  auto adapter = Explicit();
  // Four transactions on one adapter, so a verdict that was not kept would show as more than one
  // Stat, Open or hint.
  for (Call call : {Call::kRequestWrite, Call::kSend, Call::kReceive, Call::kSend}) {
    EXPECT_EQ(RunTransaction(*adapter, call, 0x70).status, kStatusInitError);
  }
  EXPECT_EQ(fake_.Count("rdwr"), 0);
  EXPECT_EQ(fake_.Count("ioctl"), 0);
  // I2C_FUNCS is sent only to a character device with major 89. On another device the same request
  // number could mean something else and have an effect.
  EXPECT_EQ(fake_.Count("funcs"), c.node.major == 89 && c.node.type == S_IFCHR ? 1 : 0)
      << "no I2C request number reaches a foreign device";
  EXPECT_EQ(fake_.Count("stat"), 1) << "the verdict is kept for the run";
  EXPECT_EQ(fake_.Count("open"), c.opened ? 1 : 0);
  EXPECT_TRUE(fake_.open_fds.empty());
  ASSERT_EQ(fake_.hints.size(), 1u);
  // The one hint names the node that was refused and the way to go on without hardware.
  EXPECT_NE(fake_.hints[0].find(kBus), std::string::npos) << fake_.hints[0];
  EXPECT_NE(fake_.hints[0].find("BRELIN_I2C_DEVICE=sim"), std::string::npos) << fake_.hints[0];
}

// By default the functions are those of a full I2C bus, so a case with a foreign type or major is
// refused for that reason alone.
FakeNode Node(mode_t type, unsigned major, int functions_error = 0,
              unsigned long functions = kFullI2c) {
  FakeNode node;
  node.type = type;
  node.major = major;
  node.functions_error = functions_error;
  node.functions = functions;
  return node;
}

// The first group is turned away by its type or major number and is never opened. The second has
// major 89, so it is opened and asked. I2C_FUNC_SMBUS_BYTE covers both the send and the receive
// byte, and I2C_FUNC_SMBUS_BYTE_DATA both directions of byte data.
INSTANTIATE_TEST_SUITE_P(
    Nodes, RefusalTest,
    ::testing::Values(
        RefusalCase{.name = "RegularFile", .node = Node(S_IFREG, 0), .opened = false},
        RefusalCase{.name = "Directory", .node = Node(S_IFDIR, 0), .opened = false},
        RefusalCase{.name = "DevNull", .node = Node(S_IFCHR, 1), .opened = false},
        RefusalCase{.name = "Terminal", .node = Node(S_IFCHR, 4), .opened = false},
        RefusalCase{.name = "BlockDevice", .node = Node(S_IFBLK, 89), .opened = false},
        RefusalCase{
            .name = "I2cMajorWithoutI2cAnswer", .node = Node(S_IFCHR, 89, ENOTTY), .opened = true},
        RefusalCase{.name = "SmbusOnlyController",
                    .node = Node(S_IFCHR, 89, 0, I2C_FUNC_SMBUS_BYTE_DATA),
                    .opened = true},
        // An SMBus-only bus serves only with all three twins of the protocol's steps.
        RefusalCase{
            .name = "SmbusWithoutWriteByteData",
            .node = Node(S_IFCHR, 89, 0, I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_READ_BYTE_DATA),
            .opened = true},
        RefusalCase{
            .name = "SmbusWithoutSendByte",
            .node = Node(S_IFCHR, 89, 0, I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_READ_BYTE),
            .opened = true},
        RefusalCase{
            .name = "SmbusWithoutReceiveByte",
            .node = Node(S_IFCHR, 89, 0, I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_WRITE_BYTE),
            .opened = true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Uses the real system calls on real paths, so the refusal does not rest on the fake kernel
// behaving like the true one.
TEST(I2cDevRealSystemTest, FilesAndOtherDevicesAreRefusedAndLeftUntouched) {
  TempDir dir;
  const fs::path file = dir.path() / "i2c-3";
  const std::string content = "camera settings\n";
  WriteFile(file, content);
  // The time is noted before the adapters run, so a write that happened to put back the same bytes
  // would still be noticed.
  const fs::file_time_type written = fs::last_write_time(file);
  fs::create_directory(dir.path() / "i2c-4");

  for (const std::string& device :
       {file.string(), (dir.path() / "i2c-4").string(), std::string("/dev/null")}) {
    SCOPED_TRACE(device);
    RecordingRealSystem system;
    auto adapter = MakeI2cDevAdapter(device, system, (dir.path() / "sysfs").string(), "/dev");
    for (Call call : {Call::kRequestWrite, Call::kSend, Call::kReceive}) {
      EXPECT_EQ(RunTransaction(*adapter, call, 0x70).status, kStatusInitError);
    }
    // Neither an ioctl nor an open reached the system: Stat is enough to refuse a file, a
    // directory or /dev/null. Opening a device can itself have an effect.
    EXPECT_TRUE(system.ioctls.empty());
    EXPECT_TRUE(system.opened.empty());
    EXPECT_EQ(system.hints.size(), 1u);
  }
  // Through the factory a real run uses, too.
  auto adapter = MakeI2cDevAdapter(file.string());
  // The byte 0x55 would end up in the file if the adapter took it for a bus. Content and time of
  // change are compared after this last attempt.
  EXPECT_EQ(RunTransaction(*adapter, Call::kSend, 0x70, {0x55}).status, kStatusInitError);
  EXPECT_EQ(ReadFile(file), content);
  EXPECT_EQ(fs::last_write_time(file), written);
}

// --- Finding the board ---

struct DiscoveryCase {
  const char* name;
  std::vector<SysfsBus> buses;
  // nullopt means that no bus may be picked, though buses can be present.
  std::optional<int> chosen;
  std::string description;  // after the node path, or the whole text when none is chosen
};
void PrintTo(const DiscoveryCase& c, std::ostream* os) { *os << c.name; }

class DiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTest, PicksTheFirstUsbBusByNumber) {
  const DiscoveryCase& c = GetParam();
  TempDir sysfs;
  // The class directory is made even when there are no buses, which is how the system looks with
  // i2c-dev loaded and nothing connected.
  fs::create_directories(sysfs.path() / "class" / "i2c-dev");
  for (const SysfsBus& bus : c.buses) AddBus(sysfs.path(), bus);
  // Entries of the class directory that are no bus.
  WriteFile(sysfs.path() / "class" / "i2c-dev" / "i2c-x", "");
  FakeI2cSystem fake;
  const std::string dev_root = "/devroot";
  // Each listed bus gets a working node, the wrong ones too. A bad choice would then succeed on
  // the bus, and it is the log of opened paths that gives it away.
  for (const SysfsBus& bus : c.buses) {
    fake.nodes[dev_root + "/i2c-" + std::to_string(bus.number)] = FakeNode{};
  }

  // Without a device name the adapter searches sysfs and builds the node's path from dev_root and
  // the number it found.
  auto adapter = MakeI2cDevAdapter(std::nullopt, fake,
                                   (sysfs.path() / "class" / "i2c-dev").string(), dev_root);
  Transaction result = RunTransaction(*adapter, Call::kSend, 0x70, {0x01});

  if (c.chosen) {
    const std::string node = dev_root + "/i2c-" + std::to_string(*c.chosen);
    EXPECT_EQ(adapter->Describe(), node + c.description);
    EXPECT_EQ(result.status, 0);
    // The first count shows that one node was opened in all, the second that it was the chosen
    // one. Buses passed over are not opened to find out what they are.
    EXPECT_EQ(fake.Count("open"), 1);
    EXPECT_EQ(fake.Count("open " + node), 1);
  } else {
    EXPECT_EQ(adapter->Describe(), c.description);
    EXPECT_EQ(result.status, kStatusDeviceNotFound);
    EXPECT_TRUE(fake.calls.empty()) << "no bus is touched when none sits on USB";
    EXPECT_EQ(fake.hints.size(), 1u);
  }
}

// The first tree lists its buses as 0, 2, 1 and expects 1, so neither the listing order nor the
// port decides. The second has 9 and 10: as text "i2c-10" comes before "i2c-9", but 9 is the lower
// number. Buses on the mainboard or behind a display are passed over even when nothing else is
// there.
INSTANTIATE_TEST_SUITE_P(
    Trees, DiscoveryTest,
    ::testing::Values(DiscoveryCase{.name = "FirstUsbBus",
                                    .buses = {{0, kPciSmbus, "SMBus I801 adapter at efa0"},
                                              {2, kUsbPort3, "CP2112 SMBus Bridge on hidraw1"},
                                              {1, kUsbPort2, "CP2112 SMBus Bridge"}},
                                    .chosen = 1,
                                    .description = " (CP2112 SMBus Bridge)"},
                      DiscoveryCase{.name = "NumericNotTextOrder",
                                    .buses = {{0, kPciSmbus, "SMBus I801 adapter at efa0"},
                                              {10, kUsbPort2, "Second bridge"},
                                              {9, kUsbPort3, "First bridge"}},
                                    .chosen = 9,
                                    .description = " (First bridge)"},
                      DiscoveryCase{.name = "WithoutName",
                                    .buses = {{4, kUsbPort2, ""}},
                                    .chosen = 4,
                                    .description = ""},
                      DiscoveryCase{.name = "NeverThePcsOwnBuses",
                                    .buses = {{0, kPciSmbus, "SMBus I801 adapter at efa0"},
                                              {1, kDisplayDdc, "i915 gmbus dpb"}},
                                    .chosen = std::nullopt,
                                    .description = "no I2C adapter found"},
                      DiscoveryCase{.name = "EmptyClassDirectory",
                                    .buses = {},
                                    .chosen = std::nullopt,
                                    .description = "no I2C adapter found"}),
    [](const ::testing::TestParamInfo<DiscoveryCase>& info) { return info.param.name; });

// A search that found nothing is repeated at the next transaction, in contrast to the verdict on a
// refused node, which is kept. A user can therefore plug the board in without a restart.
TEST(I2cDevDiscoveryTest, BoardPluggedInLaterIsFoundByTheNextTransaction) {
  TempDir sysfs;
  AddBus(sysfs.path(), {0, kPciSmbus, "SMBus I801 adapter at efa0"});
  FakeI2cSystem fake;
  // The node is there from the start, so it is the missing sysfs entry alone that makes the first
  // transaction fail.
  fake.nodes["/dev/i2c-5"] = FakeNode{};
  auto adapter =
      MakeI2cDevAdapter(std::nullopt, fake, (sysfs.path() / "class" / "i2c-dev").string(), "/dev");
  EXPECT_EQ(RunTransaction(*adapter, Call::kSend, 0x70).status, kStatusDeviceNotFound);

  AddBus(sysfs.path(), {5, kUsbPort2, "CP2112 SMBus Bridge"});
  EXPECT_EQ(RunTransaction(*adapter, Call::kSend, 0x70).status, 0);
  EXPECT_EQ(adapter->Describe(), "/dev/i2c-5 (CP2112 SMBus Bridge)");
  EXPECT_EQ(fake.Count("open /dev/i2c-5"), 1);
}

TEST_F(I2cDevAdapterTest, DescribesAGivenNodeByItsAdapterName) {
  AddBus(sysfs_.path(), {3, kUsbPort2, "CP2112 SMBus Bridge"});
  EXPECT_EQ(Explicit("/dev/i2c-3")->Describe(), "/dev/i2c-3 (CP2112 SMBus Bridge)");
  // Bus 8 has no entry in sysfs, and the path then stands alone without brackets.
  EXPECT_EQ(Explicit("/dev/i2c-8")->Describe(), "/dev/i2c-8");

  // A udev symlink is named as given, with the name of the bus it leads to.
  TempDir dev;
  // An ordinary empty file is enough as the link's target, because only its name, i2c-3, is needed
  // to find the bus. Describe does not open it.
  WriteFile(dev.path() / "i2c-3", "");
  fs::create_symlink("i2c-3", dev.path() / "brelin-camera");
  const std::string link = (dev.path() / "brelin-camera").string();
  EXPECT_EQ(Explicit(link)->Describe(), link + " (CP2112 SMBus Bridge)");
}

// --- The one line of advice ---

struct HintCase {
  const char* name;
  // False leaves out the class directory itself, which is the sign that the i2c-dev module is not
  // loaded.
  bool sysfs_present;
  std::vector<SysfsBus> buses;
  // nullopt lets the adapter search, and then no node is added to the fake kernel.
  std::optional<std::string> device;
  int open_error;
  AdapterStatus status;
  // Pieces of text that the hint must contain for this problem; the test adds those that are
  // common to the cases.
  std::vector<std::string> mentions;
};
void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class HintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintTest, OneLineNamesWhatWasTriedAndHowToFixIt) {
  const HintCase& c = GetParam();
  TempDir root;
  const fs::path sysfs = root.path() / "class" / "i2c-dev";
  if (c.sysfs_present) fs::create_directories(sysfs);
  for (const SysfsBus& bus : c.buses) AddBus(root.path(), bus);
  FakeI2cSystem fake;
  if (c.device) {
    FakeNode node;
    // The node's entry exists and only opening it fails, so even the missing node of the last case
    // passes Stat first.
    node.open_error = c.open_error;
    fake.nodes[*c.device] = node;
  }
  auto adapter = MakeI2cDevAdapter(c.device, fake, sysfs.string(), "/dev");

  for (Call call : {Call::kRequestWrite, Call::kSend, Call::kRequestRead, Call::kReceive}) {
    EXPECT_EQ(RunTransaction(*adapter, call, 0x70).status, c.status);
  }
  // Four transactions fail and one hint comes out: the advice is not repeated for every register
  // access.
  ASSERT_EQ(fake.hints.size(), 1u);
  const std::string& hint = fake.hints[0];
  // The caller adds the line's end, so a newline in the text would break the promise of a single
  // line.
  EXPECT_EQ(hint.find('\n'), std::string::npos);
  std::vector<std::string> mentions = c.mentions;
  // Whatever the problem was, the hint shows both ways out: naming a node and using the simulated
  // camera.
  mentions.push_back("BRELIN_I2C_DEVICE=/dev/i2c-N");
  mentions.push_back("BRELIN_I2C_DEVICE=sim");
  for (const std::string& text : mentions) EXPECT_NE(hint.find(text), std::string::npos) << hint;
  // The same advice, for the message boxes of a run that has no terminal.
  EXPECT_EQ("brelin-controller: " + adapter->Advice(), hint);
}

// Each case stands for one cause and asks for the advice that fits it: load the module, look at
// the buses that exist but are not on USB, join the group, or check the path that was given. With
// no device given the status is "not found"; with a node that may not be opened it is an init
// error.
INSTANTIATE_TEST_SUITE_P(
    Problems, HintTest,
    ::testing::Values(HintCase{.name = "ModuleNotLoaded",
                               .sysfs_present = false,
                               .buses = {},
                               .device = std::nullopt,
                               .open_error = 0,
                               .status = kStatusDeviceNotFound,
                               .mentions = {"sudo modprobe i2c-dev", "i2c-dev"}},
                      HintCase{.name = "NoUsbBus",
                               .sysfs_present = true,
                               .buses = {{0, kPciSmbus, "SMBus I801 adapter at efa0"},
                                         {1, kDisplayDdc, "i915 gmbus"}},
                               .device = std::nullopt,
                               .open_error = 0,
                               .status = kStatusDeviceNotFound,
                               .mentions = {"i2c-0", "i2c-1", "USB"}},
                      HintCase{.name = "NoPermission",
                               .sysfs_present = true,
                               .buses = {},
                               .device = "/dev/i2c-3",
                               .open_error = EACCES,
                               .status = kStatusInitError,
                               .mentions = {"/dev/i2c-3", "i2c group"}},
                      HintCase{.name = "NodeMissing",
                               .sysfs_present = true,
                               .buses = {},
                               .device = "/dev/i2c-9",
                               .open_error = ENOENT,
                               .status = kStatusDeviceNotFound,
                               .mentions = {"/dev/i2c-9"}}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return info.param.name; });

// --- SMBus-only buses ---

constexpr unsigned long kSmbusTwins =
    I2C_FUNC_SMBUS_WRITE_BYTE_DATA | I2C_FUNC_SMBUS_WRITE_BYTE | I2C_FUNC_SMBUS_READ_BYTE;

// Without I2C_FUNC_I2C in the defaults the adapter has to use SMBus calls. Reading byte data is
// reported too, although the protocol's steps do not use it.
FakeNode SmbusNode(unsigned long functions = kSmbusTwins | I2C_FUNC_SMBUS_READ_BYTE_DATA) {
  FakeNode node;
  node.functions = functions;
  return node;
}

struct SmbusCase {
  const char* name;
  Call call;
  // An 8-bit address as in the other tests, while slave in the expected call is the 7-bit one:
  // 0x42 becomes 0x21.
  std::uint32_t address;
  std::vector<std::uint8_t> bytes;
  SmbusCall expected;
};
void PrintTo(const SmbusCase& c, std::ostream* os) { *os << c.name; }

class SmbusTest : public I2cDevAdapterTest, public ::testing::WithParamInterface<SmbusCase> {};

// Each step of the camera protocol is its exact SMBus twin on the wire.
TEST_P(SmbusTest, EachDataCallIsItsSmbusTwin) {
  const SmbusCase& c = GetParam();
  fake_.nodes[kBus] = SmbusNode();
  auto adapter = Explicit();
  const Transaction result = RunTransaction(*adapter, c.call, c.address, c.bytes);

  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(fake_.transfers.empty()) << "no plain I2C message on an SMBus-only bus";
  // One data call makes one SMBus call. If a step were split in two, the camera would see an extra
  // stop on the bus.
  ASSERT_EQ(fake_.smbus.size(), 1u);
  EXPECT_EQ(fake_.smbus[0], c.expected);
  if (c.call == Call::kReceive) {
    EXPECT_EQ(result.received, fake_.answer);
  }
  EXPECT_TRUE(fake_.open_fds.empty());
}

// The bytes of a request {0x30, 0x12} become command 0x30 and data 0x12, which put the same two
// bytes on the wire. A single byte 0xA5 travels as the command, without a data block. A receive
// passes a block for the answer and has command 0, and the request before a read is still a write.
INSTANTIATE_TEST_SUITE_P(
    Calls, SmbusTest,
    ::testing::Values(SmbusCase{.name = "RequestBeforeWriteIsWriteByteData",
                                .call = Call::kRequestWrite,
                                .address = 0x70,
                                .bytes = {0x30, 0x12},
                                .expected = {.slave = 0x38,
                                             .read_write = I2C_SMBUS_WRITE,
                                             .command = 0x30,
                                             .size = I2C_SMBUS_BYTE_DATA,
                                             .data = 0x12,
                                             .has_data = true}},
                      SmbusCase{.name = "RequestBeforeReadIsTheSameWriteByteData",
                                .call = Call::kRequestRead,
                                .address = 0x71,
                                .bytes = {0x31, 0xF0},
                                .expected = {.slave = 0x38,
                                             .read_write = I2C_SMBUS_WRITE,
                                             .command = 0x31,
                                             .size = I2C_SMBUS_BYTE_DATA,
                                             .data = 0xF0,
                                             .has_data = true}},
                      SmbusCase{.name = "DataByteIsSendByte",
                                .call = Call::kSend,
                                .address = 0x42,
                                .bytes = {0xA5},
                                .expected = {.slave = 0x21,
                                             .read_write = I2C_SMBUS_WRITE,
                                             .command = 0xA5,
                                             .size = I2C_SMBUS_BYTE,
                                             .data = 0,
                                             .has_data = false}},
                      SmbusCase{.name = "ReadIsReceiveByte",
                                .call = Call::kReceive,
                                .address = 0x71,
                                .bytes = {},
                                .expected = {.slave = 0x38,
                                             .read_write = I2C_SMBUS_READ,
                                             .command = 0,
                                             .size = I2C_SMBUS_BYTE,
                                             .data = 0,
                                             .has_data = true}}),
    [](const ::testing::TestParamInfo<SmbusCase>& info) { return info.param.name; });

// The slave call has to come before the SMBus call on each file, because I2C_SMBUS carries no
// address of its own.
TEST_F(I2cDevAdapterTest, SmbusBusBindsEachTransactionsFileToTheCameraFirst) {
  fake_.nodes[kBus] = SmbusNode();
  auto adapter = Explicit();
  EXPECT_EQ(RunTransaction(*adapter, Call::kSend, 0x70, {0x01}).status, 0);
  EXPECT_EQ(RunTransaction(*adapter, Call::kReceive, 0x71).status, 0);
  std::vector<std::string> bus_calls;
  for (const std::string& call : fake_.calls) {
    // Opening, checking and closing are left out, so the comparison shows only the order of
    // binding and transfer.
    if (call.rfind("slave", 0) == 0 || call.rfind("smbus", 0) == 0) bus_calls.push_back(call);
  }
  // 56 is 7-bit 0x38; every transaction has its own file, so each binds it again.
  EXPECT_EQ(bus_calls,
            (std::vector<std::string>{"slave 10 56", "smbus 10", "slave 11 56", "smbus 11"}));
}

// Only the protocol's own shapes have a twin; anything else is refused unsent.
TEST_F(I2cDevAdapterTest, SmbusBusRefusesWhatHasNoTwin) {
  fake_.nodes[kBus] = SmbusNode();
  auto adapter = Explicit();
  // A request must have two bytes and a send one. Three bytes, a single request byte and a send of
  // two all end in kStatusNoConnection, and the empty smbus list shows that no part of them was
  // sent.
  EXPECT_EQ(RunTransaction(*adapter, Call::kRequestWrite, 0x70, {0x30, 0x12, 0x00}).status,
            kStatusNoConnection);
  EXPECT_EQ(RunTransaction(*adapter, Call::kRequestWrite, 0x70, {0x30}).status,
            kStatusNoConnection);
  EXPECT_EQ(RunTransaction(*adapter, Call::kSend, 0x70, {0x01, 0x02}).status, kStatusNoConnection);
  EXPECT_TRUE(fake_.smbus.empty());
  EXPECT_TRUE(fake_.open_fds.empty());
}

TEST_F(I2cDevAdapterTest, SmbusAddressOwnedByAKernelDriverIsBusy) {
  fake_.nodes[kBus] = SmbusNode();
  // The error comes from the binding, before there is a transfer. The adapter must stop there,
  // since it does not own the address.
  fake_.slave_error = EBUSY;
  auto adapter = Explicit();
  EXPECT_EQ(RunTransaction(*adapter, Call::kSend, 0x70, {0x01}).status, kStatusBusBusy);
  EXPECT_TRUE(fake_.smbus.empty());
}

class SmbusErrnoTest : public I2cDevAdapterTest, public ::testing::WithParamInterface<ErrnoCase> {};

// The same kernel errors give the same statuses as on a plain I2C bus.
TEST_P(SmbusErrnoTest, TransferErrorsMapAsOnAPlainBus) {
  const ErrnoCase& c = GetParam();
  fake_.nodes[kBus] = SmbusNode();
  fake_.transfer_error = c.error;
  auto adapter = Explicit();
  for (Call call : {Call::kRequestWrite, Call::kRequestRead, Call::kSend, Call::kReceive}) {
    // A send of two bytes has no SMBus twin and would be refused before it reached the fake error,
    // so the send gets one byte here.
    const std::vector<std::uint8_t> bytes = call == Call::kSend
                                                ? std::vector<std::uint8_t>{0x01}
                                                : std::vector<std::uint8_t>{0x30, 0x12};
    EXPECT_EQ(RunTransaction(*adapter, call, 0x70, bytes).status, c.status)
        << static_cast<int>(call);
  }
  // Every one of the four calls got as far as the transfer, which proves that the statuses above
  // come from the scripted error and not from an earlier refusal.
  EXPECT_EQ(fake_.smbus.size(), 4u);
  EXPECT_TRUE(fake_.open_fds.empty());
}

// Drops the cases for Stat, Open and Fstat. Those steps come before the adapter knows which kind
// of bus it has.
std::vector<ErrnoCase> TransferErrnoCases() {
  std::vector<ErrnoCase> cases;
  for (const ErrnoCase& c : kErrnoCases) {
    if (c.stage == Stage::kTransfer) cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Errors, SmbusErrnoTest, ::testing::ValuesIn(TransferErrnoCases()),
                         [](const ::testing::TestParamInfo<ErrnoCase>& info) {
                           return info.param.name;
                         });

// --- The bus lock around each register access ---

constexpr char kBusyBox[] = "message error bus is bussy or occupied";

struct LockCase {
  const char* name;
  bool read;
  // Positive errno values, used in order: {0, ETIMEDOUT} lets the request through and fails the
  // data byte.
  std::deque<int> transfer_errors;  // of the request, then of the data byte or receive
  int busy_tries;                   // flock attempts that find the bus held by another program
  // What the link's register access returns: 0 when it worked and 1 when it failed, whatever the
  // adapter's status was.
  std::uint8_t result;
  std::vector<std::string> expected;  // lock, unlock, transfer, pause and message lines
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class BusLockTest : public I2cDevAdapterTest, public ::testing::WithParamInterface<LockCase> {};

// The lock is taken on its own file of the node (fd 10) before the request (fd 11) and given up
// after the data byte or the receive (fd 12), before any box and before the pause after.
TEST_P(BusLockTest, HeldFromTheRequestToTheDataStepAndReleasedOnEveryPath) {
  const LockCase& c = GetParam();
  fake_.nodes[kBus] = FakeNode{};
  fake_.transfer_errors = c.transfer_errors;
  // Each entry answers one attempt to lock. When they run out the next attempt succeeds, so 30
  // entries mean 31 attempts.
  for (int i = 0; i < c.busy_tries; ++i) fake_.lock_results.push_back(-EWOULDBLOCK);
  auto adapter = Explicit();
  // The sink writes its messages into the fake's own log. That makes it possible to check that the
  // bus is unlocked before a message is shown, which could otherwise stay on screen with the bus
  // still held.
  RecordingSink sink(fake_.calls);
  CameraLink link(
      *adapter,
      [this](int milliseconds) { fake_.calls.push_back("pause " + std::to_string(milliseconds)); },
      sink);

  std::uint8_t out = 0xEE;
  const std::uint8_t result = c.read ? link.ReadCameraRegister(kTargetByte, 0x1b, out)
                                     : link.WriteCameraRegister(kTargetByte, 0x1b, 0x85);
  EXPECT_EQ(result, c.result);
  std::vector<std::string> seen;
  for (const std::string& call : fake_.calls) {
    // The opens, closes and checks of the node are dropped. The prefixes are tested at the start
    // of the line, so "unlock" is not taken for "lock".
    for (const char* prefix : {"lock", "unlock", "rdwr", "pause", "message"}) {
      if (call.rfind(prefix, 0) == 0) {
        seen.push_back(call);
        break;
      }
    }
  }
  // One line for each attempt that found the bus held. The successful attempt, if there is one, is
  // the first entry of c.expected. Parentheses matter here: they select the constructor that
  // repeats a value.
  std::vector<std::string> expected(c.busy_tries, "lock 10 exclusive, no wait");
  expected.insert(expected.end(), c.expected.begin(), c.expected.end());
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(fake_.locked_fds.empty()) << "the bus is never left locked";
  EXPECT_TRUE(fake_.open_fds.empty()) << "nor its lock's file open";
  // A held bus is tried, then there is a sleep, then the next try. 30 busy tries make 30 sleeps.
  // Of 101 tries the last has no sleep after it, so the time is 100 sleeps, the whole of
  // kBusLockWaitMs.
  EXPECT_EQ(fake_.slept_ms, c.busy_tries >= 101 ? kBusLockWaitMs : c.busy_tries * kBusLockPollMs);
}

// The order of a write that works: the pause of 2 between request and data byte falls inside the
// lock, while the pause of 100 afterwards comes when the bus is free again for other programs.
const std::vector<std::string> kLockedWrite = {
    "lock 10 exclusive, no wait", "rdwr 11", "pause 2", "rdwr 12", "unlock 10", "pause 100"};

// A failed request is not followed by its data step, and a failed write skips the pause of 100. A
// read whose receive fails still makes its closing pause of 1, after the messages. In each path
// where the lock was obtained, "unlock 10" stands before the first message.
INSTANTIATE_TEST_SUITE_P(
    Accesses, BusLockTest,
    ::testing::Values(
        LockCase{.name = "Write", .read = false, .result = 0, .expected = kLockedWrite},
        LockCase{.name = "Read",
                 .read = true,
                 .result = 0,
                 .expected = {"lock 10 exclusive, no wait", "rdwr 11", "pause 50", "rdwr 12",
                              "unlock 10", "pause 1"}},
        LockCase{.name = "WriteRequestFails",
                 .read = false,
                 .transfer_errors = {ENXIO},
                 .result = 1,
                 .expected = {"lock 10 exclusive, no wait", "rdwr 11", "unlock 10",
                              "message error: USB_I2C_NACK",
                              "message Is board connected to camera (on?)"}},
        LockCase{.name = "WriteDataByteFails",
                 .read = false,
                 .transfer_errors = {0, ETIMEDOUT},
                 .result = 1,
                 .expected = {"lock 10 exclusive, no wait", "rdwr 11", "pause 2", "rdwr 12",
                              "unlock 10", "message TIMEOUT, no response; break"}},
        LockCase{.name = "ReadRequestFails",
                 .read = true,
                 .transfer_errors = {EAGAIN},
                 .result = 1,
                 .expected = {"lock 10 exclusive, no wait", "rdwr 11", "unlock 10",
                              "message error arbitration problem"}},
        LockCase{.name = "ReadReceiveFails",
                 .read = true,
                 .transfer_errors = {0, ENXIO},
                 .result = 1,
                 .expected = {"lock 10 exclusive, no wait", "rdwr 11", "pause 50", "rdwr 12",
                              "unlock 10", "message error: USB_I2C_NACK",
                              "message Is board connected to camera (on?)", "pause 1"}},
        // Another program held the bus for a while and then let go: the access goes ahead.
        LockCase{.name = "FreedWithinTheWait",
                 .read = false,
                 .busy_tries = 30,
                 .result = 0,
                 .expected = kLockedWrite},
        // Held past the wait: the access fails as a busy bus, untouched and unpaused.
        LockCase{.name = "HeldPastTheWait",
                 .read = false,
                 .busy_tries = 101,
                 .result = 1,
                 .expected = {kBusyBox}},
        LockCase{.name = "ReadHeldPastTheWait",
                 .read = true,
                 .busy_tries = 101,
                 .result = 1,
                 .expected = {kBusyBox}}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return info.param.name; });

TEST_F(I2cDevAdapterTest, HeldBusLeavesTheReadsOutAlone) {
  fake_.nodes[kBus] = FakeNode{};
  // As many refusals as there are attempts within the wait, so the lock is not obtained.
  for (int i = 0; i < 101; ++i) fake_.lock_results.push_back(-EWOULDBLOCK);
  auto adapter = Explicit();
  RecordingSink sink(fake_.calls);
  CameraLink link(
      *adapter, [](int) {}, sink);
  // A marker that differs from the fake's answer 0x5A and from 0. Finding it unchanged proves that
  // the failed read did not write to the caller's variable.
  std::uint8_t out = 0xEE;
  EXPECT_EQ(link.ReadCameraRegister(kTargetByte, 0x1b, out), 1);
  EXPECT_EQ(out, 0xEE);
  EXPECT_EQ(fake_.Count("rdwr"), 0);
}

// The scan's read probe holds the bus around its receive and gives it up with the probe.
TEST_F(I2cDevAdapterTest, ReadProbeHoldsTheBusAroundItsReceive) {
  fake_.nodes[kBus] = FakeNode{};
  auto adapter = Explicit();
  RecordingSink sink(fake_.calls);
  CameraLink link(
      *adapter, [](int) {}, sink);
  EXPECT_TRUE(link.ProbeReadAddress(0x70).answered());
  std::vector<std::string> seen;
  for (const std::string& call : fake_.calls) {
    for (const char* prefix : {"lock", "unlock", "rdwr", "message"}) {
      if (call.rfind(prefix, 0) == 0) {
        // Only the first word is kept, since the order matters here and not the file numbers.
        seen.push_back(call.substr(0, call.find(' ')));
        break;
      }
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"lock", "rdwr", "unlock"}));
  EXPECT_TRUE(fake_.locked_fds.empty());
  EXPECT_TRUE(fake_.open_fds.empty());
  // One lock and one unlock: the probe takes the bus once and does not split its hold.
  EXPECT_EQ(fake_.Count("lock"), 1);
  EXPECT_EQ(fake_.Count("unlock"), 1);
}

struct ProbeLockCase {
  const char* name;
  // Attempts that find the bus held. More than 100 use up the wait, and the probe gives up.
  int busy_tries;
  std::deque<int> transfer_errors;
  bool answered;
  // The lines from the transfer on. Lock attempts are counted separately and do not appear here.
  std::vector<std::string> expected;
};
void PrintTo(const ProbeLockCase& c, std::ostream* os) { *os << c.name; }

class ProbeLockTest : public I2cDevAdapterTest,
                      public ::testing::WithParamInterface<ProbeLockCase> {};

// Each probe pair of the address search is held like a register access, and silent.
TEST_P(ProbeLockTest, EachProbePairHoldsTheBus) {
  const ProbeLockCase& c = GetParam();
  fake_.nodes[kBus] = FakeNode{};
  fake_.transfer_errors = c.transfer_errors;
  for (int i = 0; i < c.busy_tries; ++i) fake_.lock_results.push_back(-EWOULDBLOCK);
  auto adapter = Explicit();
  RecordingSink sink(fake_.calls);
  CameraLink link(
      *adapter,
      [this](int milliseconds) { fake_.calls.push_back("pause " + std::to_string(milliseconds)); },
      sink);
  // A probe reports through its return value alone. The "message" prefix below is there to catch a
  // probe that shows a message, and no case expects one.
  EXPECT_EQ(link.ProbeAddress(0x3A), c.answered);
  std::vector<std::string> seen;
  for (const std::string& call : fake_.calls) {
    for (const char* prefix : {"unlock", "rdwr", "pause", "message"}) {
      if (call.rfind(prefix, 0) == 0) {
        seen.push_back(call);
        break;
      }
    }
  }
  EXPECT_EQ(seen, c.expected);
  // A free bus takes one attempt. With 101 busy tries there is no successful one to add, because
  // the link stops asking after the last.
  EXPECT_EQ(fake_.Count("lock"), c.busy_tries + (c.busy_tries > 100 ? 0 : 1));
  EXPECT_TRUE(fake_.locked_fds.empty());
  EXPECT_TRUE(fake_.open_fds.empty());
}

// When nobody acknowledges the request the receive is skipped, and so are both pauses, which keeps
// a search through many addresses quick. After a receive the pause of 5 follows whether it worked
// or not, and it comes after the unlock.
INSTANTIATE_TEST_SUITE_P(
    Probes, ProbeLockTest,
    ::testing::Values(
        ProbeLockCase{.name = "Answered",
                      .answered = true,
                      .expected = {"rdwr 11", "pause 2", "rdwr 12", "unlock 10", "pause 5"}},
        ProbeLockCase{.name = "NobodyAtTheAddress",
                      .transfer_errors = {ENXIO},
                      .answered = false,
                      .expected = {"rdwr 11", "unlock 10"}},
        ProbeLockCase{.name = "ReceiveFails",
                      .transfer_errors = {0, ENXIO},
                      .answered = false,
                      .expected = {"rdwr 11", "pause 2", "rdwr 12", "unlock 10", "pause 5"}},
        ProbeLockCase{
            .name = "HeldPastTheWait", .busy_tries = 101, .answered = false, .expected = {}}),
    [](const ::testing::TestParamInfo<ProbeLockCase>& info) { return info.param.name; });

// A lock error that is no other program's lock fails the access with its own status.
TEST_F(I2cDevAdapterTest, LockErrorFailsTheAccessAsANoConnection) {
  fake_.nodes[kBus] = FakeNode{};
  // ENOLCK means that the kernel could not provide a lock. Waiting does not help against that, so
  // there must be no second try and no sleep.
  fake_.lock_results = {-ENOLCK};
  auto adapter = Explicit();
  EXPECT_EQ(adapter->LockBus(), kStatusNoConnection);
  // The file opened for the lock has to be closed on this path too, since no UnlockBus will follow
  // a failed lock.
  EXPECT_TRUE(fake_.open_fds.empty());
  EXPECT_EQ(fake_.slept_ms, 0);
}

// A node that is no bus is neither opened nor locked; the access reports it as before.
TEST_F(I2cDevAdapterTest, NoLockOnANodeThatIsRefused) {
  // Major 1 belongs to the memory devices such as /dev/null, so the node is refused on its number
  // before it is opened.
  fake_.nodes[kBus] = Node(S_IFCHR, 1);
  auto adapter = Explicit();
  RecordingSink sink;
  CameraLink link(
      *adapter, [](int) {}, sink);
  EXPECT_EQ(link.WriteCameraRegister(kTargetByte, 0x1b, 0x85), 1);
  // Exactly one message, from the access itself. The attempt to lock must not add one of its own
  // for the same cause.
  EXPECT_EQ(sink.messages, std::vector<std::string>{"init error"});
  EXPECT_EQ(fake_.Count("open"), 0);
  EXPECT_EQ(fake_.Count("lock"), 0);
  EXPECT_EQ(fake_.hints.size(), 1u);
}

TEST_F(I2cDevAdapterTest, UnreachableBusIsReportedByTheAccessNotTheLock) {
  FakeNode node;
  node.open_error = EACCES;
  fake_.nodes[kBus] = node;
  auto adapter = Explicit();
  // LockBus answers 0 although the node could not be opened. Were it to fail here, the caller
  // would report a lock problem and the real cause would be lost; the transaction below reports it
  // as an init error with a single hint.
  EXPECT_EQ(adapter->LockBus(), 0);
  // An unlock without a lock held has to be harmless, as the caller cannot tell from the 0 that
  // nothing was locked.
  adapter->UnlockBus();
  EXPECT_EQ(RunTransaction(*adapter, Call::kRequestWrite, 0x70).status, kStatusInitError);
  EXPECT_EQ(fake_.Count("lock"), 0);
  EXPECT_EQ(fake_.hints.size(), 1u);
}

// --- The lock both adapters hold their node by, nested ---

struct NodeLockCase {
  const char* name;
  // False makes the opener answer -ENOENT, so there is no file that could be locked.
  bool openable = true;
  std::deque<int> lock_results = {};
  // "HHRR", for example, is an access nested in another: two holds, then two releases.
  const char* steps;                   // H: Hold, R: Release, in turn
  std::vector<AdapterStatus> answers;  // what each Hold answered
  int locks;                           // flock attempts
  int unlocks;
  bool held_at_end;
};

void PrintTo(const NodeLockCase& c, std::ostream* out) { *out << c.name; }

class NodeLockTest : public ::testing::TestWithParam<NodeLockCase> {};

// A marker that only StatusOfLockErrno returns. When it appears among the answers, the status has
// come through the function given to Hold and was not made up by the lock.
constexpr AdapterStatus kNoLocksStatus = 77;
AdapterStatus StatusOfLockErrno(int error) { return error == ENOLCK ? kNoLocksStatus : 1; }

TEST_P(NodeLockTest, TheOutermostHoldLocksAndItsReleaseUnlocks) {
  // The answers are gathered outside the block and the checks on locks are made inside it, while
  // the NodeLock still exists. Its destruction is then checked on its own after the block.
  const NodeLockCase& c = GetParam();
  FakeI2cSystem fake;
  fake.nodes[kBus] = FakeNode{};
  fake.lock_results = c.lock_results;
  std::vector<AdapterStatus> answers;
  {
    NodeLock lock(fake);
    for (const char* step = c.steps; *step != '\0'; ++step) {
      if (*step == 'H') {
        // The opener runs when the lock needs a file. A nested Hold must not open a second one,
        // which the count of open files at the end of the block would show.
        answers.push_back(lock.Hold([&] { return c.openable ? fake.Open(kBus, O_RDWR) : -ENOENT; },
                                    StatusOfLockErrno));
      } else {
        lock.Release();
      }
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(fake.Count("lock"), c.locks);
    EXPECT_EQ(fake.Count("unlock"), c.unlocks);
    // Has to be read before the lock is destroyed. The fake does not drop a lock when its file is
    // closed, so afterwards this set could not tell what was held.
    EXPECT_EQ(!fake.locked_fds.empty(), c.held_at_end);
    // Only the file that holds the lock stays open.
    EXPECT_EQ(fake.open_fds.size(), c.held_at_end ? 1u : 0u);
  }
  // A lock still held when its adapter goes is closed with it.
  EXPECT_TRUE(fake.open_fds.empty());
}

// In "HHR" the inner release leaves the lock in place; the second R of "HHRR" gives it up. In
// "HRRH" the surplus R may not push the count below zero: the last H has to lock again, which
// makes 2 locks and 1 unlock. For the busy case the first H uses up 101 attempts and the second
// needs one more, 102 together.
INSTANTIATE_TEST_SUITE_P(
    Holds, NodeLockTest,
    ::testing::Values(NodeLockCase{.name = "OneAccess",
                                   .steps = "HR",
                                   .answers = {0},
                                   .locks = 1,
                                   .unlocks = 1,
                                   .held_at_end = false},
                      NodeLockCase{.name = "AnAccessInsideAnotherKeepsTheLock",
                                   .steps = "HHR",
                                   .answers = {0, 0},
                                   .locks = 1,
                                   .unlocks = 0,
                                   .held_at_end = true},
                      NodeLockCase{.name = "TheOutermostReleaseUnlocks",
                                   .steps = "HHRR",
                                   .answers = {0, 0},
                                   .locks = 1,
                                   .unlocks = 1,
                                   .held_at_end = false},
                      NodeLockCase{.name = "AReleaseTooManyDoesNothing",
                                   .steps = "HRRH",
                                   .answers = {0, 0},
                                   .locks = 2,
                                   .unlocks = 1,
                                   .held_at_end = true},
                      // Held by another program past the wait (1 s in 10 ms tries): busy, and not
                      // counted (the access is not made and releases nothing), so that the next
                      // access locks afresh.
                      NodeLockCase{.name = "BusyIsNotCounted",
                                   .lock_results = std::deque<int>(101, -EWOULDBLOCK),
                                   .steps = "HH",
                                   .answers = {kStatusBusBusy, 0},
                                   .locks = 102,
                                   .unlocks = 0,
                                   .held_at_end = true},
                      NodeLockCase{.name = "AFailingFlockIsTheAdaptersStatus",
                                   .lock_results = {-ENOLCK},
                                   .steps = "H",
                                   .answers = {kNoLocksStatus},
                                   .locks = 1,
                                   .unlocks = 0,
                                   .held_at_end = false},
                      // The access that follows meets the node's failure and reports it itself.
                      NodeLockCase{.name = "ANodeThatCannotBeOpenedHoldsNothing",
                                   .openable = false,
                                   .steps = "HHRR",
                                   .answers = {0, 0},
                                   .locks = 0,
                                   .unlocks = 0,
                                   .held_at_end = false}),
    [](const ::testing::TestParamInfo<NodeLockCase>& info) { return info.param.name; });

// Two programs on one bus, for real: flock(2) on one file through the lock helper alone.
struct ProcessCase {
  const char* name;
  int held_ms;  // how long the other program keeps the lock
  // What LockExclusive returns: 0 with the lock held, or a negative errno.
  int result;
  int at_least_ms;
  int below_ms;
};
void PrintTo(const ProcessCase& c, std::ostream* os) { *os << c.name; }

class BusLockProcessTest : public ::testing::TestWithParam<ProcessCase> {};

// Uses a second process and real time, because the fake can show neither that the kernel keeps two
// programs apart nor how long the wait truly lasts.
TEST_P(BusLockProcessTest, WaitsForTheOtherProgramAtMostTheLockWait) {
  const ProcessCase& c = GetParam();
  TempDir dir;
  const std::string path = (dir.path() / "bus").string();
  WriteFile(path, "");
  int ready[2];
  // The pipe tells the parent when the lock is held. Without it the parent might lock first, and
  // the test would measure nothing.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // Opened after the fork, as a file of the child's own. A flock belongs to the open file, so
    // one inherited across the fork would be shared by both processes and would not keep them
    // apart.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    // A wait of 0 makes a single attempt, as nobody else can hold the new file. The child leaves
    // through _exit so that it does not run the test program's own cleanup, and its exit code
    // tells the parent which step failed.
    if (fd < 0 || LockExclusive(DefaultI2cSystem(), fd, 0) != 0) _exit(2);
    if (write(ready[1], "x", 1) != 1) _exit(3);
    usleep(static_cast<useconds_t>(c.held_ms) * 1000);
    _exit(0);  // the lock goes with the program
  }
  // The parent gives up its copy of the writing end. If the child dies before it writes, read then
  // returns 0 and the test fails instead of hanging.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other program could not lock";
  close(ready[0]);

  // A separate open, for the same reason as in the child: this file competes with the child's for
  // the lock.
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A steady clock, so that a correction of the system time during the wait cannot falsify the
  // measurement.
  const auto start = std::chrono::steady_clock::now();
  const int result = LockExclusive(DefaultI2cSystem(), fd);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  close(fd);
  int status = 0;
  // Waits for the child in both cases, so that none is left behind, and its exit code is checked
  // as well: an error there would make the measured time meaningless.
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(result, c.result);
  EXPECT_GE(waited, c.at_least_ms);
  EXPECT_LT(waited, c.below_ms);
}

// Held for 300 ms, the lock must be had after at least 200 ms; the margin is for the time between
// the child's lock and the start of the parent's clock. Held for 2500 ms, the wait must end with
// -EWOULDBLOCK before 2000 ms, so it ended by its own limit and not because the child let go.
INSTANTIATE_TEST_SUITE_P(Programs, BusLockProcessTest,
                         ::testing::Values(ProcessCase{.name = "FreedWithinTheWait",
                                                       .held_ms = 300,
                                                       .result = 0,
                                                       .at_least_ms = 200,
                                                       .below_ms = kBusLockWaitMs},
                                           ProcessCase{.name = "HeldPastTheWait",
                                                       .held_ms = 2500,
                                                       .result = -EWOULDBLOCK,
                                                       .at_least_ms = kBusLockWaitMs,
                                                       .below_ms = 2000}),
                         [](const ::testing::TestParamInfo<ProcessCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace brelin
