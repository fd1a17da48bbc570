// Register transactions seen from the bus: every adapter call, pause and box, in order.
#include "link/camera_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>

#include "link/register_map.h"
#include "tests/link/link_test_doubles.h"

namespace brelin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::EventLog;
using ::testing::IsEmpty;
using testing::Only;
using testing::RecordingAdapter;
using testing::RecordingPause;
using testing::RecordingSink;

constexpr const char* kNack = "message error: USB_I2C_NACK";
constexpr const char* kNackHint = "message Is board connected to camera (on?)";
constexpr const char* kNoBoard = "message  error: no (correct)connection PC to USB-I2C board";
constexpr const char* kNoBoardHint =
    "message  Check if board is connected to PC and/or verify driver";

struct Rig {
  explicit Rig(std::uint8_t bus_address = 0x70) { cache.slots[CameraBusAddress] = bus_address; }
  EventLog log;
  RecordingAdapter adapter{log};
  RegisterCache cache;
  RecordingSink sink{log};
  CameraLink link{adapter, cache, RecordingPause(log), sink};
};

struct TransactionCase {
  const char* name;
  bool read;  // ReadCameraRegister, else WriteCameraRegister
  std::uint8_t target;
  std::uint8_t reg;
  std::uint8_t value;  // the byte written; unused by a read
  std::deque<AdapterStatus> sendsub;
  std::deque<AdapterStatus> send;
  std::deque<AdapterStatus> receive;
  std::deque<std::uint8_t> receive_bytes;
  std::uint8_t result;
  std::optional<std::uint8_t> out;  // a read's out afterwards; it starts at 0xEE
  EventLog expected;
};

class TransactionTest : public ::testing::TestWithParam<TransactionCase> {};

