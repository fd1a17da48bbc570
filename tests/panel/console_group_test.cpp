// The I2C console: its fields, steps, Read switch and Send, on the simulated camera.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

using Lines = std::vector<std::string>;

// One register request on the bus, as the trace shows it.
struct Request {
  unsigned address;
  unsigned direction;
  unsigned target;
  unsigned reg;
  bool operator==(const Request&) const = default;
};

void PrintTo(const Request& r, std::ostream* os) {
  char text[48];
  std::snprintf(text, sizeof text, "{%02x dir %u: %02x %02x}", r.address, r.direction, r.target,
                r.reg);
  *os << text;
}

std::vector<Request> Requests(const PanelHarness& panel) {
  std::vector<Request> requests;
  for (const std::string& line : panel.lines()) {
    Request r{};
    int status = 0;
    if (std::sscanf(line.c_str(), "sendsub %x %u %x %x -> %d", &r.address, &r.direction, &r.target,
                    &r.reg, &status) == 5) {
      requests.push_back(r);
    }
  }
  return requests;
}

const Lines kNack = {"error: USB_I2C_NACK", "Is board connected to camera (on?)"};

struct ConsoleCase {
  const char* name;
  std::function<void(PanelHarness&)> act;
  const char* device;
  const char* reg;
  const char* data;
  bool read;
  std::vector<Request> requests;
  std::vector<RegisterWrite> writes;
  std::vector<int> pauses;
  Lines messages;
};

class Console : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(Console, ActsOnItsBoundValuesAndNeverOnTheCache) {
  const ConsoleCase& c = GetParam();
  // Register a0 is in no row of the map, so only the console reads it.
  PanelHarness panel("04=9a,05=c3", "receive:a0=13");
  panel.Start();
  const RegisterCache before = panel.registers().cache();
  panel.Clear();

  if (c.act) c.act(panel);

  EXPECT_EQ(panel.Text(1038), c.device);
  EXPECT_EQ(panel.Text(1039), c.reg);
  EXPECT_EQ(panel.Text(1040), c.data);
  EXPECT_EQ(panel.Checked(1045), c.read);
  EXPECT_EQ(Requests(panel), c.requests);
  EXPECT_EQ(panel.Writes(), c.writes);
  EXPECT_EQ(panel.Pauses(), c.pauses);
  EXPECT_EQ(panel.Messages(), c.messages);
  EXPECT_EQ(panel.registers().cache().slots, before.slots);
}

// Reads take the link's 50 ms and 1 ms, writes its 2 ms and 100 ms; the console adds 100 ms
// after each successful transfer.
const std::vector<int> kReadPauses = {50, 1, 100};
const std::vector<int> kWritePauses = {2, 100, 100};

