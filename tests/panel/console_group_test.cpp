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
  // The camera's address on the bus: 0x70 in the table's rows, 0x3a after the search below. The
  // device typed into the console is target, a different number.
  unsigned address;
  // 1 for a read and 0 for a write, the numbers the rows expect next to their reads and writes.
  unsigned direction;
  // First byte of the request, the console's device as it was sent. Its low bit need not agree
  // with direction: one row reads with 0x30.
  unsigned target;
  unsigned reg;
  // Compares all four members, which EXPECT_EQ on whole request lists relies on.
  bool operator==(const Request&) const = default;
};

// gtest finds this through the namespace of Request, so the two must stay in the same one. A
// failing row then shows {70 dir 1: 31 04} instead of raw bytes.
void PrintTo(const Request& r, std::ostream* os) {
  // Large enough for any values: with 32-bit numbers, three of 8 hex digits and one of 10 decimal
  // digits make 34 characters, the fixed text adds 10 and the terminator 1, 45 in all.
  char text[48];
  std::snprintf(text, sizeof text, "{%02x dir %u: %02x %02x}", r.address, r.direction, r.target,
                r.reg);
  *os << text;
}

// Keeps the register requests of the recorded bus traffic in the order they were made and drops
// the other records. A request that failed afterwards is still in the list, which is how the rows
// tell "tried and refused" from "never sent".
std::vector<Request> Requests(const PanelHarness& panel) {
  std::vector<Request> requests;
  for (const BusRecord& record : panel.Bus()) {
    // The size check guards the two byte accesses below; a request shorter than device and
    // register is left out of the list.
    if (record.call != BusRecord::Call::kSendSub || record.bytes.size() < 2) continue;
    requests.push_back({.address = record.address,
                        .direction = static_cast<unsigned>(record.direction),
                        .target = record.bytes[0],
                        .reg = record.bytes[1]});
  }
  // Empty when nothing was requested, which is what the rows that must not send compare with.
  return requests;
}

// Both lines appear for one refused write, in this order, because the rows compare the whole
// message list.
const Lines kNack = {"error: USB_I2C_NACK", "Is board connected to camera (on?)"};

// One row: what the user does after the start, and the complete state expected afterwards. Every
// expectation is checked in every row, so a row also proves what its action left alone.
struct ConsoleCase {
  const char* name;
  // Runs on a started panel whose records have been cleared. Null stands for no action, so the row
  // shows the state the start leaves.
  std::function<void(PanelHarness&)> act;
  // The three fields are expected as text, exactly as shown: letter case counts, and an empty
  // string means the field was cleared.
  const char* device;
  const char* reg;
  const char* data;
  // The Read box at the end of the row, which Send itself may have changed.
  bool read;
  std::vector<Request> requests;
  // Writes that took effect. A refused write appears in requests but not here.
  std::vector<RegisterWrite> writes;
  // The waits in milliseconds, in the order they were asked for; a transfer that fails part way
  // leaves a shorter list.
  std::vector<int> pauses;
  Lines messages;
};

class Console : public ::testing::TestWithParam<ConsoleCase> {};

// The row's action works on the fields and the bus, and the register cache must come out as it
// went in, even after a console write to a register. Each row builds its own panel, so no row
// depends on another.
TEST_P(Console, ActsOnItsBoundValuesAndNeverOnTheCache) {
  const ConsoleCase& c = GetParam();
  // Register a0 is in no row of the map, so only the console reads it.
  PanelHarness panel("04=9a,05=c3", "receive:a0=13");
  // Must come before the snapshot and the clearing: what the start itself reads belongs to neither
  // the row's traffic nor its cache changes.
  panel.Start();
  // A copy, not a reference, since a reference would follow later changes and the last check could
  // not fail.
  const RegisterCache before = panel.registers().cache();
  // From here the records hold only what the action causes, so a row can ask for exactly one
  // request or none.
  panel.Clear();

  // Calling an empty std::function throws, hence the test for the row without an action.
  if (c.act) c.act(panel);

  // Compared as text and not as numbers: 7A typed in capitals must not turn into 7a.
  EXPECT_EQ(panel.Text(kConsoleDeviceField), c.device);
  EXPECT_EQ(panel.Text(kConsoleRegisterField), c.reg);
  EXPECT_EQ(panel.Text(kConsoleDataField), c.data);
  EXPECT_EQ(panel.Checked(kConsoleReadBox), c.read);
  // Whole lists are compared, so an additional request or a changed order fails the row as surely
  // as a missing one.
  EXPECT_EQ(Requests(panel), c.requests);
  EXPECT_EQ(panel.Writes(), c.writes);
  EXPECT_EQ(panel.Pauses(), c.pauses);
  EXPECT_EQ(panel.Messages(), c.messages);
  // Holds for reads, writes and failures alike; a console that stored its values in the cache
  // would fail here.
  EXPECT_EQ(panel.registers().cache(), before);
}

