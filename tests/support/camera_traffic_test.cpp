// The reading of the camera's traffic from trace lines as the link writes them, on the traces
// where earlier readings of a completed write disagreed.
#include "tests/support/camera_traffic.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

namespace brelin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Lines = std::vector<std::string>;

// One write as the link makes it: two transactions, each opened and closed, with their pauses.
const Lines kWrite1c = {"init 70", "setaddress 70", "sendsub 70 0 30 1c -> 0", "close",
                        "pause 2", "init 70",       "setaddress 70",           "send 70 40 -> 0",
                        "close",   "pause 100"};

struct TraceCase {
  const char* name;
  Lines trace;
  std::vector<RegisterWrite> writes = {};
  std::vector<std::uint8_t> reads = {};
};

class CompletedWritesTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(CompletedWritesTest, ListsTheWritesAndReadRequestsOfTheTrace) {
  const std::vector<BusRecord> bus = BusRecords(GetParam().trace);
  EXPECT_EQ(CompletedWrites(bus), GetParam().writes);
  EXPECT_EQ(ReadRequests(bus), GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompletedWritesTest,
    ::testing::Values(TraceCase{.name = "write", .trace = kWrite1c, .writes = {W(0x1c, 0x40)}},
                      TraceCase{.name = "write_with_another_target",
                                .trace = {"sendsub 70 0 32 1c -> 0", "send 70 40 -> 0"},
                                .writes = {RegisterWrite(0x32, 0x1c, 0x40)}},
                      TraceCase{.name = "refused_request", .trace = {"sendsub 70 0 30 1c -> 14"}},
                      TraceCase{.name = "refused_data_byte",
                                .trace = {"sendsub 70 0 30 1c -> 0", "send 70 40 -> 14"}},
                      // The first request never had its data byte; the second did.
                      TraceCase{.name = "request_followed_by_another_request",
                                .trace = {"sendsub 70 0 30 1c -> 0", "sendsub 70 0 30 1d -> 0",
                                          "send 70 40 -> 0"},
                                .writes = {W(0x1d, 0x40)}},
                      TraceCase{.name = "read_and_its_receive",
                                .trace = {"sendsub 70 1 30 04 -> 0", "pause 50", "init 71",
                                          "receive 71 -> 0 78", "close"},
                                .reads = {0x04}},
                      // What the link asked for, whether or not the camera answered.
                      TraceCase{.name = "refused_read_request",
                                .trace = {"sendsub 70 1 30 04 -> 14", "sendsub 70 1 30 05 -> 0",
                                          "receive 71 -> 14 00"},
                                .reads = {0x04, 0x05}},
                      // A lock that could not be had stands before the request; it is no data call.
                      TraceCase{.name = "failed_lock_before_a_write",
                                .trace = {"lock -> 6", "sendsub 70 0 30 1c -> 0", "lock -> 6",
                                          "send 70 40 -> 0"},
                                .writes = {W(0x1c, 0x40)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Data bytes the camera took with no write request of their own right before them: the link never
// sends one, so each fails the test that reads the writes. The earlier readings let each of them
// pass: the neighbour pairing (call i with i+1) and the scanning reading listed nothing for most,
// and the scanning and both state-keeping readings listed "1c=40" where a receive came between;
// all of them listed "1c=40" for a data byte at another address.
struct StrayCase {
  const char* name;
  Lines trace;
};

class StrayDataByteTest : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayDataByteTest, FailsTheTestAndIsNoWrite) {
  const std::vector<BusRecord> bus = BusRecords(GetParam().trace);
  std::vector<RegisterWrite> writes;
  EXPECT_NONFATAL_FAILURE(writes = CompletedWrites(bus), "no write request right before it");
  EXPECT_THAT(writes, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrayDataByteTest,
    ::testing::Values(
        // Lands in whatever register an earlier request named.
        StrayCase{.name = "after_a_refused_request",
                  .trace = {"sendsub 70 0 30 1c -> 14", "send 70 40 -> 0"}},
        // The camera keeps the register of the read request and writes it.
        StrayCase{.name = "after_a_read_request",
                  .trace = {"sendsub 70 1 30 04 -> 0", "send 70 40 -> 0"}},
        // The request's data byte would have been the next data call; a receive came first.
        StrayCase{.name = "after_a_receive",
                  .trace = {"sendsub 70 0 30 1c -> 0", "init 71", "receive 71 -> 0 00", "close",
                            "send 70 40 -> 0"}},
        // Another device's register.
        StrayCase{.name = "at_another_address",
                  .trace = {"sendsub 70 0 30 1c -> 0", "send 72 40 -> 0"}},
        StrayCase{.name = "alone", .trace = {"send 70 40 -> 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A request of one byte names no register; the neighbour pairing read the register past its end.
TEST(CompletedWrites, ARequestOfOneByteIsNone) {
  const std::vector<BusRecord> bus = {
      {.call = BusRecord::Call::kSendSub, .address = 0x70, .bytes = {0x30, 0x1c}},
      {.call = BusRecord::Call::kSendSub, .address = 0x70, .bytes = {0x30}},
      {.call = BusRecord::Call::kSend, .address = 0x70, .bytes = {0x40}},
  };
  std::vector<RegisterWrite> writes;
  EXPECT_NONFATAL_FAILURE(writes = CompletedWrites(bus), "no write request right before it");
  EXPECT_THAT(writes, IsEmpty());
}

TEST(BusSteps, ShowsCompletedWritesAcceptedReadsAndTheLongPausesInOrder) {
  Lines lines = {"pause 1000", "sendsub 70 1 30 04 -> 0", "pause 50", "receive 71 -> 0 78",
                 "sendsub 70 1 30 05 -> 14"};
  lines.insert(lines.end(), kWrite1c.begin(), kWrite1c.end());
  lines.insert(lines.end(), {"sendsub 70 0 30 1d -> 0", "send 70 41 -> 14", "pause 1000"});
  std::vector<TraceEvent> events;
  for (const std::string& line : lines) events.push_back({line, ParseTraceLine(line)});
  EXPECT_THAT(BusSteps(events), ElementsAre("pause 1000", "read 04", "write 1c=40", "pause 1000"));
}

TEST(RecordingSink, KeepsTheBoxesAndAnswersFromItsScript) {
  Lines log;
  RecordingSink sink(log);
  sink.answers = {false};
  sink.ShowWarning("a");
  sink.ShowWarningWithDetails("b", "why");
  EXPECT_FALSE(sink.Confirm("sure?"));
  EXPECT_TRUE(sink.Confirm("really?"));
  EXPECT_THAT(sink.messages, ElementsAre("a", "b"));
  EXPECT_THAT(sink.details, ElementsAre("why"));
  EXPECT_THAT(sink.confirmations, ElementsAre("sure?", "really?"));
  EXPECT_THAT(log, ElementsAre("message a", "message b | why", "confirm sure? -> cancel",
                               "confirm really? -> ok"));
}

TEST(TempDir, IsNewEachTimeAndGoesWithEverythingInIt) {
  std::filesystem::path kept;
  {
    TempDir dir("brelin-support");
    TempDir other("brelin-support");
    EXPECT_NE(dir.path(), other.path());
    std::filesystem::create_directories(dir.path() / "sub");
    const std::string file = dir.File("sub/a.txt", "one\ntwo\n");
    EXPECT_EQ(FileContents(file), "one\ntwo\n");
    EXPECT_THAT(FileLines(file), ElementsAre("one", "two"));
    kept = dir.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace brelin::testing
