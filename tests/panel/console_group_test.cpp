// The I2C console: its fields, steps, Read switch and Send, on the simulated camera.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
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
  for (const BusRecord& record : panel.Bus()) {
    if (record.call != BusRecord::Call::kSendSub || record.bytes.size() < 2) continue;
    requests.push_back({.address = record.address,
                        .direction = static_cast<unsigned>(record.direction),
                        .target = record.bytes[0],
                        .reg = record.bytes[1]});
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

  EXPECT_EQ(panel.Text(kConsoleDeviceField), c.device);
  EXPECT_EQ(panel.Text(kConsoleRegisterField), c.reg);
  EXPECT_EQ(panel.Text(kConsoleDataField), c.data);
  EXPECT_EQ(panel.Checked(kConsoleReadBox), c.read);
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
                    [](PanelHarness& p) { p.Click(kConsoleSendButton); },
                    "31",
                    "04",
                    "9a",
                    true,
                    {{0x70, 1, 0x31, 0x04}},
                    {},
                    kReadPauses,
                    {}},
        ConsoleCase{"ReadOffTurns31Into30",
                    [](PanelHarness& p) { p.Click(kConsoleReadBox); },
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
                      p.Click(kConsoleReadBox);
                      p.Click(kConsoleReadBox);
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
                      p.Retype(kConsoleDeviceField, "zz");
                      p.Click(kConsoleReadBox);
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
                      p.Click(kConsoleReadBox);
                      p.Retype(kConsoleDeviceField, "zz");
                      p.Click(kConsoleReadBox);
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
                    [](PanelHarness& p) { p.Click(kConsoleRegisterPlusButton); },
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
                      p.Retype(kConsoleRegisterField, "ff");
                      p.Click(kConsoleRegisterPlusButton);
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
                      p.Retype(kConsoleRegisterField, "00");
                      p.Click(kConsoleRegisterMinusButton);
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
                      p.Click(kConsoleReadBox);
                      p.Click(kConsoleRegisterMinusButton);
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
                    [](PanelHarness& p) { p.Click(kConsoleDataPlusButton); },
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
                      p.Retype(kConsoleDataField, "fe");
                      p.Click(kConsoleDataPlusButton);
                      p.Click(kConsoleDataPlusButton);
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
                      p.Retype(kConsoleDataField, "00");
                      p.Click(kConsoleDataMinusButton);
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
                      p.Click(kConsoleReadBox);
                      p.Retype(kConsoleDataField, "7A");
                      p.Click(kConsoleSendButton);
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
                      p.Click(kConsoleReadBox);
                      p.Click(kConsoleSendButton);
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
                      p.Click(kConsoleReadBox);
                      p.Retype(kConsoleDeviceField, "32");
                      p.Retype(kConsoleDataField, "11");
                      p.Click(kConsoleSendButton);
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
                      p.Click(kConsoleReadBox);
                      p.Retype(kConsoleDeviceField, "31");
                      p.Click(kConsoleSendButton);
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
                      p.Retype(kConsoleDeviceField, "30");
                      p.Click(kConsoleSendButton);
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
                      p.Retype(kConsoleRegisterField, "3g");
                      p.Click(kConsoleSendButton);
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
                      p.Retype(kConsoleDeviceField, "g1");
                      p.Click(kConsoleSendButton);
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
                      p.Click(kConsoleReadBox);
                      p.Retype(kConsoleDataField, "x5");
                      p.Click(kConsoleSendButton);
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
                      p.Retype(kConsoleRegisterField, "123");
                      p.Click(kConsoleSendButton);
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
                      p.Retype(kConsoleRegisterField, "5");
                      p.Click(kConsoleSendButton);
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
                      p.Click(kConsoleSendButton);
                      p.Retype(kConsoleRegisterField, "a0");
                      p.Click(kConsoleSendButton);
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
  panel.Click(kConsoleReadBox);
  panel.Retype(kConsoleRegisterField, "10");
  panel.Click(kConsoleDataPlusButton);
  ASSERT_EQ(panel.Text(kConsoleDeviceField), "30");
  panel.Click(kConnectButton);
  EXPECT_EQ(panel.Text(kConsoleDeviceField), "31");
  EXPECT_EQ(panel.Text(kConsoleRegisterField), "04");
  EXPECT_EQ(panel.Text(kConsoleDataField), "xx");
  EXPECT_TRUE(panel.Checked(kConsoleReadBox));
  EXPECT_EQ(panel.dialog().BoundCheck(kConsoleReadBox), 1);
}

TEST(ConsoleSend, GoesToTheBusAddressTheSearchFound) {
  PanelHarness panel("04=9a", "", {0x3a});
  panel.Start();
  panel.Click(kSearchAddressButton);
  ASSERT_EQ(panel.Cached(CameraBusAddress), 0x3a);
  panel.Clear();
  panel.Click(kConsoleSendButton);
  EXPECT_EQ(Requests(panel), (std::vector<Request>{{0x3a, 1, 0x31, 0x04}}));
  EXPECT_EQ(panel.Text(kConsoleDataField), "9a");
}

// A register pasted with a blank after it keeps its two digits, and Send reads that register.
TEST(ConsolePaste, KeepsTheTwoDigitsThatFit) {
  PanelHarness panel;
  panel.Start();
  panel.Retype(kConsoleRegisterField, "05");
  QLineEdit* edit = panel.dialog().Edit(kConsoleRegisterField);
  edit->selectAll();
  QApplication::clipboard()->setText(QStringLiteral("1c "));
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(panel.Text(kConsoleRegisterField), "1c");
  EXPECT_EQ(panel.dialog().BoundText(kConsoleRegisterField), "1c");
  panel.Clear();
  panel.Click(kConsoleSendButton);
  EXPECT_EQ(panel.Reads(), std::vector<std::uint8_t>{0x1C});
}

}  // namespace
}  // namespace brelin::testing