// Reads take the link's 50 ms and 1 ms, writes its 2 ms and 100 ms; the console adds 100 ms
// after each successful transfer.
const std::vector<int> kReadPauses = {50, 1, 100};
// The first two are the link's and the last is the console's. A write refused at once has none of
// the three, and a read that fails while receiving keeps 50 and 1 but lacks the final 100.
const std::vector<int> kWritePauses = {2, 100, 100};

// The last argument makes the row's name the test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Console,
    ::testing::Values(ConsoleCase{.name = "DefaultsAfterStart",
                                  .act = nullptr,
                                  .device = "31",
                                  .reg = "04",
                                  .data = "xx",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "SendAfterStartReadsRegister04WithDevice31",
                                  .act = [](PanelHarness& p) { p.Click(kConsoleSendButton); },
                                  .device = "31",
                                  .reg = "04",
                                  .data = "9a",
                                  .read = true,
                                  .requests = {{0x70, 1, 0x31, 0x04}},
                                  .writes = {},
                                  .pauses = kReadPauses,
                                  .messages = {}},
                      ConsoleCase{.name = "ReadOffTurns31Into30",
                                  .act = [](PanelHarness& p) { p.Click(kConsoleReadBox); },
                                  .device = "30",
                                  .reg = "04",
                                  .data = "xx",
                                  .read = false,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "ReadOnAgainTurns30Into31",
                                  .act =
                                      [](PanelHarness& p) {
                                        // The first click clears the device's low bit, 31 to 30,
                                        // and the second sets it again, 30 to 31. Neither click
                                        // sends anything.
                                        p.Click(kConsoleReadBox);
                                        p.Click(kConsoleReadBox);
                                      },
                                  .device = "31",
                                  .reg = "04",
                                  .data = "xx",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "ReadOffWithEmptyDeviceGives00",
                                  .act =
                                      [](PanelHarness& p) {
                                        // zz is no hex number, so the field is emptied. The switch
                                        // then counts the empty device as 0, and with the low bit
                                        // clear that gives 00.
                                        p.Retype(kConsoleDeviceField, "zz");
                                        p.Click(kConsoleReadBox);
                                      },
                                  .device = "00",
                                  .reg = "04",
                                  .data = "xx",
                                  .read = false,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "ReadOnWithEmptyDeviceGives01",
                                  .act =
                                      [](PanelHarness& p) {
                                        // Read has to be off first, so that the last click turns
                                        // it on: the empty device counts as 0 and its low bit is
                                        // set, giving 01.
                                        p.Click(kConsoleReadBox);
                                        p.Retype(kConsoleDeviceField, "zz");
                                        p.Click(kConsoleReadBox);
                                      },
                                  .device = "01",
                                  .reg = "04",
                                  .data = "xx",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{
                          .name = "RegisterPlusReadsTheNextRegister",
                          .act = [](PanelHarness& p) { p.Click(kConsoleRegisterPlusButton); },
                          .device = "31",
                          .reg = "05",
                          .data = "c3",
                          .read = true,
                          .requests = {{0x70, 1, 0x31, 0x05}},
                          .writes = {},
                          .pauses = kReadPauses,
                          .messages = {}},
                      ConsoleCase{.name = "RegisterPlusAtFfDoesNothing",
                                  .act =
                                      [](PanelHarness& p) {
                                        // The upper end: ff neither wraps to 00 nor is read again.
                                        // A step that does change the register, such as 04 to 05,
                                        // reads the new one at once while Read is on.
                                        p.Retype(kConsoleRegisterField, "ff");
                                        p.Click(kConsoleRegisterPlusButton);
                                      },
                                  .device = "31",
                                  .reg = "ff",
                                  .data = "xx",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "RegisterMinusAt00DoesNothing",
                                  .act =
                                      [](PanelHarness& p) {
                                        // The lower end: 00 does not wrap to ff, and a step that
                                        // changes nothing sends nothing.
                                        p.Retype(kConsoleRegisterField, "00");
                                        p.Click(kConsoleRegisterMinusButton);
                                      },
                                  .device = "31",
                                  .reg = "00",
                                  .data = "xx",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "RegisterMinusWithReadOffDoesNotSend",
                                  .act =
                                      [](PanelHarness& p) {
                                        // With Read off the step still counts, 04 to 03, but stops
                                        // there. Sending would be a write, and the xx in the data
                                        // field would put 00 into a register the user was only
                                        // passing.
                                        p.Click(kConsoleReadBox);
                                        p.Click(kConsoleRegisterMinusButton);
                                      },
                                  .device = "30",
                                  .reg = "03",
                                  .data = "xx",
                                  .read = false,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "DataPlusOnXxGives01",
                                  .act = [](PanelHarness& p) { p.Click(kConsoleDataPlusButton); },
                                  .device = "31",
                                  .reg = "04",
                                  .data = "01",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "DataPlusStopsAtFfAndNeverSends",
                                  .act =
                                      [](PanelHarness& p) {
                                        // fe becomes ff on the first click and stays ff on the
                                        // second. Read is on all the while, yet no request
                                        // follows: data steps only edit the field, unlike register
                                        // steps.
                                        p.Retype(kConsoleDataField, "fe");
                                        p.Click(kConsoleDataPlusButton);
                                        p.Click(kConsoleDataPlusButton);
                                      },
                                  .device = "31",
                                  .reg = "04",
                                  .data = "ff",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "DataMinusAt00DoesNothing",
                                  .act =
                                      [](PanelHarness& p) {
                                        // Data does not wrap below 00 either.
                                        p.Retype(kConsoleDataField, "00");
                                        p.Click(kConsoleDataMinusButton);
                                      },
                                  .device = "31",
                                  .reg = "04",
                                  .data = "00",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "WriteWithReadOffUsesDevice30",
                                  .act =
                                      [](PanelHarness& p) {
                                        // Also turns the device from 31 to 30. The even number
                                        // matters: with an odd one Send would read instead of
                                        // write.
                                        p.Click(kConsoleReadBox);
                                        // Capital digits are accepted: the bus gets 0x7a while the
                                        // field keeps the text as typed.
                                        p.Retype(kConsoleDataField, "7A");
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "30",
                                  .reg = "04",
                                  .data = "7A",
                                  .read = false,
                                  .requests = {{0x70, 0, 0x30, 0x04}},
                                  .writes = {{0x30, 0x04, 0x7a}},
                                  .pauses = kWritePauses,
                                  .messages = {}},
                      ConsoleCase{.name = "WriteOfXxDataWrites00",
                                  .act =
                                      [](PanelHarness& p) {
                                        // The data field is left at its initial xx, which Send
                                        // takes as 0, so the write goes out with 00. Other text
                                        // that is not hex, such as x5, is cleared and blocks the
                                        // write instead.
                                        p.Click(kConsoleReadBox);
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "30",
                                  .reg = "04",
                                  .data = "xx",
                                  .read = false,
                                  .requests = {{0x70, 0, 0x30, 0x04}},
                                  .writes = {{0x30, 0x04, 0x00}},
                                  .pauses = kWritePauses,
                                  .messages = {}},
                      ConsoleCase{.name = "FailedWriteChangesNoField",
                                  .act =
                                      [](PanelHarness& p) {
                                        p.Click(kConsoleReadBox);
                                        // No device answers to 0x32 on the simulated camera. The
                                        // request goes out and is refused, so there is no write,
                                        // no pause and two lines of message.
                                        p.Retype(kConsoleDeviceField, "32");
                                        p.Retype(kConsoleDataField, "11");
                                        // After the failure the fields must still show what was
                                        // typed, so that the user can correct it and send again.
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "32",
                                  .reg = "04",
                                  .data = "11",
                                  .read = false,
                                  .requests = {{0x70, 0, 0x32, 0x04}},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = kNack},
                      ConsoleCase{.name = "OddDeviceWithReadOffChecksReadAndReads",
                                  .act =
                                      [](PanelHarness& p) {
                                        // The switch comes before the typing: the other way round
                                        // it would turn the typed 31 into 30, and the conflict
                                        // between an odd device and Read off would not arise.
                                        p.Click(kConsoleReadBox);
                                        p.Retype(kConsoleDeviceField, "31");
                                        // The odd device wins: Send checks Read again and reads
                                        // register 04, filling in 9a, instead of writing.
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "31",
                                  .reg = "04",
                                  .data = "9a",
                                  .read = true,
                                  .requests = {{0x70, 1, 0x31, 0x04}},
                                  .writes = {},
                                  .pauses = kReadPauses,
                                  .messages = {}},
                      ConsoleCase{.name = "ReadOnWithEvenDeviceReadsWithIt",
                                  .act =
                                      [](PanelHarness& p) {
                                        // The reverse does not hold: an even device leaves Read
                                        // on, and the read goes out with 0x30 as typed. The low
                                        // bit can turn a write into a read, never a read into a
                                        // write.
                                        p.Retype(kConsoleDeviceField, "30");
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "30",
                                  .reg = "04",
                                  .data = "9a",
                                  .read = true,
                                  .requests = {{0x70, 1, 0x30, 0x04}},
                                  .writes = {},
                                  .pauses = kReadPauses,
                                  .messages = {}},
                      ConsoleCase{.name = "InvalidRegisterIsClearedAndSendDoesNothing",
                                  .act =
                                      [](PanelHarness& p) {
                                        // One bad character empties the whole field; the valid 3
                                        // is not kept. Without a register Send stops before the
                                        // bus, and without a message.
                                        p.Retype(kConsoleRegisterField, "3g");
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "31",
                                  .reg = "",
                                  .data = "xx",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "InvalidDeviceIsClearedAndSendDoesNothing",
                                  .act =
                                      [](PanelHarness& p) {
                                        // The same rule for the device, with the bad character
                                        // first.
                                        p.Retype(kConsoleDeviceField, "g1");
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "",
                                  .reg = "04",
                                  .data = "xx",
                                  .read = true,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "EmptyDataMakesAWriteDoNothing",
                                  .act =
                                      [](PanelHarness& p) {
                                        // Read must be off for the data to matter, as Send then
                                        // means a write.
                                        p.Click(kConsoleReadBox);
                                        // Half of xx is not accepted as xx: the field is emptied,
                                        // and Send then writes nothing rather than 00.
                                        p.Retype(kConsoleDataField, "x5");
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "30",
                                  .reg = "04",
                                  .data = "",
                                  .read = false,
                                  .requests = {},
                                  .writes = {},
                                  .pauses = {},
                                  .messages = {}},
                      ConsoleCase{.name = "AThirdCharacterIsRefused",
                                  .act =
                                      [](PanelHarness& p) {
                                        // The third key has no effect and 12 remains, a complete
                                        // register that Send reads. The panel was built with
                                        // values for 04 and 05 only, and 12 reads as 00.
                                        p.Retype(kConsoleRegisterField, "123");
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "31",
                                  .reg = "12",
                                  .data = "00",
                                  .read = true,
                                  .requests = {{0x70, 1, 0x31, 0x12}},
                                  .writes = {},
                                  .pauses = kReadPauses,
                                  .messages = {}},
                      ConsoleCase{.name = "HalfTypedRegisterIsNotUsed",
                                  .act =
                                      [](PanelHarness& p) {
                                        // A single digit stays visible but does not replace the
                                        // value behind the field. Send therefore still reads 04
                                        // and gets 9a, while the field shows 5.
                                        p.Retype(kConsoleRegisterField, "5");
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "31",
                                  .reg = "5",
                                  .data = "9a",
                                  .read = true,
                                  .requests = {{0x70, 1, 0x31, 0x04}},
                                  .writes = {},
                                  .pauses = kReadPauses,
                                  .messages = {}},
                      ConsoleCase{.name = "FailedReadEmptiesData",
                                  .act =
                                      [](PanelHarness& p) {
                                        // This first read puts 9a into the data field, so the row
                                        // can show that a failure removes an old value and does
                                        // not leave it looking like the answer for a0.
                                        p.Click(kConsoleSendButton);
                                        p.Retype(kConsoleRegisterField, "a0");
                                        // The request for a0 goes out, but receiving its answer
                                        // fails, as the panel was set up to do. The second
                                        // transfer's pauses thus end after 50 and 1.
                                        p.Click(kConsoleSendButton);
                                      },
                                  .device = "31",
                                  .reg = "a0",
                                  .data = "",
                                  .read = true,
                                  .requests = {{0x70, 1, 0x31, 0x04}, {0x70, 1, 0x31, 0xa0}},
                                  .writes = {},
                                  .pauses = {50, 1, 100, 50, 1},
                                  .messages = {"USB_READ_ERROR"}}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

// Each of the console's four values is first moved away from its default, so that a refresh which
// skipped one of them would be noticed.
TEST(ConsoleDefaults, EveryRefreshRestoresThem) {
  PanelHarness panel;
  panel.Start();
  // Moves two values at once: Read goes off and the device becomes 30.
  panel.Click(kConsoleReadBox);
  panel.Retype(kConsoleRegisterField, "10");
  // The xx counts as 0, so the field now holds 01.
  panel.Click(kConsoleDataPlusButton);
  // If the device had not changed, finding 31 after the refresh would prove nothing, so the test
  // stops here.
  ASSERT_EQ(panel.Text(kConsoleDeviceField), "30");
  // Connecting again refreshes the panel, and the refresh is what puts the defaults back.
  panel.Click(kConnectButton);
  EXPECT_EQ(panel.Text(kConsoleDeviceField), "31");
  EXPECT_EQ(panel.Text(kConsoleRegisterField), "04");
  EXPECT_EQ(panel.Text(kConsoleDataField), "xx");
  EXPECT_TRUE(panel.Checked(kConsoleReadBox));
  // The box on the screen and the value bound to it are separate. Restoring only the first would
  // leave the console acting on the old choice.
  EXPECT_EQ(panel.dialog().BoundCheck(kConsoleReadBox), 1);
}

TEST(ConsoleSend, GoesToTheBusAddressTheSearchFound) {
  // The camera sits at 0x3a here and not at the 0x70 of the table's rows, so a console with a
  // fixed bus address would get no answer.
  PanelHarness panel("04=9a", "", {0x3a});
  panel.Start();
  panel.Click(kSearchAddressButton);
  // The search must have stored the address before Send can be judged; otherwise a failure below
  // would point at the console.
  ASSERT_EQ(panel.Cached(CameraBusAddress), 0x3a);
  // Drops the requests the search made, so that the list below holds Send's alone.
  panel.Clear();
  panel.Click(kConsoleSendButton);
  // Only the bus address follows the search; the device stays 31 and the register 04.
  EXPECT_EQ(Requests(panel), (std::vector<Request>{{0x3a, 1, 0x31, 0x04}}));
  // The value shows that the camera at the found address answered, beyond the request having been
  // sent there.
  EXPECT_EQ(panel.Text(kConsoleDataField), "9a");
}

// A register pasted with a blank after it keeps its two digits, and Send reads that register.
TEST(ConsolePaste, KeepsTheTwoDigitsThatFit) {
  // Built without register values, because this test looks only at which register is read, not at
  // what comes back.
  PanelHarness panel;
  panel.Start();
  // A complete register different from the pasted one, so a paste that was refused or ignored
  // would leave 05 and be noticed.
  panel.Retype(kConsoleRegisterField, "05");
  QLineEdit* edit = panel.dialog().Edit(kConsoleRegisterField);
  // The field is already full with two characters; only with them selected does the paste replace
  // them.
  edit->selectAll();
  // Three characters, one more than fits. The blank has to be cut off without the whole text being
  // rejected as an invalid register.
  QApplication::clipboard()->setText(QStringLiteral("1c "));
  // A real key press takes the path of a user's paste, including the limits on what the user can
  // enter; setting the text from code would not.
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(panel.Text(kConsoleRegisterField), "1c");
  // Send uses the bound value and not the visible text. Had the paste changed only the text, 05
  // would be read.
  EXPECT_EQ(panel.dialog().BoundText(kConsoleRegisterField), "1c");
  panel.Clear();
  panel.Click(kConsoleSendButton);
  // Exactly one read, and of the pasted register: the end of the path from clipboard to bus.
  EXPECT_EQ(panel.Reads(), std::vector<std::uint8_t>{0x1C});
}

}  // namespace
}  // namespace brelin::testing
