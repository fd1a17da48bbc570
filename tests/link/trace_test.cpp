// The bus trace as a file: its line grammar, its order, its flushing and a path it cannot open.
#include "link/trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "link/camera_link.h"
#include "link/forwarding_adapter.h"
#include "link/register_map.h"
#include "link/sim_camera.h"
#include "link_test_doubles.h"
#include "tests/support/temp_dir.h"

namespace brelin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::EventLog;
using testing::FileLines;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::RecordingPause;
using testing::RecordingSink;
using testing::TempDir;

// A fresh trace file named by BRELIN_I2C_TRACE for the length of one test.
class TraceFileTest : public ::testing::Test {
 protected:
  // Runs before each test body, where the trace is opened, so OpenTraceFromEnvironment finds the
  // path. The last argument 1 replaces a value the shell may already have set.
  void SetUp() override { setenv("BRELIN_I2C_TRACE", path_.c_str(), 1); }
  // Later tests in the same process would otherwise inherit a path into a directory meant for this
  // test.
  void TearDown() override { unsetenv("BRELIN_I2C_TRACE"); }
  // Reads the file afresh on each call, so a test can look at it several times while the trace is
  // still open.
  std::vector<std::string> Lines() const { return FileLines(path_); }

  // Must stay above path_: members are initialised in declaration order, and path_ is built from
  // dir_.
  TempDir dir_{"brelin-trace"};
  std::string path_ = dir_.Path("trace");
};

// The camera link with every seam traced, as a run with BRELIN_I2C_TRACE set builds it.
struct TracedLink {
  // The same trace goes to all three seams, so bus calls, boxes and pauses land in one file in the
  // order they happen. Members are built in declaration order, whatever the order of this list.
  TracedLink(std::shared_ptr<BusTrace> trace, SimConfig config, std::uint8_t bus_address = 0x70)
      : adapter(TraceAdapter(std::make_unique<SimulatedCamera>(std::move(config)), trace)),
        sink(TraceMessages(shown, trace)),
        link(*adapter, TracePause(RecordingPause(paused), trace), *sink) {
    // The low bit of the address is replaced for each direction: 0x43 writes at 42, and 0x71 sends
    // at 70 and receives at 71.
    link.SetBusAddress(bus_address);
  }

  // The order of these members matters: shown refers to boxes, the traced sink wraps shown, and
  // link uses *adapter and *sink. Destruction runs the other way, so link goes first and the logs
  // last.
  EventLog paused;
  EventLog boxes;
  RecordingSink shown{boxes};
  std::unique_ptr<Adapter> adapter;
  std::unique_ptr<MessageSink> sink;
  CameraLink link;
};

// Turns a rule text into a simulator configuration. A text that does not parse fails the test
// through EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
// function that returns one.
SimConfig WithFaults(const char* rules) {
  SimConfig config;
  std::string error;
  EXPECT_TRUE(ParseSimFaults(rules, config.faults, error)) << error;
  return config;
}

