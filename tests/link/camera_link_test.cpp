// Register transactions seen from the bus: every adapter call, pause and box, in order.
#include "link/camera_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "link/register_map.h"
#include "link_test_doubles.h"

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
using testing::ScriptedAdapter;

// RecordingSink logs a box as "message " followed by its text. The no-board texts themselves begin
// with a blank, which is why two blanks follow "message" in those constants; removing one would
// break the comparison.
constexpr const char* kNack = "message error: USB_I2C_NACK";
constexpr const char* kNackHint = "message Is board connected to camera (on?)";
constexpr const char* kNoBoard = "message  error: no (correct)connection PC to USB-I2C board";
constexpr const char* kNoBoardHint =
    "message  Check if board is connected to PC and/or verify driver";

// Adapter, pause and sink all write to the same log, and this is what lets a test check the order
// between bus calls, waits and boxes. The order of the members matters: each is built from those
// above it, so log and board must come before adapter, and link must come last. On destruction the
// link goes first, while everything it refers to still exists.
struct Rig {
  // The address is set in the constructor body, when the link is complete. Setting it makes no bus
  // call, so a test starts with an empty log.
  explicit Rig(std::uint8_t bus_address = 0x70) { link.SetBusAddress(bus_address); }
  EventLog log;
  ScriptedAdapter board;
  RecordingAdapter adapter{log, board};
  RecordingSink sink{log};
  CameraLink link{adapter, RecordingPause(log), sink};
};

// A row scripts the adapter's answers and states the whole log that must result. An empty script
// means that the call succeeds with status 0, and a scripted status is used up by one call, so
// {14} fails the first call only.
struct TransactionCase {
  const char* name;
  bool read;  // ReadCameraRegister, else WriteCameraRegister
  std::uint8_t target;
  std::uint8_t reg;
  std::uint8_t value;  // the byte written; unused by a read
  // The statuses of the three steps are scripted apart so that a row can fail exactly one of them:
  // the request, the data byte of a write, or the receive of a read.
  std::deque<AdapterStatus> sendsub;
  std::deque<AdapterStatus> send;
  std::deque<AdapterStatus> receive;
  // This byte is delivered whatever the receive status is. That is how
  // ReadReceiveFailsStillWritesOutAndPauses can show a failed read that changes out.
  std::deque<std::uint8_t> receive_bytes;
  std::uint8_t result;
  // Empty for a write. A read row must set it, because the test takes it with value(), which
  // throws on an empty optional.
  std::optional<std::uint8_t> out;  // a read's out afterwards; it starts at 0xEE
  EventLog expected;
};
// GoogleTest finds this overload by the type's namespace and prints the name when a case fails,
// instead of the bytes of the struct.
void PrintTo(const TransactionCase& c, std::ostream* os) { *os << c.name; }

class TransactionTest : public ::testing::TestWithParam<TransactionCase> {};

TEST_P(TransactionTest, MakesExactlyTheseCallsPausesAndMessages) {
  const TransactionCase& c = GetParam();
  Rig rig;
  rig.board.sendsub_statuses = c.sendsub;
  rig.board.send_statuses = c.send;
  rig.board.receive_statuses = c.receive;
  rig.board.receive_bytes = c.receive_bytes;
  // 0xEE is not among the bytes that the rows script, so finding it afterwards proves that the
  // read left the variable alone.
  std::uint8_t out = 0xEE;
  const std::uint8_t result = c.read ? rig.link.ReadCameraRegister(c.target, c.reg, out)
                                     : rig.link.WriteCameraRegister(c.target, c.reg, c.value);
  EXPECT_EQ(result, c.result);
  // The complete log is compared, so an additional call, a missing close or a box shown before the
  // close fails the case just as a wrong byte does.
  EXPECT_THAT(rig.log, ElementsAreArray(c.expected));
  if (c.read) {
    EXPECT_EQ(out, c.out.value());
  }
}

