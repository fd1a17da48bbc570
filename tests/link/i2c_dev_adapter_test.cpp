// Tests of the i2c-dev backend: the bus messages it sends, its status codes, the buses it picks
// and the nodes it refuses to touch.
#include "link/i2c_dev_adapter.h"

#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brelin {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kFullI2c = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;

// What a path looks like to the fake kernel.
struct FakeNode {
  mode_t type = S_IFCHR;
  unsigned major = 89;
  unsigned minor = 3;
  int stat_error = 0;
  int open_error = 0;
  int fstat_error = 0;
  int functions_error = 0;
  unsigned long functions = kFullI2c;
};

struct BusMessage {
  int fd;
  unsigned addr;
  unsigned flags;
  std::vector<std::uint8_t> bytes;  // written bytes, or as many zeros as were read
};

// Stands in for the kernel: nodes by path, a log of calls, the I2C messages that reached the bus.
class FakeI2cSystem : public I2cSystem {
 public:
  std::map<std::string, FakeNode> nodes;
  int transfer_error = 0;
  std::uint8_t answer = 0x5A;  // the byte every read message receives

  std::vector<std::string> calls;
  std::vector<std::vector<BusMessage>> transfers;  // one entry per I2C_RDWR, its messages
  std::set<int> open_fds;
  std::vector<std::string> hints;

  int Count(const std::string& prefix) const {
    int count = 0;
    for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  int Open(const char* path, int /*flags*/) override {
    calls.push_back(std::string("open ") + path);
    auto node = nodes.find(path);
    if (node == nodes.end()) return -ENOENT;
    if (node->second.open_error != 0) return -node->second.open_error;
    int fd = next_fd_++;
    open_fds.insert(fd);
    fd_nodes_[fd] = &node->second;
    return fd;
  }

  int Close(int fd) override {
    calls.push_back("close " + std::to_string(fd));
    return open_fds.erase(fd) == 1 ? 0 : -EBADF;
  }

  int Ioctl(int fd, unsigned long request, void* arg) override {
    if (open_fds.count(fd) == 0) {
      calls.push_back("ioctl on a closed fd");
      return -EBADF;
    }
    const FakeNode& node = *fd_nodes_[fd];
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
      for (__u32 i = 0; i < data->nmsgs; ++i) {
        const i2c_msg& msg = data->msgs[i];
        BusMessage message{fd, msg.addr, msg.flags, {}};
        if (msg.flags & I2C_M_RD) {
          message.bytes.assign(msg.len, 0);
          if (transfer_error == 0) std::fill(msg.buf, msg.buf + msg.len, answer);
        } else {
          message.bytes.assign(msg.buf, msg.buf + msg.len);
        }
        messages.push_back(message);
      }
      transfers.push_back(messages);
      if (transfer_error != 0) return -transfer_error;
      return static_cast<int>(data->nmsgs);
    }
    calls.push_back("ioctl " + std::to_string(request));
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

  int Fstat(int fd, struct stat* info) override {
    calls.push_back("fstat " + std::to_string(fd));
    if (open_fds.count(fd) == 0) return -EBADF;
    if (fd_nodes_[fd]->fstat_error != 0) return -fd_nodes_[fd]->fstat_error;
    Describe(*fd_nodes_[fd], info);
    return 0;
  }

  void Hint(const std::string& line) override { hints.push_back(line); }

 private:
  static void Describe(const FakeNode& node, struct stat* info) {
    *info = {};
    info->st_mode = node.type | 0660;
    if (node.type == S_IFCHR) info->st_rdev = makedev(node.major, node.minor);
  }

  int next_fd_ = 10;
  std::map<int, FakeNode*> fd_nodes_;
};

// Records every call on its way to the real system calls.
class RecordingRealSystem : public I2cSystem {
 public:
  std::vector<unsigned long> ioctls;
  std::vector<std::string> opened;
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
  void Hint(const std::string& line) override { hints.push_back(line); }
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "i2c_dev_adapter_test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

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
  std::string parent;  // the adapter's parent device under devices/
  std::string name;
};

void AddBus(const fs::path& root, const SysfsBus& bus) {
  const std::string bus_name = "i2c-" + std::to_string(bus.number);
  const fs::path adapter = root / "devices" / bus.parent / bus_name;
  const fs::path class_device = adapter / "i2c-dev" / bus_name;
  fs::create_directories(class_device);
  if (!bus.name.empty()) WriteFile(class_device / "name", bus.name + "\n");
  fs::create_directory_symlink("../../../" + bus_name, class_device / "device");
  fs::create_directories(root / "class" / "i2c-dev");
  fs::create_directory_symlink(fs::relative(class_device, root / "class" / "i2c-dev"),
                               root / "class" / "i2c-dev" / bus_name);
}

constexpr char kPciSmbus[] = "pci0000:00/0000:00:1f.4";
constexpr char kDisplayDdc[] = "pci0000:00/0000:00:02.0/drm/card0/card0-DP-1";
constexpr char kUsbPort2[] = "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:10C4:EA90.0001";
constexpr char kUsbPort3[] = "pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/0003:10C4:EA90.0002";

// One whole transaction as the camera link runs it.
struct Transaction {
  AdapterStatus status;
  std::uint8_t received;
};
enum class Call { kRequestWrite, kRequestRead, kSend, kReceive };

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
      result.status = adapter.Receive(handle, &result.received, 0, 1);
      break;
  }
  adapter.IICClose(handle);
  return result;
}

