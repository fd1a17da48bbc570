// The slot operations against the simulated camera: what reaches the bus, the pauses, the cache.
#include "link/register_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "link/camera_link.h"
#include "link/sim_camera.h"
#include "link_test_doubles.h"

namespace brelin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::EventLog;
using testing::Hex;
using ::testing::IsEmpty;
using testing::Only;
using testing::RecordingAdapter;
using testing::RecordingPause;
using testing::RecordingSink;
using ::testing::StartsWith;

// A failed bus call puts these two boxes in the log, in this order. The leading "message " belongs
// to the recorded entry, so boxes can be placed among the data calls and pauses.
constexpr const char* kNack = "message error: USB_I2C_NACK";
constexpr const char* kNackHint = "message Is board connected to camera (on?)";
constexpr const char* kReadAllFailed =
    "message Camera settings not correctly read, default values displayed";
// Marks a cache slot as untouched. It cannot be mistaken for a value read from the camera:
// CameraValue gives 0xEE just for register 0xB4, which kRowRegisters does not contain.
constexpr std::uint8_t kStale = 0xEE;

// The register each row reads, in map order; -1 for the rows that cannot be read.
constexpr int kRowRegisters[33] = {0x01, 0x02, 0x1D, 0x1E, 0x04, 0x05, 0x06, 0x09, 0x1B,
                                   0x1C, 0x13, 0x31, 0x33, 0x34, 0x7B, 0x7C, 0x7E, 0x81,
                                   -1,   -1,   -1,   0xFF, 0x42, 0x43, 0x44, 0x45, 0x46,
                                   0x47, 0x60, 0x62, 0x63, 0x64, 0x8B};

// Every register of the camera holds a value of its own, unlike any map default.
std::uint8_t CameraValue(int reg) { return static_cast<std::uint8_t>(reg ^ 0x5A); }

SimConfig Camera(std::vector<SimFault> faults = {}) {
  SimConfig config;
  for (int reg = 0; reg < 256; ++reg) config.power_on[reg] = CameraValue(reg);
  config.faults = std::move(faults);
  return config;
}

// Leaves the rule's count unset, so the fault repeats on every matching call instead of wearing
// out. The default status 14 is also what the simulated camera returns at an address it does not
// own.
SimFault FailAt(SimFault::Call call, std::uint8_t reg, AdapterStatus status = 14) {
  SimFault fault;
  fault.call = call;
  fault.reg = reg;
  fault.status = status;
  return fault;
}

// One camera, link and slot layer wired together for a single test. The whole cache starts at
// kStale, so a slot with another value was written during the test, and the link starts at 0x70,
// where the camera answers.
struct Rig {
  explicit Rig(SimConfig config = Camera()) : sim(std::move(config)) {
    cache.fill(kStale);
    link.SetBusAddress(0x70);
  }
  // The data calls, pauses and boxes; the opening and closing of handles is the transactions'
  // business and is checked with them.
  EventLog Traffic() const {
    return Only(log, {"SendSub", "Send ", "Receive", "pause", "message"});
  }

  // Declaration order is construction order: adapter and sink take log, adapter also takes sim,
  // link is built on adapter and sink, and slots on link and cache. Moving a member above one it
  // uses would hand it an object not yet constructed.
  SimulatedCamera sim;
  EventLog log;
  RecordingAdapter adapter{log, sim};
  RegisterCache cache;
  RecordingSink sink{log};
  CameraLink link{adapter, RecordingPause(log), sink};
  RegisterSlots slots{link, cache};
};

TEST(LoadDefaultSlotsTest, FillsEverySlotFromTheMapWithoutTraffic) {
  Rig rig;
  // Moved away from 0x70 first, so that the check below proves the load itself puts the address
  // back.
  rig.link.SetBusAddress(0x42);
  rig.slots.LoadDefaultSlots();
  // One value per map row, in slot order: AgcUpperLimit, slot 8, gets 0x85. The bus address is not
  // in the list because it lives in the link, so it is checked separately.
  EXPECT_THAT(rig.cache,
              ElementsAre(0x00, 0x29, 0x05, 0x00, 0x78, 0x00, 0x30, 0x40, 0x85, 0x32, 0x00, 0x70,
                          0x00, 0x55, 0xD0, 0x17, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x03, 0x40, 0x1E, 0x55, 0x10));
  EXPECT_EQ(rig.link.bus_address(), 0x70);
  EXPECT_EQ(rig.slots.GetSlot(CameraBusAddress), 0x70);
  EXPECT_THAT(rig.log, IsEmpty());
}