// In "SendSub h 1 1 [30 1b] 2 0 -> 0" the second number is 1 for a read and 0 for a write, and the
// brackets hold the first byte and the register. A failed request ends either operation after the
// close: no second transaction, no pause, and out unchanged. The second step differs. A write
// whose data byte fails skips its closing pause of 100, but a read whose receive fails still
// stores the byte it got, shows its boxes and then makes its pause of 1.
INSTANTIATE_TEST_SUITE_P(
    Transactions, TransactionTest,
    ::testing::Values(
        TransactionCase{.name = "WriteSucceeds",
                        .read = false,
                        .target = 0x30,
                        .reg = 0x02,
                        .value = 0x2b,
                        .sendsub = {},
                        .send = {},
                        .receive = {},
                        .receive_bytes = {},
                        .result = 0,
                        .out = std::nullopt,
                        .expected = {"IICInit 70 20000 1000", "SetAddress h 70",
                                     "SendSub h 1 0 [30 02] 2 0 -> 0", "IICClose h", "pause 2",
                                     "IICInit 70 20000 1000", "SetAddress h 70",
                                     "Send h [2b] 0 1 -> 0", "IICClose h", "pause 100"}},
        // The console hands its own first byte in place of the panel's.
        TransactionCase{.name = "WriteSendsTheCallersTargetByte",
                        .read = false,
                        .target = 0x5a,
                        .reg = 0xf0,
                        .value = 0x02,
                        .sendsub = {},
                        .send = {},
                        .receive = {},
                        .receive_bytes = {},
                        .result = 0,
                        .out = std::nullopt,
                        .expected = {"IICInit 70 20000 1000", "SetAddress h 70",
                                     "SendSub h 1 0 [5a f0] 2 0 -> 0", "IICClose h", "pause 2",
                                     "IICInit 70 20000 1000", "SetAddress h 70",
                                     "Send h [02] 0 1 -> 0", "IICClose h", "pause 100"}},
        TransactionCase{
            .name = "WriteRequestFailsSendsNoDataAndDoesNotPause",
            .read = false,
            .target = 0x30,
            .reg = 0x02,
            .value = 0x2b,
            .sendsub = {14},
            .send = {},
            .receive = {},
            .receive_bytes = {},
            .result = 1,
            .out = std::nullopt,
            .expected = {"IICInit 70 20000 1000", "SetAddress h 70",
                         "SendSub h 1 0 [30 02] 2 0 -> 14", "IICClose h", kNack, kNackHint}},
        TransactionCase{
            .name = "WriteDataFailsWithoutThePauseAfter",
            .read = false,
            .target = 0x30,
            .reg = 0x1b,
            .value = 0x85,
            .sendsub = {},
            .send = {4},
            .receive = {},
            .receive_bytes = {},
            .result = 1,
            .out = std::nullopt,
            .expected = {"IICInit 70 20000 1000", "SetAddress h 70",
                         "SendSub h 1 0 [30 1b] 2 0 -> 0", "IICClose h", "pause 2",
                         "IICInit 70 20000 1000", "SetAddress h 70", "Send h [85] 0 1 -> 4",
                         "IICClose h", "message TIMEOUT, no response; break"}},
        TransactionCase{.name = "ReadSucceeds",
                        .read = true,
                        .target = 0x30,
                        .reg = 0x1b,
                        .value = 0,
                        .sendsub = {},
                        .send = {},
                        .receive = {},
                        .receive_bytes = {0x9c},
                        .result = 0,
                        .out = 0x9c,
                        .expected = {"IICInit 70 20000 1000", "SetAddress h 70",
                                     "SendSub h 1 1 [30 1b] 2 0 -> 0", "IICClose h", "pause 50",
                                     "IICInit 71 20000 1000", "Receive h 0 1 -> 0 [9c]",
                                     "IICClose h", "pause 1"}},
        // Bit 0 of the first byte goes out as the caller set it.
        TransactionCase{.name = "ReadSendsTheCallersTargetByteUnchanged",
                        .read = true,
                        .target = 0x31,
                        .reg = 0xff,
                        .value = 0,
                        .sendsub = {},
                        .send = {},
                        .receive = {},
                        .receive_bytes = {0x14},
                        .result = 0,
                        .out = 0x14,
                        .expected = {"IICInit 70 20000 1000", "SetAddress h 70",
                                     "SendSub h 1 1 [31 ff] 2 0 -> 0", "IICClose h", "pause 50",
                                     "IICInit 71 20000 1000", "Receive h 0 1 -> 0 [14]",
                                     "IICClose h", "pause 1"}},
        TransactionCase{
            .name = "ReadRequestFailsLeavesOutAndDoesNotPause",
            .read = true,
            .target = 0x30,
            .reg = 0x04,
            .value = 0,
            .sendsub = {1},
            .send = {},
            .receive = {},
            .receive_bytes = {0x9c},
            .result = 1,
            .out = 0xEE,
            .expected = {"IICInit 70 20000 1000", "SetAddress h 70",
                         "SendSub h 1 1 [30 04] 2 0 -> 1", "IICClose h", kNoBoard, kNoBoardHint}},
        TransactionCase{.name = "ReadReceiveFailsStillWritesOutAndPauses",
                        .read = true,
                        .target = 0x30,
                        .reg = 0x04,
                        .value = 0,
                        .sendsub = {},
                        .send = {},
                        .receive = {14},
                        .receive_bytes = {0x5a},
                        .result = 1,
                        .out = 0x5a,
                        .expected = {"IICInit 70 20000 1000", "SetAddress h 70",
                                     "SendSub h 1 1 [30 04] 2 0 -> 0", "IICClose h", "pause 50",
                                     "IICInit 71 20000 1000", "Receive h 0 1 -> 14 [5a]",
                                     "IICClose h", kNack, kNackHint, "pause 1"}}),
    [](const ::testing::TestParamInfo<TransactionCase>& info) { return info.param.name; });