TEST_P(TransactionTest, MakesExactlyTheseCallsPausesAndMessages) {
  const TransactionCase& c = GetParam();
  Rig rig;
  rig.adapter.sendsub_statuses = c.sendsub;
  rig.adapter.send_statuses = c.send;
  rig.adapter.receive_statuses = c.receive;
  rig.adapter.receive_bytes = c.receive_bytes;
  std::uint8_t out = 0xEE;
  const std::uint8_t result = c.read ? rig.link.ReadCameraRegister(c.target, c.reg, out)
                                     : rig.link.WriteCameraRegister(c.target, c.reg, c.value);
  EXPECT_EQ(result, c.result);
  EXPECT_THAT(rig.log, ElementsAreArray(c.expected));
  if (c.read) {
    EXPECT_EQ(out, c.out.value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transactions, TransactionTest,
    ::testing::Values(
        TransactionCase{
            "WriteSucceeds",
            false,
            0x30,
            0x02,
            0x2b,
            {},
            {},
            {},
            {},
            0,
            std::nullopt,
            {"IICInit 70 20000 1000", "SetAddress h 70", "SendSub h 1 0 [30 02] 2 0 -> 0",
             "IICClose h", "pause 2", "IICInit 70 20000 1000", "SetAddress h 70",
             "Send h [2b] 0 1 -> 0", "IICClose h", "pause 100"}},
        // The console hands its own first byte in place of the panel's.
        TransactionCase{
            "WriteSendsTheCallersTargetByte",
            false,
            0x5a,
            0xf0,
            0x02,
            {},
            {},
            {},
            {},
            0,
            std::nullopt,
            {"IICInit 70 20000 1000", "SetAddress h 70", "SendSub h 1 0 [5a f0] 2 0 -> 0",
             "IICClose h", "pause 2", "IICInit 70 20000 1000", "SetAddress h 70",
             "Send h [02] 0 1 -> 0", "IICClose h", "pause 100"}},
        TransactionCase{"WriteRequestFailsSendsNoDataAndDoesNotPause",
                        false,
                        0x30,
                        0x02,
                        0x2b,
                        {14},
                        {},
                        {},
                        {},
                        1,
                        std::nullopt,
                        {"IICInit 70 20000 1000", "SetAddress h 70",
                         "SendSub h 1 0 [30 02] 2 0 -> 14", "IICClose h", kNack, kNackHint}},
        TransactionCase{
            "WriteDataFailsWithoutThePauseAfter",
            false,
            0x30,
            0x1b,
            0x85,
            {},
            {4},
            {},
            {},
            1,
            std::nullopt,
            {"IICInit 70 20000 1000", "SetAddress h 70", "SendSub h 1 0 [30 1b] 2 0 -> 0",
             "IICClose h", "pause 2", "IICInit 70 20000 1000", "SetAddress h 70",
             "Send h [85] 0 1 -> 4", "IICClose h", "message TIMEOUT, no response; break"}},
        TransactionCase{
            "ReadSucceeds",
            true,
            0x30,
            0x1b,
            0,
            {},
            {},
            {},
            {0x9c},
            0,
            0x9c,
            {"IICInit 70 20000 1000", "SetAddress h 70", "SendSub h 1 1 [30 1b] 2 0 -> 0",
             "IICClose h", "pause 50", "IICInit 71 20000 1000", "Receive h 0 1 -> 0 [9c]",
             "IICClose h", "pause 1"}},
        // Bit 0 of the first byte goes out as the caller set it.
        TransactionCase{
            "ReadSendsTheCallersTargetByteUnchanged",
            true,
            0x31,
            0xff,
            0,
            {},
            {},
            {},
            {0x14},
            0,
            0x14,
            {"IICInit 70 20000 1000", "SetAddress h 70", "SendSub h 1 1 [31 ff] 2 0 -> 0",
             "IICClose h", "pause 50", "IICInit 71 20000 1000", "Receive h 0 1 -> 0 [14]",
             "IICClose h", "pause 1"}},
        TransactionCase{"ReadRequestFailsLeavesOutAndDoesNotPause",
                        true,
                        0x30,
                        0x04,
                        0,
                        {1},
                        {},
                        {},
                        {0x9c},
                        1,
                        0xEE,
                        {"IICInit 70 20000 1000", "SetAddress h 70",
                         "SendSub h 1 1 [30 04] 2 0 -> 1", "IICClose h", kNoBoard, kNoBoardHint}},
        TransactionCase{
            "ReadReceiveFailsStillWritesOutAndPauses",
            true,
            0x30,
            0x04,
            0,
            {},
            {},
            {14},
            {0x5a},
            1,
            0x5a,
            {"IICInit 70 20000 1000", "SetAddress h 70", "SendSub h 1 1 [30 04] 2 0 -> 0",
             "IICClose h", "pause 50", "IICInit 71 20000 1000", "Receive h 0 1 -> 14 [5a]",
             "IICClose h", kNack, kNackHint, "pause 1"}}),
    [](const ::testing::TestParamInfo<TransactionCase>& info) { return info.param.name; });

// A failed first transaction must not leave its failed flag behind for the second one: a write
// and a read that succeed after an earlier failure on the same link report success.
TEST(CameraLinkTest, EachOperationStartsClean) {
  Rig rig;
  rig.adapter.send_statuses = {12};
  EXPECT_EQ(rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29), 1);
  EXPECT_EQ(rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29), 0);
  rig.adapter.receive_statuses = {13};
  std::uint8_t out = 0;
  EXPECT_EQ(rig.link.ReadCameraRegister(kTargetByte, 0x02, out), 1);
  EXPECT_EQ(rig.link.ReadCameraRegister(kTargetByte, 0x02, out), 0);
  EXPECT_THAT(Only(rig.log, {"message"}),
              ElementsAre("message USB_WRITE_ERROR", "message USB_READ_ERROR"));
}

struct AddressCase {
  std::uint8_t slot_value;
  const char* write;
  const char* read;
};

class BusAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Every transaction takes its addresses from slot 33; its bit 0 has no effect.
TEST_P(BusAddressTest, TransactionsUseTheWriteAndReadAddressOfTheSlot) {
  const AddressCase& c = GetParam();
  Rig rig(c.slot_value);
  std::uint8_t out = 0;
  rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29);
  rig.link.ReadCameraRegister(kTargetByte, 0x02, out);
  const std::string w = c.write;
  EXPECT_THAT(Only(rig.log, {"IICInit", "SetAddress"}),
              ElementsAre("IICInit " + w + " 20000 1000", "SetAddress h " + w,
                          "IICInit " + w + " 20000 1000", "SetAddress h " + w,
                          "IICInit " + w + " 20000 1000", "SetAddress h " + w,
                          "IICInit " + std::string(c.read) + " 20000 1000"));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BusAddressTest,
    ::testing::Values(AddressCase{0x70, "70", "71"}, AddressCase{0x71, "70", "71"},
                      AddressCase{0x42, "42", "43"}, AddressCase{0x43, "42", "43"},
                      AddressCase{0x00, "00", "01"}, AddressCase{0xff, "fe", "ff"}));