TEST(WriteSlotTest, WritesTheRowsRegisterPausesAndCaches) {
  Rig rig;
  EXPECT_EQ(rig.slots.WriteSlot(FixedGainLow, 0x2b), 0);
  // The request names register 0x1D, then a second call carries the byte. The closing pause of 50
  // belongs to the slot layer, as ReadOnlySlotWriteTest shows by getting it without bus traffic;
  // the pauses of 2 and 100 come with the bus write.
  EXPECT_THAT(rig.Traffic(), ElementsAre("SendSub h 1 0 [30 1d] 2 0 -> 0", "pause 2",
                                         "Send h [2b] 0 1 -> 0", "pause 100", "pause 50"));
  EXPECT_EQ(rig.cache[FixedGainLow], 0x2b);
  EXPECT_EQ(rig.sim.Register(0x1D), 0x2b);
}

class WritableRowTest : public ::testing::TestWithParam<int> {};

// Which rows reach the camera, and at which register: all but the identity and the version.
TEST_P(WritableRowTest, WritesItsOwnRegister) {
  const int slot = GetParam();
  Rig rig;
  EXPECT_EQ(rig.slots.WriteSlot(slot, 0xA7), 0);
  const EventLog requests = Only(rig.log, {"SendSub"});
  if (slot == CameraIdent || slot == SoftwareVersion) {
    EXPECT_THAT(requests, IsEmpty());
    return;
  }
  // kRowRegisters holds the registers for reading, so the three rows marked -1 there need their
  // write registers spelled out. The other rows use one register both ways: slot 2 gives 0x1D and
  // so the bytes [30 1d].
  const int reg = slot == SystemCommand ? 0xF0
                  : slot == AuxFC       ? 0xFC
                  : slot == AuxFD       ? 0xFD
                                        : kRowRegisters[slot];
  EXPECT_THAT(requests, ElementsAre("SendSub h 1 0 [30 " + Hex(reg) + "] 2 0 -> 0"));
}

INSTANTIATE_TEST_SUITE_P(MapRows, WritableRowTest, ::testing::Range(0, kMapRows),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Slot" + std::to_string(info.param);
                         });

struct WriteFailureCase {
  SimFault::Call call;
  EventLog traffic;
};
void PrintTo(const WriteFailureCase& c, std::ostream* os) {
  *os << "failing call " << static_cast<int>(c.call);
}

class WriteSlotFailureTest : public ::testing::TestWithParam<WriteFailureCase> {};

// The cache holds what was asked for even though the camera never took it.
TEST_P(WriteSlotFailureTest, CachesTheNewValueReturnsOneAndSkipsThePause) {
  Rig rig(Camera({FailAt(GetParam().call, 0x1B)}));
  EXPECT_EQ(rig.slots.WriteSlot(AgcUpperLimit, 0x99), 1);
  EXPECT_THAT(rig.Traffic(), ElementsAreArray(GetParam().traffic));
  EXPECT_EQ(rig.slots.GetSlot(AgcUpperLimit), 0x99);
  // The camera still has its power-on value, 0x1B ^ 0x5A = 0x41, while the cache already says
  // 0x99: after a failed write the two disagree.
  EXPECT_EQ(rig.sim.Register(0x1B), CameraValue(0x1B));
}

// A refused request ends the write before the pause of 2 and the data byte. A refused data byte
// has those behind it, but neither the pause of 100 nor the slot layer's 50 follows.
INSTANTIATE_TEST_SUITE_P(
    Failures, WriteSlotFailureTest,
    ::testing::Values(WriteFailureCase{.call = SimFault::Call::kSendSub,
                                       .traffic = {"SendSub h 1 0 [30 1b] 2 0 -> 14", kNack,
                                                   kNackHint}},
                      WriteFailureCase{.call = SimFault::Call::kSend,
                                       .traffic = {"SendSub h 1 0 [30 1b] 2 0 -> 0", "pause 2",
                                                   "Send h [99] 0 1 -> 14", kNack, kNackHint}}));

class ReadOnlySlotWriteTest : public ::testing::TestWithParam<int> {};