// A failed first transaction must not leave its failed flag behind for the second one: a write
// and a read that succeed after an earlier failure on the same link report success.
TEST(CameraLinkTest, EachOperationStartsClean) {
  Rig rig;
  // One status is scripted, so the first write fails on it and the second runs against an empty
  // script and succeeds. The receive status below works the same way for the two reads.
  rig.board.send_statuses = {12};
  EXPECT_EQ(rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29), 1);
  EXPECT_EQ(rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29), 0);
  rig.board.receive_statuses = {13};
  std::uint8_t out = 0;
  EXPECT_EQ(rig.link.ReadCameraRegister(kTargetByte, 0x02, out), 1);
  EXPECT_EQ(rig.link.ReadCameraRegister(kTargetByte, 0x02, out), 0);
  // Four operations, two boxes: the successful ones must not show anything, not even a repeat of
  // the failure before them.
  EXPECT_THAT(Only(rig.log, {"message"}),
              ElementsAre("message USB_WRITE_ERROR", "message USB_READ_ERROR"));
}

// The bus lock as the link asks for it: before the request, given up after the data step and
// before any box; a lock not had is a failed access with the busy bus's message, and no call.
struct LockOrderCase {
  // Rows name only what differs from a smooth run. A lock or sendsub that is left out is an empty
  // script, which grants the lock and accepts the request.
  const char* name;
  bool read;
  std::deque<AdapterStatus> lock;
  std::deque<AdapterStatus> sendsub;
  std::uint8_t result;
  EventLog expected;  // lock calls, data calls, pauses and boxes
};
void PrintTo(const LockOrderCase& c, std::ostream* os) { *os << c.name; }

class LockOrderTest : public ::testing::TestWithParam<LockOrderCase> {};