// A register write is two bus transactions: sendsub selects the register, and after a pause of 2
// send carries the value. Addresses and data bytes are written in hex, statuses and pauses in
// decimal.
TEST_F(TraceFileTest, WriteAndFailedReadAppearLineByLineAsTheyHappen) {
  std::shared_ptr<BusTrace> trace = OpenTraceFromEnvironment();
  ASSERT_NE(trace, nullptr);
  TracedLink traced(trace, WithFaults("receive:02=14"));

  // Succeeds although register 02 has a fault rule, because the rule names only the receive call.
  EXPECT_EQ(traced.link.WriteCameraRegister(kTargetByte, 0x02, 0x2b), 0);
  const std::vector<std::string> write = {
      "init 70", "setaddress 70", "sendsub 70 0 30 02 -> 0", "close", "pause 2",
      "init 70", "setaddress 70", "send 70 2b -> 0",         "close", "pause 100"};
  // Read while the trace is still open: every line must already be on disk.
  EXPECT_THAT(Lines(), ElementsAreArray(write));

  std::uint8_t out = 0;
  // The failed receive still writes its line, with status 14 followed by the one byte of the
  // buffer. The handle is closed before the boxes are shown, and the closing pause of 1 comes even
  // after a failure.
  EXPECT_EQ(traced.link.ReadCameraRegister(kTargetByte, 0x02, out), 1);
  std::vector<std::string> all = write;
  // The read's lines are added to those of the write, since the file keeps growing while the trace
  // is open.
  for (const char* line :
       {"init 70", "setaddress 70", "sendsub 70 1 30 02 -> 0", "close", "pause 50", "init 71",
        "receive 71 -> 14 00", "close", "message error: USB_I2C_NACK",
        "message Is board connected to camera (on?)", "pause 1"}) {
    all.push_back(line);
  }
  EXPECT_THAT(Lines(), ElementsAreArray(all));

  // The trace only watches: the pauses and boxes still reach what they wrap.
  EXPECT_THAT(traced.paused, ElementsAre("pause 2", "pause 100", "pause 50", "pause 1"));
  // The boxes carry the same text that the file shows after the word "message".
  EXPECT_THAT(traced.boxes, ElementsAre("message error: USB_I2C_NACK",
                                        "message Is board connected to camera (on?)"));
}

// One call on the link and the complete trace it must leave. The read flag chooses between a
// register read and a register write.
struct GrammarCase {
  const char* name;
  const char* faults;
  std::uint8_t bus_address;
  bool read;
  std::vector<std::string> lines;
};
// GoogleTest finds this by argument-dependent lookup and shows the case name in its messages;
// without it a parameter is printed as raw bytes.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }

// Takes the environment set-up from TraceFileTest and adds the parameter, so every case starts
// with its own file.
class TraceGrammarTest : public TraceFileTest, public ::testing::WithParamInterface<GrammarCase> {};

// Return values are ignored here; only the text in the file is compared, whole and in order.
TEST_P(TraceGrammarTest, WritesTheseLines) {
  const GrammarCase& c = GetParam();
  std::shared_ptr<BusTrace> trace = OpenTraceFromEnvironment();
  ASSERT_NE(trace, nullptr);
  TracedLink traced(trace, WithFaults(c.faults), c.bus_address);
  std::uint8_t out = 0;
  if (c.read) {
    // With no fault rule this ends in "receive 71 -> 0 55": status 0 in decimal, then the byte
    // 0x55 that the simulated camera gives for register 0x34.
    traced.link.ReadCameraRegister(kTargetByte, 0x34, out);
  } else {
    // The target 0x31 differs from kTargetByte, which is traced as 30, so the line shows that the
    // target passed in is the one written.
    traced.link.WriteCameraRegister(0x31, 0x02, 0xa0);
  }
  EXPECT_THAT(Lines(), ElementsAreArray(c.lines));
}

// The cases also fix where a failing write stops. A refused sendsub leaves no pause and no second
// transaction, and a failed send leaves no "pause 100". The status 14 at address 42 comes from the
// simulated camera itself, with no fault rule set.
INSTANTIATE_TEST_SUITE_P(
    Cases, TraceGrammarTest,
    ::testing::Values(
        GrammarCase{.name = "NegativeStatusInDecimal",
                    .faults = "send=-1",
                    .bus_address = 0x70,
                    .read = false,
                    .lines = {"init 70", "setaddress 70", "sendsub 70 0 31 02 -> 0", "close",
                              "pause 2", "init 70", "setaddress 70", "send 70 a0 -> -1", "close",
                              "message  error: no (correct)connection PC to USB-I2C board",
                              "message  Check if board is connected to PC and/or verify driver"}},
        GrammarCase{
            .name = "RequestRefusedAtAnotherAddress",
            .faults = "",
            .bus_address = 0x43,
            .read = false,
            .lines = {"init 42", "setaddress 42", "sendsub 42 0 31 02 -> 14", "close",
                      "message error: USB_I2C_NACK", "message Is board connected to camera (on?)"}},
        GrammarCase{.name = "ReceivedByte",
                    .faults = "",
                    .bus_address = 0x71,
                    .read = true,
                    .lines = {"init 70", "setaddress 70", "sendsub 70 1 30 34 -> 0", "close",
                              "pause 50", "init 71", "receive 71 -> 0 55", "close", "pause 1"}}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) { return info.param.name; });