TEST_P(ReadOnlySlotWriteTest, PausesWithoutTrafficReturnsZeroAndCaches) {
  Rig rig;
  EXPECT_EQ(rig.slots.WriteSlot(GetParam(), 0x12), 0);
  // The unfiltered log is compared, so this also proves that no handle was opened for a row that
  // cannot be written.
  EXPECT_THAT(rig.log, ElementsAre("pause 50"));
  EXPECT_EQ(rig.cache[GetParam()], 0x12);
}

INSTANTIATE_TEST_SUITE_P(Slots, ReadOnlySlotWriteTest,
                         ::testing::Values(SoftwareVersion, CameraIdent));

class SlotRangeTest : public ::testing::TestWithParam<int> {};

TEST_P(SlotRangeTest, WriteAndReadRefuseSlotsOutsideTheMap) {
  Rig rig;
  const RegisterCache before = rig.cache;
  std::uint8_t out = 0x3c;
  EXPECT_EQ(rig.slots.WriteSlot(GetParam(), 0x12), 1);
  EXPECT_EQ(rig.slots.ReadSlot(GetParam(), out), 1);
  EXPECT_EQ(out, 0x3c);
  EXPECT_EQ(rig.cache, before);
  EXPECT_EQ(rig.link.bus_address(), 0x70);
  EXPECT_THAT(rig.log, IsEmpty());
}

// The bus address has a slot number but no map row, so it is refused here although GetSlot answers
// for it. The others cover the next number up, negatives and the limits of int.
INSTANTIATE_TEST_SUITE_P(Slots, SlotRangeTest,
                         ::testing::Values(CameraBusAddress, 34, -1, 255, INT_MIN, INT_MAX));

TEST(ReadSlotTest, ReadsTheRowsRegisterIntoOutAndTheCache) {
  Rig rig;
  std::uint8_t out = 0;
  EXPECT_EQ(rig.slots.ReadSlot(AgcUpperLimit, out), 0);
  const std::string value = Hex(CameraValue(0x1B));
  // The request of a read is logged with 1 1 where that of a write has 1 0. The first pause of 50
  // lies between request and receive; the last one is the slot layer's, made after a read that
  // succeeded.
  EXPECT_THAT(rig.Traffic(),
              ElementsAre("SendSub h 1 1 [30 1b] 2 0 -> 0", "pause 50",
                          "Receive h 0 1 -> 0 [" + value + "]", "pause 1", "pause 50"));
  EXPECT_EQ(out, CameraValue(0x1B));
  EXPECT_EQ(rig.cache[AgcUpperLimit], CameraValue(0x1B));
}

struct ReadFailureCase {
  SimFault::Call call;
  std::vector<std::string> traffic_tail;  // from the first box on
};
void PrintTo(const ReadFailureCase& c, std::ostream* os) {
  *os << "failing call " << static_cast<int>(c.call);
}

class ReadSlotFailureTest : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReadSlotFailureTest, LeavesTheCacheAndDoesNotPauseAfter) {
  Rig rig(Camera({FailAt(GetParam().call, 0x62)}));
  std::uint8_t out = 0;
  EXPECT_EQ(rig.slots.ReadSlot(DayToNightLevel, out), 1);
  // Unlike a failed write, which caches the value asked for, a failed read leaves the slot as it
  // was.
  EXPECT_EQ(rig.cache[DayToNightLevel], kStale);
  const EventLog traffic = rig.Traffic();
  const auto& tail = GetParam().traffic_tail;
  ASSERT_GE(traffic.size(), tail.size());
  EXPECT_THAT(EventLog(traffic.end() - tail.size(), traffic.end()), ElementsAreArray(tail));
}

// The pause of 1 follows even a failed receive, as part of that bus call. In neither case does the
// slot layer's 50 come at the end.
INSTANTIATE_TEST_SUITE_P(Failures, ReadSlotFailureTest,
                         ::testing::Values(ReadFailureCase{.call = SimFault::Call::kSendSub,
                                                           .traffic_tail = {kNack, kNackHint}},
                                           ReadFailureCase{
                                               .call = SimFault::Call::kReceive,
                                               .traffic_tail = {kNack, kNackHint, "pause 1"}}));

// A row that cannot be read takes whatever the caller's byte held.
TEST(ReadSlotTest, WriteOnlyRowCachesTheCallersByteWithoutTraffic) {
  Rig rig;
  std::uint8_t out = 0x3c;
  EXPECT_EQ(rig.slots.ReadSlot(SystemCommand, out), 0);
  EXPECT_EQ(out, 0x3c);
  EXPECT_EQ(rig.cache[SystemCommand], 0x3c);
  EXPECT_THAT(rig.log, ElementsAre("pause 50"));
}