// One hold covers both halves of an access, the pause between them included. If the lock were
// given up after the request, another program could put its own request in between, and the
// receive would fetch the answer to that one.
TEST_P(LockOrderTest, LocksAroundTheTwoTransactions) {
  const LockOrderCase& c = GetParam();
  Rig rig;
  // Lock calls are left out of the log unless this is set, which is why the transaction tests
  // above list none.
  rig.adapter.log_locks = true;
  rig.board.lock_statuses = c.lock;
  rig.board.sendsub_statuses = c.sendsub;
  std::uint8_t out = 0xEE;
  const std::uint8_t result = c.read ? rig.link.ReadCameraRegister(kTargetByte, 0x04, out)
                                     : rig.link.WriteCameraRegister(kTargetByte, 0x04, 0x3c);
  EXPECT_EQ(result, c.result);
  // Init, address and close lines are filtered out here because the transaction tests already fix
  // them; what remains is the order of the lock against the data, the pauses and the boxes.
  EXPECT_THAT(
      Only(rig.log, {"LockBus", "UnlockBus", "SendSub", "Send ", "Receive", "pause", "message"}),
      ElementsAreArray(c.expected));
  // The failing read among these rows never gets as far as its receive, so out must be untouched.
  // A row with a failed receive would not fit this check, since that step writes out even when it
  // fails.
  if (c.read && c.result != 0) {
    EXPECT_EQ(out, 0xEE);
  }
}

// The unlock comes before the closing pause and before the boxes, so other programs do not wait
// while the link pauses or a user reads a message. In RequestFails the lock is still released
// although the second step never runs. A refused lock has no matching UnlockBus, because there is
// nothing to give back.
INSTANTIATE_TEST_SUITE_P(
    Locks, LockOrderTest,
    ::testing::Values(
        LockOrderCase{.name = "Write",
                      .read = false,
                      .result = 0,
                      .expected = {"LockBus -> 0", "SendSub h 1 0 [30 04] 2 0 -> 0", "pause 2",
                                   "Send h [3c] 0 1 -> 0", "UnlockBus", "pause 100"}},
        LockOrderCase{.name = "Read",
                      .read = true,
                      .result = 0,
                      .expected = {"LockBus -> 0", "SendSub h 1 1 [30 04] 2 0 -> 0", "pause 50",
                                   "Receive h 0 1 -> 0 [00]", "UnlockBus", "pause 1"}},
        LockOrderCase{.name = "RequestFails",
                      .read = false,
                      .sendsub = {14},
                      .result = 1,
                      .expected = {"LockBus -> 0", "SendSub h 1 0 [30 04] 2 0 -> 14", "UnlockBus",
                                   kNack, kNackHint}},
        LockOrderCase{.name = "WriteLockNotHad",
                      .read = false,
                      .lock = {6},
                      .result = 1,
                      .expected = {"LockBus -> 6", "message error bus is bussy or occupied"}},
        LockOrderCase{.name = "ReadLockNotHad",
                      .read = true,
                      .lock = {6},
                      .result = 1,
                      .expected = {"LockBus -> 6", "message error bus is bussy or occupied"}}),
    [](const ::testing::TestParamInfo<LockOrderCase>& info) { return info.param.name; });

// A wait for a bus another program holds is camera time: the window must know before it begins.
TEST(ActivityHookTest, RunsBeforeTheBusIsHeld) {
  // Each of these entry points takes the lock for itself, so each one has to run the hook on its
  // own. A new kind of access that should announce itself needs a line here.
  const std::vector<std::function<void(CameraLink&)>> accesses = {
      [](CameraLink& link) { link.WriteCameraRegister(kTargetByte, 0x04, 0x3c); },
      [](CameraLink& link) {
        std::uint8_t out = 0;
        link.ReadCameraRegister(kTargetByte, 0x04, out);
      },
      [](CameraLink& link) { link.ProbeAddress(0x70); },
  };
  for (const auto& access : accesses) {
    // A new rig for every access, since the scripted lock status is used up by one call and the
    // log must start empty.
    Rig rig;
    rig.adapter.log_locks = true;
    // Refusing the lock ends the access right there. The hook's line must be present all the same,
    // which it would not be if the hook ran only once the bus was held.
    rig.board.lock_statuses = {6};
    rig.link.SetActivityHook([&rig] { rig.log.push_back("activity"); });
    access(rig.link);
    // The exact list also shows that the hook runs once per access and not once per transaction.
    EXPECT_THAT(Only(rig.log, {"activity", "LockBus"}), ElementsAre("activity", "LockBus -> 6"));
  }
}