// A board whose bus lock another program holds the first time, then is free.
class HeldOnceBoard : public ForwardingAdapter {
 public:
  using ForwardingAdapter::ForwardingAdapter;
  // The post-increment compares the old count: the first call sees 0 and reports busy, the second
  // sees 1 and returns 0, as do the calls after it.
  AdapterStatus LockBus() override { return held_++ == 0 ? kStatusBusBusy : 0; }

 private:
  int held_ = 0;
};

// A lock that was had leaves no line; one that was not says why nothing else follows.
TEST_F(TraceFileTest, OnlyALockNotHadIsTraced) {
  std::shared_ptr<BusTrace> trace = OpenTraceFromEnvironment();
  ASSERT_NE(trace, nullptr);
  // The held board sits under the tracing adapter, so the trace sees the status the board returns
  // for the lock.
  std::unique_ptr<Adapter> adapter = TraceAdapter(
      std::make_unique<HeldOnceBoard>(std::make_unique<SimulatedCamera>(SimConfig{})), trace);
  EventLog paused;
  EventLog boxes;
  RecordingSink shown(boxes);
  std::unique_ptr<MessageSink> sink = TraceMessages(shown, trace);
  CameraLink link(*adapter, TracePause(RecordingPause(paused), trace), *sink);

  // Without the lock the write gives up before init: the file gets "lock -> 6" and the message,
  // and the call returns 1. The second write gets the lock, and its trace begins directly with
  // "init 70".
  EXPECT_EQ(link.WriteCameraRegister(kTargetByte, 0x02, 0x29), 1);
  EXPECT_EQ(link.WriteCameraRegister(kTargetByte, 0x02, 0x29), 0);
  EXPECT_THAT(Lines(),
              ElementsAre("lock -> 6", "message error bus is bussy or occupied", "init 70",
                          "setaddress 70", "sendsub 70 0 30 02 -> 0", "close", "pause 2", "init 70",
                          "setaddress 70", "send 70 29 -> 0", "close", "pause 100"));
}

// A board whose driver said why the receive failed: the trace keeps the kernel's word on a line
// after the call, while the status is what the camera link acts on.
class ExplainingBoard : public ForwardingAdapter {
 public:
  using ForwardingAdapter::ForwardingAdapter;
  // Forwards first and derives the detail from the returned status, which passes through
  // unchanged.
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    const AdapterStatus status = inner().Receive(handle, buffer, flags, length);
    // A successful receive clears the text, so the explanation of an earlier failure cannot be
    // reported for a later call.
    detail_ = status == 0 ? "" : "errno ETIMEDOUT from cp2112";
    return status;
  }
  std::string FailureDetail() const override { return detail_; }

 private:
  std::string detail_;
};

// One read succeeds and one fails on the same board, which shows that the extra line appears only
// for the failure and directly after its receive line, before close.
TEST_F(TraceFileTest, TheKernelsWordForAFailedCallFollowsItsLine) {
  std::shared_ptr<BusTrace> trace = OpenTraceFromEnvironment();
  ASSERT_NE(trace, nullptr);
  std::unique_ptr<Adapter> adapter =
      TraceAdapter(std::make_unique<ExplainingBoard>(
                       std::make_unique<SimulatedCamera>(WithFaults("receive:02=14"))),
                   trace);
  EventLog paused;
  EventLog boxes;
  RecordingSink shown(boxes);
  std::unique_ptr<MessageSink> sink = TraceMessages(shown, trace);
  CameraLink link(*adapter, TracePause(RecordingPause(paused), trace), *sink);

  std::uint8_t out = 0;
  // Register 03 is outside the fault rule, so this receive has status 0, its detail is empty and
  // no line is added.
  EXPECT_EQ(link.ReadCameraRegister(kTargetByte, 0x03, out), 0);
  EXPECT_EQ(link.ReadCameraRegister(kTargetByte, 0x02, out), 1);
  EXPECT_THAT(
      Lines(),
      ElementsAre("init 70", "setaddress 70", "sendsub 70 1 30 03 -> 0", "close", "pause 50",
                  "init 71", "receive 71 -> 0 00", "close", "pause 1", "init 70", "setaddress 70",
                  "sendsub 70 1 30 02 -> 0", "close", "pause 50", "init 71", "receive 71 -> 14 00",
                  "errno ETIMEDOUT from cp2112", "close", "message error: USB_I2C_NACK",
                  "message Is board connected to camera (on?)", "pause 1"));
}