TEST(GetSlotTest, ReturnsTheCacheForSlotsUpToTheBusAddressAnd0xFFBeyond) {
  Rig rig;
  // Slot n gets 0x40 + n, so neighbours differ and none equals 0xFF, the answer for a slot out of
  // range.
  for (int slot = 0; slot < kMapRows; ++slot) rig.cache[slot] = 0x40 + slot;
  // The bus address is the link's, shown under its slot number.
  rig.link.SetBusAddress(0x40 + CameraBusAddress);
  for (int slot = 0; slot < kCacheSlots; ++slot) EXPECT_EQ(rig.slots.GetSlot(slot), 0x40 + slot);
  for (int slot : {34, 35, -1, INT_MIN, INT_MAX}) EXPECT_EQ(rig.slots.GetSlot(slot), 0xFF) << slot;
  EXPECT_THAT(rig.log, IsEmpty());
}

// The traffic a complete ReadAllSlots makes, row by row.
EventLog CompleteReadTraffic() {
  // Built from kRowRegisters rather than written out: the 30 readable rows give five entries each
  // and the three write-only rows one, 153 in total.
  EventLog traffic;
  for (int reg : kRowRegisters) {
    if (reg >= 0) {
      traffic.push_back("SendSub h 1 1 [30 " + Hex(reg) + "] 2 0 -> 0");
      traffic.push_back("pause 50");
      traffic.push_back("Receive h 0 1 -> 0 [" + Hex(CameraValue(reg)) + "]");
      traffic.push_back("pause 1");
    }
    // Reading in bulk puts 2 after each row, write-only ones included, where a single ReadSlot
    // ends with 50.
    traffic.push_back("pause 2");
  }
  return traffic;
}

TEST(ReadAllSlotsTest, ReadsEveryReadableRowAndZeroesTheWriteOnlyOnes) {
  Rig rig;
  // The camera at 0x70 also answers at 0x71. As this is not the default, the last check shows that
  // a full read keeps the link's address, unlike LoadDefaultSlots.
  rig.link.SetBusAddress(0x71);
  EXPECT_EQ(rig.slots.ReadAllSlots(), 0);
  EXPECT_THAT(rig.Traffic(), ElementsAreArray(CompleteReadTraffic()));
  for (int slot = 0; slot < kMapRows; ++slot) {
    const int reg = kRowRegisters[slot];
    EXPECT_EQ(rig.cache[slot], reg >= 0 ? CameraValue(reg) : 0) << "slot " << slot;
  }
  EXPECT_EQ(rig.cache[SystemCommand], 0);
  EXPECT_EQ(rig.cache[AuxFC], 0);
  EXPECT_EQ(rig.cache[AuxFD], 0);
  EXPECT_EQ(rig.slots.GetSlot(CameraBusAddress), 0x71);
}

struct ReadAllFailureCase {
  const char* name;
  // Index into kRowRegisters. It has to be a readable row, since -1 cast to a byte would become
  // 0xFF, the register of slot 21.
  int failing_slot;
  SimFault::Call call;
  EventLog traffic_tail;  // from the failing row's boxes on, to the end
};
void PrintTo(const ReadAllFailureCase& c, std::ostream* os) { *os << c.name; }

class ReadAllSlotsFailureTest : public ::testing::TestWithParam<ReadAllFailureCase> {};

TEST_P(ReadAllSlotsFailureTest, StopsAtTheFailingRowWithItsMessageLast) {
  const ReadAllFailureCase& c = GetParam();
  const auto reg = static_cast<std::uint8_t>(kRowRegisters[c.failing_slot]);
  Rig rig(Camera({FailAt(c.call, reg)}));
  EXPECT_EQ(rig.slots.ReadAllSlots(), 1);
  for (int slot = 0; slot < kCacheSlots; ++slot) {
    // Rows before the failing one hold what was read, or 0 if write-only. The failing row and
    // those after it keep kStale, and the bus address comes from the link, not from the cache.
    std::uint8_t expected = kStale;
    if (slot == CameraBusAddress) {
      expected = 0x70;
    } else if (slot < c.failing_slot) {
      expected = kRowRegisters[slot] >= 0 ? CameraValue(kRowRegisters[slot]) : 0;
    }
    EXPECT_EQ(rig.slots.GetSlot(slot), expected) << "slot " << slot;
  }
  const EventLog traffic = rig.Traffic();
  const EventLog requests = Only(traffic, {"SendSub"});
  ASSERT_FALSE(requests.empty());
  // The last request on the bus is the failing row's, so no later row was tried. StartsWith leaves
  // out the status, which is 14 or 0 depending on which call the case makes fail.
  EXPECT_THAT(requests.back(), StartsWith("SendSub h 1 1 [30 " + Hex(reg) + "]"));
  ASSERT_GE(traffic.size(), c.traffic_tail.size());
  EXPECT_THAT(EventLog(traffic.end() - c.traffic_tail.size(), traffic.end()),
              ElementsAreArray(c.traffic_tail));
}