constexpr char kBus[] = "/dev/i2c-3";

class I2cDevAdapterTest : public ::testing::Test {
 protected:
  std::unique_ptr<Adapter> Explicit(const std::string& device = kBus) {
    return MakeI2cDevAdapter(device, fake_, (sysfs_.path() / "class" / "i2c-dev").string(), "/dev");
  }

  FakeI2cSystem fake_;
  TempDir sysfs_;
};

// --- The message each data call puts on the bus ---

struct MessageCase {
  const char* name;
  Call call;
  std::uint32_t init_address;
  std::optional<std::uint32_t> set_address;
  std::vector<std::uint8_t> bytes;
  unsigned bus_address;
  unsigned flags;
  std::vector<std::uint8_t> sent;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageTest : public I2cDevAdapterTest, public ::testing::WithParamInterface<MessageCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Calls, MessageTest,
    ::testing::Values(
        MessageCase{"RequestBeforeWrite",
                    Call::kRequestWrite,
                    0x70,
                    0x70,
                    {0x30, 0x12},
                    0x38,
                    0,
                    {0x30, 0x12}},
        MessageCase{"RequestBeforeReadIsTheSameWrite",
                    Call::kRequestRead,
                    0x70,
                    0x70,
                    {0x31, 0xF0},
                    0x38,
                    0,
                    {0x31, 0xF0}},
        MessageCase{"DataByte", Call::kSend, 0x70, 0x70, {0xA5}, 0x38, 0, {0xA5}},
        MessageCase{
            "ReceiveAtReadAddress", Call::kReceive, 0x71, std::nullopt, {}, 0x38, I2C_M_RD, {0x00}},
        MessageCase{
            "OnlyTheLowByteOfTheAddressCounts", Call::kSend, 0x1FC, 0x1FC, {0x01}, 0x7E, 0, {0x01}},
        MessageCase{
            "SetAddressDecidesTheTarget", Call::kSend, 0x00, 0x42, {0x07}, 0x21, 0, {0x07}}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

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
  fake_.nodes[kBus] = node;
  if (c.stage == Stage::kTransfer) fake_.transfer_error = c.error;
  auto adapter = Explicit();

  for (Call call : {Call::kRequestWrite, Call::kRequestRead, Call::kSend, Call::kReceive}) {
    EXPECT_EQ(RunTransaction(*adapter, call, 0x70).status, c.status) << static_cast<int>(call);
  }
  EXPECT_TRUE(fake_.open_fds.empty()) << "every opened bus is closed again";
  EXPECT_EQ(fake_.Count("rdwr"), c.stage == Stage::kTransfer ? 4 : 0);
  if (c.stage == Stage::kTransfer) {
    EXPECT_TRUE(fake_.hints.empty()) << "a failing camera is no setup problem";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrnoTest,
    ::testing::Values(ErrnoCase{"NoNodeAtStat", Stage::kStat, ENOENT, kStatusDeviceNotFound},
                      ErrnoCase{"AccessAtStat", Stage::kStat, EACCES, kStatusInitError},
                      ErrnoCase{"NoNodeAtOpen", Stage::kOpen, ENOENT, kStatusDeviceNotFound},
                      ErrnoCase{"NoDriverAtOpen", Stage::kOpen, ENODEV, kStatusDeviceNotFound},
                      ErrnoCase{"GoneAdapterAtOpen", Stage::kOpen, ENXIO, kStatusNack},
                      ErrnoCase{"PermissionAtOpen", Stage::kOpen, EACCES, kStatusInitError},
                      ErrnoCase{"NotPermittedAtOpen", Stage::kOpen, EPERM, kStatusInitError},
                      ErrnoCase{"BusyAtOpen", Stage::kOpen, EBUSY, kStatusBusBusy},
                      ErrnoCase{"IoAtOpen", Stage::kOpen, EIO, kStatusNoConnection},
                      ErrnoCase{"IoAtFstat", Stage::kFstat, EIO, kStatusNoConnection},
                      ErrnoCase{"NoAcknowledge", Stage::kTransfer, ENXIO, kStatusNack},
                      ErrnoCase{"RemoteIo", Stage::kTransfer, EREMOTEIO, kStatusNack},
                      ErrnoCase{"TimedOut", Stage::kTransfer, ETIMEDOUT, kStatusTimeout},
                      ErrnoCase{"LostArbitration", Stage::kTransfer, EAGAIN, kStatusArbitration},
                      ErrnoCase{"Busy", Stage::kTransfer, EBUSY, kStatusBusBusy},
                      ErrnoCase{"AdapterUnplugged", Stage::kTransfer, ENODEV,
                                kStatusDeviceNotFound},
                      ErrnoCase{"Permission", Stage::kTransfer, EPERM, kStatusInitError},
                      ErrnoCase{"OtherIoError", Stage::kTransfer, EIO, kStatusNoConnection},
                      ErrnoCase{"Protocol", Stage::kTransfer, EPROTO, kStatusNoConnection},
                      ErrnoCase{"Invalid", Stage::kTransfer, EINVAL, kStatusNoConnection}),
    [](const ::testing::TestParamInfo<ErrnoCase>& info) { return info.param.name; });

// --- Nodes that are no I2C bus ---

struct RefusalCase {
  const char* name;
  FakeNode node;
  bool opened;  // whether the node is open()ed at all before it is refused
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public I2cDevAdapterTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusedWithInitErrorAndNeverSentTo) {
  const RefusalCase& c = GetParam();
  fake_.nodes[kBus] = c.node;
  auto adapter = Explicit();
  for (Call call : {Call::kRequestWrite, Call::kSend, Call::kReceive, Call::kSend}) {
    EXPECT_EQ(RunTransaction(*adapter, call, 0x70).status, kStatusInitError);
  }
  EXPECT_EQ(fake_.Count("rdwr"), 0);
  EXPECT_EQ(fake_.Count("ioctl"), 0);
  EXPECT_EQ(fake_.Count("funcs"), c.node.major == 89 && c.node.type == S_IFCHR ? 1 : 0)
      << "no I2C request number reaches a foreign device";
  EXPECT_EQ(fake_.Count("stat"), 1) << "the verdict is kept for the run";
  EXPECT_EQ(fake_.Count("open"), c.opened ? 1 : 0);
  EXPECT_TRUE(fake_.open_fds.empty());
  ASSERT_EQ(fake_.hints.size(), 1u);
  EXPECT_NE(fake_.hints[0].find(kBus), std::string::npos) << fake_.hints[0];
  EXPECT_NE(fake_.hints[0].find("BRELIN_I2C_DEVICE=sim"), std::string::npos) << fake_.hints[0];
}

FakeNode Node(mode_t type, unsigned major, int functions_error = 0,
              unsigned long functions = kFullI2c) {
  FakeNode node;
  node.type = type;
  node.major = major;
  node.functions_error = functions_error;
  node.functions = functions;
  return node;
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, RefusalTest,
    ::testing::Values(RefusalCase{"RegularFile", Node(S_IFREG, 0), false},
                      RefusalCase{"Directory", Node(S_IFDIR, 0), false},
                      RefusalCase{"DevNull", Node(S_IFCHR, 1), false},
                      RefusalCase{"Terminal", Node(S_IFCHR, 4), false},
                      RefusalCase{"BlockDevice", Node(S_IFBLK, 89), false},
                      RefusalCase{"I2cMajorWithoutI2cAnswer", Node(S_IFCHR, 89, ENOTTY), true},
                      RefusalCase{"SmbusOnlyController",
                                  Node(S_IFCHR, 89, 0, I2C_FUNC_SMBUS_BYTE_DATA), true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(I2cDevRealSystemTest, FilesAndOtherDevicesAreRefusedAndLeftUntouched) {
  TempDir dir;
  const fs::path file = dir.path() / "i2c-3";
  const std::string content = "camera settings\n";
  WriteFile(file, content);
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
    EXPECT_TRUE(system.ioctls.empty());
    EXPECT_TRUE(system.opened.empty());
    EXPECT_EQ(system.hints.size(), 1u);
  }
  // Through the factory a real run uses, too.
  auto adapter = MakeI2cDevAdapter(file.string());
  EXPECT_EQ(RunTransaction(*adapter, Call::kSend, 0x70, {0x55}).status, kStatusInitError);
  EXPECT_EQ(ReadFile(file), content);
  EXPECT_EQ(fs::last_write_time(file), written);
}

// --- Finding the board ---

struct DiscoveryCase {
  const char* name;
  std::vector<SysfsBus> buses;
  std::optional<int> chosen;
  std::string description;  // after the node path, or the whole text when none is chosen
};
void PrintTo(const DiscoveryCase& c, std::ostream* os) { *os << c.name; }

class DiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTest, PicksTheFirstUsbBusByNumber) {
  const DiscoveryCase& c = GetParam();
  TempDir sysfs;
  fs::create_directories(sysfs.path() / "class" / "i2c-dev");
  for (const SysfsBus& bus : c.buses) AddBus(sysfs.path(), bus);
  // Entries of the class directory that are no bus.
  WriteFile(sysfs.path() / "class" / "i2c-dev" / "i2c-x", "");
  FakeI2cSystem fake;
  const std::string dev_root = "/devroot";
  for (const SysfsBus& bus : c.buses) {
    fake.nodes[dev_root + "/i2c-" + std::to_string(bus.number)] = FakeNode{};
  }

  auto adapter = MakeI2cDevAdapter(std::nullopt, fake,
                                   (sysfs.path() / "class" / "i2c-dev").string(), dev_root);
  Transaction result = RunTransaction(*adapter, Call::kSend, 0x70, {0x01});

  if (c.chosen) {
    const std::string node = dev_root + "/i2c-" + std::to_string(*c.chosen);
    EXPECT_EQ(adapter->Describe(), node + c.description);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fake.Count("open"), 1);
    EXPECT_EQ(fake.Count("open " + node), 1);
  } else {
    EXPECT_EQ(adapter->Describe(), c.description);
    EXPECT_EQ(result.status, kStatusDeviceNotFound);
    EXPECT_TRUE(fake.calls.empty()) << "no bus is touched when none sits on USB";
    EXPECT_EQ(fake.hints.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, DiscoveryTest,
    ::testing::Values(DiscoveryCase{"FirstUsbBus",
                                    {{0, kPciSmbus, "SMBus I801 adapter at efa0"},
                                     {2, kUsbPort3, "CP2112 SMBus Bridge on hidraw1"},
                                     {1, kUsbPort2, "CP2112 SMBus Bridge"}},
                                    1,
                                    " (CP2112 SMBus Bridge)"},
                      DiscoveryCase{"NumericNotTextOrder",
                                    {{0, kPciSmbus, "SMBus I801 adapter at efa0"},
                                     {10, kUsbPort2, "Second bridge"},
                                     {9, kUsbPort3, "First bridge"}},
                                    9,
                                    " (First bridge)"},
                      DiscoveryCase{"WithoutName", {{4, kUsbPort2, ""}}, 4, ""},
                      DiscoveryCase{"NeverThePcsOwnBuses",
                                    {{0, kPciSmbus, "SMBus I801 adapter at efa0"},
                                     {1, kDisplayDdc, "i915 gmbus dpb"}},
                                    std::nullopt,
                                    "no I2C adapter found"},
                      DiscoveryCase{
                          "EmptyClassDirectory", {}, std::nullopt, "no I2C adapter found"}),
    [](const ::testing::TestParamInfo<DiscoveryCase>& info) { return info.param.name; });

TEST(I2cDevDiscoveryTest, BoardPluggedInLaterIsFoundByTheNextTransaction) {
  TempDir sysfs;
  AddBus(sysfs.path(), {0, kPciSmbus, "SMBus I801 adapter at efa0"});
  FakeI2cSystem fake;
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
  EXPECT_EQ(Explicit("/dev/i2c-8")->Describe(), "/dev/i2c-8");

  // A udev symlink is named as given, with the name of the bus it leads to.
  TempDir dev;
  WriteFile(dev.path() / "i2c-3", "");
  fs::create_symlink("i2c-3", dev.path() / "brelin-camera");
  const std::string link = (dev.path() / "brelin-camera").string();
  EXPECT_EQ(Explicit(link)->Describe(), link + " (CP2112 SMBus Bridge)");
}

// --- The one line of advice ---

struct HintCase {
  const char* name;
  bool sysfs_present;
  std::vector<SysfsBus> buses;
  std::optional<std::string> device;
  int open_error;
  AdapterStatus status;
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
    node.open_error = c.open_error;
    fake.nodes[*c.device] = node;
  }
  auto adapter = MakeI2cDevAdapter(c.device, fake, sysfs.string(), "/dev");

  for (Call call : {Call::kRequestWrite, Call::kSend, Call::kRequestRead, Call::kReceive}) {
    EXPECT_EQ(RunTransaction(*adapter, call, 0x70).status, c.status);
  }
  ASSERT_EQ(fake.hints.size(), 1u);
  const std::string& hint = fake.hints[0];
  EXPECT_EQ(hint.find('\n'), std::string::npos);
  std::vector<std::string> mentions = c.mentions;
  mentions.push_back("BRELIN_I2C_DEVICE=/dev/i2c-N");
  mentions.push_back("BRELIN_I2C_DEVICE=sim");
  for (const std::string& text : mentions) EXPECT_NE(hint.find(text), std::string::npos) << hint;
}

INSTANTIATE_TEST_SUITE_P(
    Problems, HintTest,
    ::testing::Values(
        HintCase{"ModuleNotLoaded",
                 false,
                 {},
                 std::nullopt,
                 0,
                 kStatusDeviceNotFound,
                 {"sudo modprobe i2c-dev", "i2c-dev"}},
        HintCase{"NoUsbBus",
                 true,
                 {{0, kPciSmbus, "SMBus I801 adapter at efa0"}, {1, kDisplayDdc, "i915 gmbus"}},
                 std::nullopt,
                 0,
                 kStatusDeviceNotFound,
                 {"i2c-0", "i2c-1", "USB"}},
        HintCase{"NoPermission",
                 true,
                 {},
                 "/dev/i2c-3",
                 EACCES,
                 kStatusInitError,
                 {"/dev/i2c-3", "i2c group"}},
        HintCase{
            "NodeMissing", true, {}, "/dev/i2c-9", ENOENT, kStatusDeviceNotFound, {"/dev/i2c-9"}}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brelin