// The address is looked up per transaction, so a changed slot takes effect at once.
TEST(CameraLinkTest, BusAddressIsReadAtEveryTransaction) {
  Rig rig;
  rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29);
  rig.cache.slots[CameraBusAddress] = 0x52;
  rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29);
  EXPECT_THAT(Only(rig.log, {"IICInit"}),
              ElementsAre("IICInit 70 20000 1000", "IICInit 70 20000 1000", "IICInit 52 20000 1000",
                          "IICInit 52 20000 1000"));
}

struct ErrorCase {
  AdapterStatus code;
  std::vector<std::string> texts;
};

std::vector<ErrorCase> ErrorCases() {
  std::vector<ErrorCase> cases = {
      {2, {"error ILLEGAL_BIT"}},
      {3, {"error arbitration problem"}},
      {4, {"TIMEOUT, no response; break"}},
      {5, {"not a correct acknowledge recieved"}},
      {6, {"error bus is bussy or occupied"}},
      {7, {"init error"}},
      {8, {"no correct stop condition"}},
      {10, {"unknown command"}},
      {11, {"USB command error"}},
      {12, {"USB_WRITE_ERROR"}},
      {13, {"USB_READ_ERROR"}},
      {14, {"error: USB_I2C_NACK", "Is board connected to camera (on?)"}},
      {15, {"error: device not present"}},
      {16, {"WRONG_OPERATING_SYSTEM"}},
      {22, {"error USB_DEVICE_NOT_FOUND"}},
      {23, {"MAX_DEVICES_EXCEEDED"}},
      {33, {"USB_DATA_OVERFLOW"}},
  };
  // Codes the table does not list, including the negative ones a 16-bit status can carry
  // (0xFFFF is -1, 0xFFF2 is -14: a negative code never borrows a listed code's text).
  for (AdapterStatus code :
       {1,  9,  17, 18, 19, 20, 21,  24,       25,     26,     27,     28,
        29, 30, 31, 32, 34, 35, 255, 256 + 14, 0x7FFF, 0x8000, 0xFFF2, 0xFFFF}) {
    cases.push_back({code,
                     {" error: no (correct)connection PC to USB-I2C board",
                      " Check if board is connected to PC and/or verify driver"}});
  }
  return cases;
}

class BusErrorMessageTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BusErrorMessageTest, ShowsTheTableTextsInOrderAndSetsFailed) {
  const ErrorCase& c = GetParam();
  Rig rig;
  BusStatus record;
  record.report = 1;
  record.failed = 0;
  rig.link.ReportBusError(record, c.code);
  EventLog expected;
  for (const std::string& text : c.texts) expected.push_back("message " + text);
  EXPECT_THAT(rig.log, ElementsAreArray(expected));
  EXPECT_EQ(record.failed, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, BusErrorMessageTest, ::testing::ValuesIn(ErrorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                           return "Code" + std::to_string(info.param.code);
                         });

class SilentReportTest : public ::testing::TestWithParam<AdapterStatus> {};

// The address search probes with reporting off: it must learn of the failure without a box.
TEST_P(SilentReportTest, ReportOffShowsNothingButSetsFailed) {
  Rig rig;
  BusStatus record;
  record.report = 0;
  record.failed = 0;
  rig.link.ReportBusError(record, GetParam());
  EXPECT_THAT(rig.log, IsEmpty());
  EXPECT_EQ(record.failed, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, SilentReportTest,
                         ::testing::Values<AdapterStatus>(1, 4, 14, 33, 0xFFFF));

class SleepTest : public ::testing::TestWithParam<int> {};

TEST_P(SleepTest, SleepAtLeastNeverReturnsEarly) {
  const auto start = std::chrono::steady_clock::now();
  SleepAtLeast(GetParam());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Milliseconds, SleepTest, ::testing::Values(0, 1, 2, 15));

}  // namespace
}  // namespace brelin