// The pause of 2 comes after the failing row too, before the slot layer's own box. With a failed
// receive, that call's pause of 1 precedes it.
INSTANTIATE_TEST_SUITE_P(
    Failures, ReadAllSlotsFailureTest,
    ::testing::Values(ReadAllFailureCase{.name = "FifthRowReceive",
                                         .failing_slot = 4,
                                         .call = SimFault::Call::kReceive,
                                         .traffic_tail = {kNack, kNackHint, "pause 1", "pause 2",
                                                          kReadAllFailed}},
                      ReadAllFailureCase{.name = "FifthRowRequest",
                                         .failing_slot = 4,
                                         .call = SimFault::Call::kSendSub,
                                         .traffic_tail = {"SendSub h 1 1 [30 04] 2 0 -> 14", kNack,
                                                          kNackHint, "pause 2", kReadAllFailed}},
                      ReadAllFailureCase{.name = "FirstRow",
                                         .failing_slot = 0,
                                         .call = SimFault::Call::kSendSub,
                                         .traffic_tail = {"SendSub h 1 1 [30 01] 2 0 -> 14", kNack,
                                                          kNackHint, "pause 2", kReadAllFailed}},
                      // Right after the write-only rows, which are already stored as 0.
                      ReadAllFailureCase{
                          .name = "RowAfterTheWriteOnlyRows",
                          .failing_slot = 21,
                          .call = SimFault::Call::kReceive,
                          .traffic_tail = {kNack, kNackHint, "pause 1", "pause 2", kReadAllFailed}},
                      ReadAllFailureCase{.name = "LastRow",
                                         .failing_slot = 32,
                                         .call = SimFault::Call::kReceive,
                                         .traffic_tail = {kNack, kNackHint, "pause 1", "pause 2",
                                                          kReadAllFailed}}),
    [](const ::testing::TestParamInfo<ReadAllFailureCase>& info) { return info.param.name; });

// The loop under ReadAllSlots leaves the wording to its caller: the same traffic up to the
// failing row's bus errors, its slot returned, and no word of its own.
TEST(ReadMappedRowsTest, ReturnsTheFailingSlotAndSaysNothingOfItsOwn) {
  Rig rig(Camera({FailAt(SimFault::Call::kReceive, 0x04)}));
  // Register 0x04 is the fifth row's, so slots 0 to 3 have been read and cached by then,
  // FixedGainHigh being the last of them.
  EXPECT_EQ(rig.slots.ReadMappedRows(), ShutterWbMode);
  EXPECT_THAT(Only(rig.log, {"message"}), ElementsAre(kNack, kNackHint));
  EXPECT_EQ(rig.cache[ShutterWbMode], kStale);
  EXPECT_EQ(rig.cache[FixedGainHigh], CameraValue(0x1E));
}

TEST(ReadMappedRowsTest, AllRowsReadGivesNoFailedRow) {
  Rig rig;
  EXPECT_EQ(rig.slots.ReadMappedRows(), kNoFailedRow);
  EXPECT_THAT(rig.Traffic(), ElementsAreArray(CompleteReadTraffic()));
}

// An absent camera: the first row fails, one message of the slot layer follows its bus errors.
TEST(ReadAllSlotsTest, AbsentCameraGivesTheMessageOnce) {
  SimConfig config = Camera();
  config.addresses.clear();
  Rig rig(std::move(config));
  EXPECT_EQ(rig.slots.ReadAllSlots(), 1);
  EXPECT_THAT(Only(rig.log, {"message"}), ElementsAre(kNack, kNackHint, kReadAllFailed));
}

}  // namespace
}  // namespace brelin