// The write address is the slot value with bit 0 cleared, and the read address is the same with
// bit 0 set. For 0x43 that is 42 and 43.
struct AddressCase {
  std::uint8_t slot_value;
  const char* write;
  const char* read;
};
// The cast is needed because std::uint8_t is a character type to a stream: without it 0x70 would
// print as the letter p instead of 112.
void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << "slot value " << static_cast<int>(c.slot_value);
}

class BusAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Every transaction takes its addresses from slot 33; its bit 0 has no effect.
TEST_P(BusAddressTest, TransactionsUseTheWriteAndReadAddressOfTheSlot) {
  const AddressCase& c = GetParam();
  Rig rig(c.slot_value);
  std::uint8_t out = 0;
  rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29);
  rig.link.ReadCameraRegister(kTargetByte, 0x02, out);
  const std::string w = c.write;
  // The expected seven lines are two transactions of the write, each with init and address, then
  // the request of the read, then its receive. The receive sets no address after its init, which
  // already carries the read address.
  EXPECT_THAT(Only(rig.log, {"IICInit", "SetAddress"}),
              ElementsAre("IICInit " + w + " 20000 1000", "SetAddress h " + w,
                          "IICInit " + w + " 20000 1000", "SetAddress h " + w,
                          "IICInit " + w + " 20000 1000", "SetAddress h " + w,
                          "IICInit " + std::string(c.read) + " 20000 1000"));
}

// The pairs 70/71 and 42/43 show that an odd value gives the same addresses as the even one below
// it. The values 00 and ff are the ends of the range and are used like any other, with fe and ff
// for the latter.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BusAddressTest,
    ::testing::Values(AddressCase{.slot_value = 0x70, .write = "70", .read = "71"},
                      AddressCase{.slot_value = 0x71, .write = "70", .read = "71"},
                      AddressCase{.slot_value = 0x42, .write = "42", .read = "43"},
                      AddressCase{.slot_value = 0x43, .write = "42", .read = "43"},
                      AddressCase{.slot_value = 0x00, .write = "00", .read = "01"},
                      AddressCase{.slot_value = 0xff, .write = "fe", .read = "ff"}));

// The address is looked up per transaction, so a changed address takes effect at once.
TEST(CameraLinkTest, BusAddressIsReadAtEveryTransaction) {
  Rig rig;
  rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29);
  rig.link.SetBusAddress(0x52);
  rig.link.WriteCameraRegister(kTargetByte, 0x02, 0x29);
  // A write opens the adapter twice, so each address appears in two lines. An address remembered
  // from the first write would show 70 four times.
  EXPECT_THAT(Only(rig.log, {"IICInit"}),
              ElementsAre("IICInit 70 20000 1000", "IICInit 70 20000 1000", "IICInit 52 20000 1000",
                          "IICInit 52 20000 1000"));
}

// Each text is a box of its own, shown in the order given.
struct ErrorCase {
  AdapterStatus code;
  std::vector<std::string> texts;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "code " << c.code; }

// Two groups make up the list: the codes with a text of their own, and a sample of those without,
// which must all give the same two general texts.
std::vector<ErrorCase> ErrorCases() {
  std::vector<ErrorCase> cases = {
      {.code = 2, .texts = {"error ILLEGAL_BIT"}},
      {.code = 3, .texts = {"error arbitration problem"}},
      {.code = 4, .texts = {"TIMEOUT, no response; break"}},
      {.code = 5, .texts = {"not a correct acknowledge recieved"}},
      {.code = 6, .texts = {"error bus is bussy or occupied"}},
      {.code = 7, .texts = {"init error"}},
      {.code = 8, .texts = {"no correct stop condition"}},
      {.code = 10, .texts = {"unknown command"}},
      {.code = 11, .texts = {"USB command error"}},
      {.code = 12, .texts = {"USB_WRITE_ERROR"}},
      {.code = 13, .texts = {"USB_READ_ERROR"}},
      {.code = 14, .texts = {"error: USB_I2C_NACK", "Is board connected to camera (on?)"}},
      {.code = 15, .texts = {"error: device not present"}},
      {.code = 16, .texts = {"WRONG_OPERATING_SYSTEM"}},
      {.code = 22, .texts = {"error USB_DEVICE_NOT_FOUND"}},
      {.code = 23, .texts = {"MAX_DEVICES_EXCEEDED"}},
      {.code = 33, .texts = {"USB_DATA_OVERFLOW"}},
  };
  // Codes the table does not list, including the negative ones a 16-bit status can carry
  // (0xFFFF is -1, 0xFFF2 is -14: a negative code never borrows a listed code's text).
  for (AdapterStatus code :
       {1,  9,  17, 18, 19, 20, 21,  24,       25,     26,     27,     28,
        29, 30, 31, 32, 34, 35, 255, 256 + 14, 0x7FFF, 0x8000, 0xFFF2, 0xFFFF}) {
    // A code may appear only once in the whole list, because the test name is built from it and
    // GoogleTest does not accept two tests of the same name.
    cases.push_back({.code = code,
                     .texts = {" error: no (correct)connection PC to USB-I2C board",
                               " Check if board is connected to PC and/or verify driver"}});
  }
  return cases;
}

class BusErrorMessageTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BusErrorMessageTest, ShowsTheTableTextsInOrder) {
  const ErrorCase& c = GetParam();
  Rig rig;
  // The message is requested directly, without a failing transaction, so the log holds boxes and
  // nothing else. This reaches codes that no scripted call here would return.
  rig.link.ShowBusError(c.code);
  EventLog expected;
  for (const std::string& text : c.texts) expected.push_back("message " + text);
  EXPECT_THAT(rig.log, ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Codes, BusErrorMessageTest, ::testing::ValuesIn(ErrorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                           // The code is printed in decimal, so 0xFFF2 must be looked for under
                           // its decimal number in the test list.
                           return "Code" + std::to_string(info.param.code);
                         });

// advice is what the adapter layer offers at that moment, whether or not it fits the code; shown
// is the log that must result.
struct AdviceCase {
  const char* name;
  AdapterStatus code;
  std::string advice;
  std::vector<std::string> shown;
};

class AdviceTest : public ::testing::TestWithParam<AdviceCase> {};

// A board that cannot be found or opened: the box says so in the table's words, and the adapter
// layer's advice rides along as the box's details. Other failures have no advice to give.
TEST_P(AdviceTest, GoesWithTheNotFoundAndCannotOpenBoxesOnly) {
  const AdviceCase& c = GetParam();
  Rig rig;
  // The advice is set for every row, even those that must not show it. This proves that the link
  // chooses by the code and not by whether advice happens to be there.
  rig.board.advice = c.advice;
  rig.link.ShowBusError(c.code);
  EXPECT_THAT(rig.log, ElementsAreArray(c.shown));
}

// The sink writes a box with details as "text | details". The row without advice has no separator,
// so an empty advice must not add empty details. The last two rows hold back advice left over from
// some earlier failure, which would mislead the user next to an unrelated error.
INSTANTIATE_TEST_SUITE_P(
    Codes, AdviceTest,
    ::testing::Values(
        AdviceCase{.name = "NotFound",
                   .code = 22,
                   .advice = "sudo modprobe i2c-dev",
                   .shown = {"message error USB_DEVICE_NOT_FOUND | sudo modprobe i2c-dev"}},
        AdviceCase{.name = "CannotOpen",
                   .code = 7,
                   .advice = "join the i2c group",
                   .shown = {"message init error | join the i2c group"}},
        AdviceCase{.name = "NotFoundWithoutAdvice",
                   .code = 22,
                   .advice = "",
                   .shown = {"message error USB_DEVICE_NOT_FOUND"}},
        AdviceCase{
            .name = "NackKeepsItsTwoBoxes",
            .code = 14,
            .advice = "stale advice",
            .shown = {"message error: USB_I2C_NACK", "message Is board connected to camera (on?)"}},
        AdviceCase{.name = "OtherFailure",
                   .code = 1,
                   .advice = "stale advice",
                   .shown = {"message  error: no (correct)connection PC to USB-I2C board",
                             "message  Check if board is connected to PC and/or verify driver"}}),
    [](const auto& info) { return std::string(info.param.name); });

class SilentReportTest : public ::testing::TestWithParam<AdapterStatus> {};

// The address search probes with reporting off: it must learn of the failure without a box,
// whichever half failed and with whatever status.
TEST_P(SilentReportTest, AFailedProbeShowsNothingButFails) {
  // Both halves are tried because each has its own place where a failure could be reported. The
  // status goes into the script of the chosen half, and the other half keeps succeeding.
  for (bool request : {true, false}) {
    Rig rig;
    (request ? rig.board.sendsub_statuses : rig.board.receive_statuses).push_back(GetParam());
    // The result is the only sign of the failure that the caller gets, so it is checked along with
    // the silence.
    EXPECT_FALSE(rig.link.ProbeAddress(0x3A)) << (request ? "request" : "receive");
    EXPECT_THAT(Only(rig.log, {"message"}), IsEmpty()) << (request ? "request" : "receive");
  }
}

// The statuses cover each kind of reporting: 4 and 33 have one text, 14 has two, and 1 and 0xFFFF
// fall to the general texts. None of them may come through.
INSTANTIATE_TEST_SUITE_P(Codes, SilentReportTest,
                         ::testing::Values<AdapterStatus>(1, 4, 14, 33, 0xFFFF));

// One candidate of the bus-address search: a read's framing of the address register at the
// candidate, with the probe's own pauses and never a message.
struct ProbeCase {
  const char* name;
  std::deque<AdapterStatus> sendsub;
  std::deque<AdapterStatus> receive;
  bool answered;
  EventLog expected;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, MakesExactlyTheseCallsAndPausesSilently) {
  const ProbeCase& c = GetParam();
  // The rig's own address stays at 70 while 3a is probed. A 70 in the log would mean that the
  // probe used the stored address instead of its argument.
  Rig rig;  // the bus address of the cache plays no part
  rig.board.sendsub_statuses = c.sendsub;
  rig.board.receive_statuses = c.receive;
  EXPECT_EQ(rig.link.ProbeAddress(0x3A), c.answered);
  EXPECT_THAT(rig.log, ElementsAreArray(c.expected));
}

// The request is [30 31], a read of register 31 sent to 3a, and the answer is fetched at 3b. The
// waits differ from a normal read: 2 instead of 50 before the receive, and 5 instead of 1 after
// it. The closing 5 is also made when the receive fails, but a failed request ends the probe
// without any pause. In the first row the byte received is 00 and the candidate still counts as
// found, since only the statuses decide.
INSTANTIATE_TEST_SUITE_P(
    Candidates, ProbeTest,
    ::testing::Values(ProbeCase{.name = "Answers",
                                .sendsub = {},
                                .receive = {},
                                .answered = true,
                                .expected = {"IICInit 3a 20000 1000", "SetAddress h 3a",
                                             "SendSub h 1 1 [30 31] 2 0 -> 0", "IICClose h",
                                             "pause 2", "IICInit 3b 20000 1000",
                                             "Receive h 0 1 -> 0 [00]", "IICClose h", "pause 5"}},
                      ProbeCase{.name = "RequestFails",
                                .sendsub = {14},
                                .receive = {},
                                .answered = false,
                                .expected = {"IICInit 3a 20000 1000", "SetAddress h 3a",
                                             "SendSub h 1 1 [30 31] 2 0 -> 14", "IICClose h"}},
                      ProbeCase{.name = "ReceiveFails",
                                .sendsub = {},
                                .receive = {4},
                                .answered = false,
                                .expected = {"IICInit 3a 20000 1000", "SetAddress h 3a",
                                             "SendSub h 1 1 [30 31] 2 0 -> 0", "IICClose h",
                                             "pause 2", "IICInit 3b 20000 1000",
                                             "Receive h 0 1 -> 4 [00]", "IICClose h", "pause 5"}}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

// One candidate of a scan: one receive at the candidate's read address under the bus hold, nothing
// written, no pause, no message; the caller learns the hold's and the receive's statuses.
struct ReadProbeCase {
  // The name becomes the last part of the test's name, so it must be unique among the rows and
  // made of letters, digits or underscores.
  const char* name;
  std::uint8_t address;
  std::deque<AdapterStatus> lock;
  std::deque<AdapterStatus> receive;
  AdapterStatus hold_status;
  // Stays 0 when the hold was refused, since no receive took place. Alone it therefore does not
  // say that anything answered.
  AdapterStatus receive_status;
  EventLog expected;
};
void PrintTo(const ReadProbeCase& c, std::ostream* os) { *os << c.name; }

class ReadProbeTest : public ::testing::TestWithParam<ReadProbeCase> {};

TEST_P(ReadProbeTest, ReceivesOnceUnderTheHoldAndSaysNothing) {
  const ReadProbeCase& c = GetParam();
  Rig rig;
  // With the lock lines switched on, the log proves that the receive lies between taking and
  // releasing the bus.
  rig.adapter.log_locks = true;
  rig.board.lock_statuses = c.lock;
  rig.board.receive_statuses = c.receive;
  const ReadProbe probe = rig.link.ProbeReadAddress(c.address);
  EXPECT_EQ(probe.hold, c.hold_status);
  EXPECT_EQ(probe.receive, c.receive_status);
  // Both statuses must be 0. In HeldElsewhere the receive status is 0 because nothing was asked,
  // and a check of that status alone would report a device at an address never tried.
  EXPECT_EQ(probe.answered(), c.hold_status == 0 && c.receive_status == 0);
  EXPECT_THAT(rig.log, ElementsAreArray(c.expected));
}

// The rows for 50 and 51 expect the same log, because bit 0 of the argument is ignored and the
// receive goes to 51 either way. No SetAddress or SendSub appears, so nothing is written to a
// device that may not be a camera. A missing answer still closes the adapter and releases the bus,
// whereas a refused hold leaves the adapter unopened and has nothing to release.
INSTANTIATE_TEST_SUITE_P(
    Candidates, ReadProbeTest,
    ::testing::Values(
        ReadProbeCase{.name = "Answers",
                      .address = 0x50,
                      .hold_status = 0,
                      .receive_status = 0,
                      .expected = {"LockBus -> 0", "IICInit 51 20000 1000",
                                   "Receive h 0 1 -> 0 [00]", "IICClose h", "UnlockBus"}},
        ReadProbeCase{.name = "NobodyThere",
                      .address = 0x50,
                      .receive = {14},
                      .hold_status = 0,
                      .receive_status = 14,
                      .expected = {"LockBus -> 0", "IICInit 51 20000 1000",
                                   "Receive h 0 1 -> 14 [00]", "IICClose h", "UnlockBus"}},
        ReadProbeCase{.name = "AnOddAddressIsTheEvenOneBelow",
                      .address = 0x51,
                      .hold_status = 0,
                      .receive_status = 0,
                      .expected = {"LockBus -> 0", "IICInit 51 20000 1000",
                                   "Receive h 0 1 -> 0 [00]", "IICClose h", "UnlockBus"}},
        ReadProbeCase{.name = "HeldElsewhere",
                      .address = 0x50,
                      .lock = {6},
                      .hold_status = 6,
                      .receive_status = 0,
                      .expected = {"LockBus -> 6"}}),
    [](const ::testing::TestParamInfo<ReadProbeCase>& info) { return info.param.name; });

class SleepTest : public ::testing::TestWithParam<int> {};

// Only the lower bound is checked. The system may wake a thread late by any amount, so an upper
// limit would fail on a busy machine, while waking early would cut short the waits between bus
// transactions.
TEST_P(SleepTest, SleepAtLeastNeverReturnsEarly) {
  // The steady clock does not jump when the system time is set, so the difference is a true
  // duration. It is read before the call, so the time measured includes the whole sleep.
  const auto start = std::chrono::steady_clock::now();
  SleepAtLeast(GetParam());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(GetParam()));
}

// 0 must be accepted as a request to wait for nothing, and 1 and 2 are lengths that the link uses
// between its transactions.
INSTANTIATE_TEST_SUITE_P(Milliseconds, SleepTest, ::testing::Values(0, 1, 2, 15));

}  // namespace
}  // namespace brelin