// The records behind the lines: what tests read instead of the text.
TEST(TraceRecordTest, EveryAdapterCallLineComesWithItsRecord) {
  // Declared before the trace because the callback holds a reference to it and must not outlive
  // it.
  std::vector<TraceEvent> events;
  // This trace is built on a callback instead of a file, so each event arrives as a structure with
  // its line and, for adapter calls, its record.
  auto trace = std::make_shared<BusTrace>([&events](const TraceEvent& e) { events.push_back(e); });
  SimConfig config;
  std::string error;
  ASSERT_TRUE(ParseSimFaults("receive=-1", config.faults, error)) << error;
  std::unique_ptr<Adapter> adapter =
      TraceAdapter(std::make_unique<SimulatedCamera>(std::move(config)), trace);
  EventLog boxes;
  RecordingSink shown(boxes);
  std::unique_ptr<MessageSink> sink = TraceMessages(shown, trace);
  // The pause function does nothing, yet its lines are still expected below: the trace writes them
  // itself.
  CameraLink link(*adapter, TracePause([](int) {}, trace), *sink);
  link.SetBusAddress(0x71);
  std::uint8_t out = 0;
  EXPECT_EQ(link.ReadCameraRegister(0x31, 0x1b, out), 1);

  using Call = BusRecord::Call;
  std::vector<BusRecord> bus;
  std::vector<std::string> others;
  // Splits the events by whether they carry a record and checks the round trip for each: a record
  // must produce its line, and the line must parse back to an equal record. Lines for pauses and
  // messages must not parse as records.
  for (const TraceEvent& event : events) {
    if (event.bus) {
      bus.push_back(*event.bus);
      EXPECT_EQ(event.line, TraceLine(*event.bus));
      EXPECT_EQ(ParseTraceLine(event.line), event.bus) << "a reader of the file gets the same";
    } else {
      others.push_back(event.line);
      EXPECT_EQ(ParseTraceLine(event.line), std::nullopt) << event.line;
    }
  }
  // Fields left out keep their defaults, such as status 0 and no bytes. The injected -1 is held as
  // 0xFFFF in the record, while the text form writes it as a signed decimal.
  const std::vector<BusRecord> expected = {
      {.call = Call::kInit, .address = 0x70},
      {.call = Call::kSetAddress, .address = 0x70},
      {.call = Call::kSendSub, .address = 0x70, .direction = 1, .bytes = {0x31, 0x1b}},
      {.call = Call::kClose},
      {.call = Call::kInit, .address = 0x71},
      {.call = Call::kReceive, .address = 0x71, .bytes = {0x00}, .status = 0xFFFF},
      {.call = Call::kClose}};
  EXPECT_EQ(bus, expected);
  EXPECT_THAT(
      others,
      ElementsAre("pause 50", "message  error: no (correct)connection PC to USB-I2C board",
                  "message  Check if board is connected to PC and/or verify driver", "pause 1"));
}