INSTANTIATE_TEST_SUITE_P(
    Cases, Console,
    ::testing::Values(
        ConsoleCase{"DefaultsAfterStart", nullptr, "31", "04", "xx", true, {}, {}, {}, {}},
        ConsoleCase{"SendAfterStartReadsRegister04WithDevice31",
                    [](PanelHarness& p) { p.Click(1046); },
                    "31",
                    "04",
                    "9a",
                    true,
                    {{0x70, 1, 0x31, 0x04}},
                    {},
                    kReadPauses,
                    {}},
        ConsoleCase{"ReadOffTurns31Into30",
                    [](PanelHarness& p) { p.Click(1045); },
                    "30",
                    "04",
                    "xx",
                    false,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"ReadOnAgainTurns30Into31",
                    [](PanelHarness& p) {
                      p.Click(1045);
                      p.Click(1045);
                    },
                    "31",
                    "04",
                    "xx",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"ReadOffWithEmptyDeviceGives00",
                    [](PanelHarness& p) {
                      p.Retype(1038, "zz");
                      p.Click(1045);
                    },
                    "00",
                    "04",
                    "xx",
                    false,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"ReadOnWithEmptyDeviceGives01",
                    [](PanelHarness& p) {
                      p.Click(1045);
                      p.Retype(1038, "zz");
                      p.Click(1045);
                    },
                    "01",
                    "04",
                    "xx",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"RegisterPlusReadsTheNextRegister",
                    [](PanelHarness& p) { p.Click(1041); },
                    "31",
                    "05",
                    "c3",
                    true,
                    {{0x70, 1, 0x31, 0x05}},
                    {},
                    kReadPauses,
                    {}},
        ConsoleCase{"RegisterPlusAtFfDoesNothing",
                    [](PanelHarness& p) {
                      p.Retype(1039, "ff");
                      p.Click(1041);
                    },
                    "31",
                    "ff",
                    "xx",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"RegisterMinusAt00DoesNothing",
                    [](PanelHarness& p) {
                      p.Retype(1039, "00");
                      p.Click(1042);
                    },
                    "31",
                    "00",
                    "xx",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"RegisterMinusWithReadOffDoesNotSend",
                    [](PanelHarness& p) {
                      p.Click(1045);
                      p.Click(1042);
                    },
                    "30",
                    "03",
                    "xx",
                    false,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"DataPlusOnXxGives01",
                    [](PanelHarness& p) { p.Click(1043); },
                    "31",
                    "04",
                    "01",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"DataPlusStopsAtFfAndNeverSends",
                    [](PanelHarness& p) {
                      p.Retype(1040, "fe");
                      p.Click(1043);
                      p.Click(1043);
                    },
                    "31",
                    "04",
                    "ff",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"DataMinusAt00DoesNothing",
                    [](PanelHarness& p) {
                      p.Retype(1040, "00");
                      p.Click(1044);
                    },
                    "31",
                    "04",
                    "00",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"WriteWithReadOffUsesDevice30",
                    [](PanelHarness& p) {
                      p.Click(1045);
                      p.Retype(1040, "7A");
                      p.Click(1046);
                    },
                    "30",
                    "04",
                    "7A",
                    false,
                    {{0x70, 0, 0x30, 0x04}},
                    {{0x30, 0x04, 0x7a}},
                    kWritePauses,
                    {}},
        ConsoleCase{"WriteOfXxDataWrites00",
                    [](PanelHarness& p) {
                      p.Click(1045);
                      p.Click(1046);
                    },
                    "30",
                    "04",
                    "xx",
                    false,
                    {{0x70, 0, 0x30, 0x04}},
                    {{0x30, 0x04, 0x00}},
                    kWritePauses,
                    {}},
        ConsoleCase{"FailedWriteChangesNoField",
                    [](PanelHarness& p) {
                      p.Click(1045);
                      p.Retype(1038, "32");
                      p.Retype(1040, "11");
                      p.Click(1046);
                    },
                    "32",
                    "04",
                    "11",
                    false,
                    {{0x70, 0, 0x32, 0x04}},
                    {},
                    {},
                    kNack},
        ConsoleCase{"OddDeviceWithReadOffChecksReadAndReads",
                    [](PanelHarness& p) {
                      p.Click(1045);
                      p.Retype(1038, "31");
                      p.Click(1046);
                    },
                    "31",
                    "04",
                    "9a",
                    true,
                    {{0x70, 1, 0x31, 0x04}},
                    {},
                    kReadPauses,
                    {}},
        ConsoleCase{"ReadOnWithEvenDeviceReadsWithIt",
                    [](PanelHarness& p) {
                      p.Retype(1038, "30");
                      p.Click(1046);
                    },
                    "30",
                    "04",
                    "9a",
                    true,
                    {{0x70, 1, 0x30, 0x04}},
                    {},
                    kReadPauses,
                    {}},
        ConsoleCase{"InvalidRegisterIsClearedAndSendDoesNothing",
                    [](PanelHarness& p) {
                      p.Retype(1039, "3g");
                      p.Click(1046);
                    },
                    "31",
                    "",
                    "xx",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"InvalidDeviceIsClearedAndSendDoesNothing",
                    [](PanelHarness& p) {
                      p.Retype(1038, "g1");
                      p.Click(1046);
                    },
                    "",
                    "04",
                    "xx",
                    true,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"EmptyDataMakesAWriteDoNothing",
                    [](PanelHarness& p) {
                      p.Click(1045);
                      p.Retype(1040, "x5");
                      p.Click(1046);
                    },
                    "30",
                    "04",
                    "",
                    false,
                    {},
                    {},
                    {},
                    {}},
        ConsoleCase{"AThirdCharacterIsRefused",
                    [](PanelHarness& p) {
                      p.Retype(1039, "123");
                      p.Click(1046);
                    },
                    "31",
                    "12",
                    "00",
                    true,
                    {{0x70, 1, 0x31, 0x12}},
                    {},
                    kReadPauses,
                    {}},
        ConsoleCase{"HalfTypedRegisterIsNotUsed",
                    [](PanelHarness& p) {
                      p.Retype(1039, "5");
                      p.Click(1046);
                    },
                    "31",
                    "5",
                    "9a",
                    true,
                    {{0x70, 1, 0x31, 0x04}},
                    {},
                    kReadPauses,
                    {}},
        ConsoleCase{"FailedReadEmptiesData",
                    [](PanelHarness& p) {
                      p.Click(1046);
                      p.Retype(1039, "a0");
                      p.Click(1046);
                    },
                    "31",
                    "a0",
                    "",
                    true,
                    {{0x70, 1, 0x31, 0x04}, {0x70, 1, 0x31, 0xa0}},
                    {},
                    {50, 1, 100, 50, 1},
                    {"USB_READ_ERROR"}}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

TEST(ConsoleDefaults, EveryRefreshRestoresThem) {
  PanelHarness panel;
  panel.Start();
  panel.Click(1045);
  panel.Retype(1039, "10");
  panel.Click(1043);
  ASSERT_EQ(panel.Text(1038), "30");
  panel.Click(1034);
  EXPECT_EQ(panel.Text(1038), "31");
  EXPECT_EQ(panel.Text(1039), "04");
  EXPECT_EQ(panel.Text(1040), "xx");
  EXPECT_TRUE(panel.Checked(1045));
  EXPECT_EQ(panel.dialog().BoundCheck(1045), 1);
}

TEST(ConsoleSend, GoesToTheBusAddressTheSearchFound) {
  PanelHarness panel("04=9a", "", {0x3a});
  panel.Start();
  panel.Click(1052);
  ASSERT_EQ(panel.Cached(CameraBusAddress), 0x3a);
  panel.Clear();
  panel.Click(1046);
  EXPECT_EQ(Requests(panel), (std::vector<Request>{{0x3a, 1, 0x31, 0x04}}));
  EXPECT_EQ(panel.Text(1040), "9a");
}

}  // namespace
}  // namespace brelin::testing