// A reader of another process's trace file takes the records from exactly the text the trace
// writes, and from nothing else.
TEST(ParseTraceLineTest, ReadsBackEveryCallAndRefusesAnythingElse) {
  using Call = BusRecord::Call;
  // The hex byte and the decimal status are read with different bases: 3c becomes 0x3c, while 14
  // stays fourteen.
  EXPECT_EQ(ParseTraceLine("send 70 3c -> 14"),
            (BusRecord{.call = Call::kSend, .address = 0x70, .bytes = {0x3c}, .status = 14}));
  EXPECT_EQ(ParseTraceLine("lock -> 6"), (BusRecord{.call = Call::kLock, .status = 6}));
  EXPECT_EQ(ParseTraceLine("sendsub 72 0 30 -> 0"),
            (BusRecord{.call = Call::kSendSub, .address = 0x72, .bytes = {0x30}}));
  // The parser is strict about form. Addresses and bytes are exactly two lowercase hex digits
  // without a prefix, a status has no plus sign and 65535 is refused, a direction of 2 is refused,
  // and sendsub takes no third byte. Missing fields, extra fields and trailing blanks are refused
  // too.
  for (const char* line :
       {"", "pause 50", "message error bus is bussy or occupied", "confirm text -> ok", "init 7",
        "init 0x70", "init 70 ", "send 70 3C -> 0", "send 70 3c -> +0", "send 70 3c -> 65535",
        "sendsub 70 2 30 04 -> 0", "sendsub 70 1 30 04 05 -> 0", "receive 71 -> 0", "close 70",
        "lock -> "}) {
    EXPECT_EQ(ParseTraceLine(line), std::nullopt) << "'" << line << "'";
  }
}

// Looks at the trace file at the moment each box is up.
struct Peeking {
  // Keeps the box text and the file's lines at the same index, so seen[i] is the file as it stood
  // while box i was up. The callback holds this, so the object has to stay where it was built; the
  // path is copied into it.
  explicit Peeking(const std::string& path) {
    sink.on_message = [this, path](const std::string& text) {
      texts.push_back(text);
      seen.push_back(FileLines(path));
    };
  }
  RecordingSink sink;
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> seen;
};

TEST_F(TraceFileTest, BoxesAreTracedWhenShownAndConfirmationsWhenAnswered) {
  std::shared_ptr<BusTrace> trace = OpenTraceFromEnvironment();
  ASSERT_NE(trace, nullptr);
  Peeking inner(path_);
  // Answers for the two confirmations, used in order: the first is accepted, the second cancelled.
  inner.sink.answers = {true, false};
  std::unique_ptr<MessageSink> sink = TraceMessages(inner.sink, trace);

  sink->ShowWarning("Blemish correction done\nresult 30");
  EXPECT_TRUE(sink->Confirm("Save the settings?\nThe camera keeps them"));
  EXPECT_FALSE(sink->Confirm("Load defaults?"));

  // A line break inside a text is written as a backslash and an n, which keeps every event on one
  // line of the file.
  EXPECT_THAT(Lines(), ElementsAre("message Blemish correction done\\nresult 30",
                                   "confirm Save the settings?\\nThe camera keeps them -> ok",
                                   "confirm Load defaults? -> cancel"));
  // The box's own text keeps its line break.
  EXPECT_THAT(inner.texts,
              ElementsAre("Blemish correction done\nresult 30",
                          "Save the settings?\nThe camera keeps them", "Load defaults?"));
  // Fatal on purpose, since the next lines index into seen.
  ASSERT_EQ(inner.seen.size(), 3u);
  // The warning's line is already in the file while its box is up. A confirmation's line needs the
  // answer, so during the first one the file still holds only the warning, and during the second
  // it holds two lines.
  EXPECT_THAT(inner.seen[0], ElementsAre("message Blemish correction done\\nresult 30"));
  EXPECT_THAT(inner.seen[1], ElementsAre("message Blemish correction done\\nresult 30"));
  EXPECT_EQ(inner.seen[2].size(), 2u);
}

TEST_F(TraceFileTest, ABoxWithDetailsIsTracedByItsTextAlone) {
  std::shared_ptr<BusTrace> trace = OpenTraceFromEnvironment();
  ASSERT_NE(trace, nullptr);
  Peeking inner(path_);
  std::unique_ptr<MessageSink> sink = TraceMessages(inner.sink, trace);

  // The details reach the wrapped sink but not the file, which gets one line with the text alone.
  sink->ShowWarningWithDetails("error USB_DEVICE_NOT_FOUND", "sudo modprobe i2c-dev");

  EXPECT_THAT(Lines(), ElementsAre("message error USB_DEVICE_NOT_FOUND"));
  EXPECT_THAT(inner.texts, ElementsAre("error USB_DEVICE_NOT_FOUND"));
  EXPECT_THAT(inner.sink.details, ElementsAre("sudo modprobe i2c-dev"));
}

TEST_F(TraceFileTest, AppendsToWhatIsAlreadyThere) {
  {
    // The inner scope closes this stream, so the line is on disk before the trace opens the same
    // file.
    std::ofstream earlier(path_);
    earlier << "pause 7\n";
  }
  std::shared_ptr<BusTrace> trace = OpenTraceFromEnvironment();
  ASSERT_NE(trace, nullptr);
  EventLog paused;
  // TracePause returns a callable, which is invoked here at once with 1500; the inner pause must
  // receive that same number.
  TracePause(RecordingPause(paused), trace)(1500);
  EXPECT_THAT(Lines(), ElementsAre("pause 7", "pause 1500"));
  EXPECT_THAT(paused, ElementsAre("pause 1500"));
}

class UnusableTraceTest : public ::testing::TestWithParam<std::string> {
 protected:
  void TearDown() override { unsetenv("BRELIN_I2C_TRACE"); }
};

// A bad trace path must not stop the panel: one line says so and the seams run untraced.
TEST_P(UnusableTraceTest, SaysSoOnceAndTheRunGoesOnUntraced) {
  // Set here and not in a SetUp, because the path is the test's parameter.
  setenv("BRELIN_I2C_TRACE", GetParam().c_str(), 1);
  ::testing::internal::CaptureStderr();
  std::shared_ptr<BusTrace> trace = OpenTraceFromEnvironment();
  const std::string said = ::testing::internal::GetCapturedStderr();
  // A null trace is how the failure is reported. The seams below are then built with it and must
  // behave just as they do with a trace.
  EXPECT_EQ(trace, nullptr);
  EXPECT_THAT(said, HasSubstr(GetParam()));
  // Counting line breaks checks that the notice is one complete line.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  EventLog paused;
  EventLog boxes;
  RecordingSink shown(boxes);
  std::unique_ptr<Adapter> adapter =
      TraceAdapter(std::make_unique<SimulatedCamera>(SimConfig{}), trace);
  std::unique_ptr<MessageSink> sink = TraceMessages(shown, trace);
  CameraLink link(*adapter, TracePause(RecordingPause(paused), trace), *sink);
  // The write succeeds with its usual pauses of 2 and 100, so the missing trace changes nothing on
  // the bus path.
  EXPECT_EQ(link.WriteCameraRegister(kTargetByte, 0x02, 0x29), 0);
  sink->ShowWarning("still here");
  EXPECT_THAT(paused, ElementsAre("pause 2", "pause 100"));
  EXPECT_THAT(boxes, ElementsAre("message still here"));
}

// Two ways for opening to fail: the parent directory does not exist, and the path is itself a
// directory. The leading :: selects GoogleTest's TempDir function, not the helper class of that
// name imported above.
INSTANTIATE_TEST_SUITE_P(Paths, UnusableTraceTest,
                         ::testing::Values("/nonexistent-brelin-dir/trace.txt",
                                           ::testing::TempDir()));  // a directory

TEST(TraceEnvironmentTest, UnsetOrEmptyMeansNoTraceAndNoWord) {
  // The cast gives both list elements the type const char*; a bare nullptr would leave the list
  // without one common type.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value == nullptr) {
      unsetenv("BRELIN_I2C_TRACE");
    } else {
      setenv("BRELIN_I2C_TRACE", value, 1);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(OpenTraceFromEnvironment(), nullptr);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());
  }
  // The last pass leaves the variable set to an empty string, so it is removed for the tests that
  // follow.
  unsetenv("BRELIN_I2C_TRACE");
}

}  // namespace
}  // namespace brelin
