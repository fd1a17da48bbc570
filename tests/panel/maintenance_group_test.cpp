// Blemish correction, SAVE, RESET, the bus-address search and the address field's write action.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

using Lines = std::vector<std::string>;

// Both questions are compared whole with what the sink recorded, so their wording, capitals and
// the line break inside the second are part of the check.
constexpr const char* kSaveQuestion = "Are you sure to save the Current settings";
constexpr const char* kResetQuestion =
    "Are you sure to load the Default settings\n Next repower and do a Connect";

// One failed transfer with code 14 yields these two entries, in this order, whether the fault was
// injected or the camera has left the bus.
const Lines kNack = {"error: USB_I2C_NACK", "Is board connected to camera (on?)"};

// What a candidate that nobody answers at leaves in the trace: the request alone, no pause.
void AppendUnanswered(Lines& lines, unsigned address) {
  // Each unanswered candidate adds exactly four lines, a count that the failed search below relies
  // on. For 0x3a they start with "init 3a" and end with "close".
  const std::string a = Hex2(address);
  lines.insert(lines.end(),
               {"init " + a, "setaddress " + a, "sendsub " + a + " 1 30 31 -> 14", "close"});
}

// The request, 2 ms, the receive one address up, 5 ms. The camera reads back its own address
// register, which holds 70.
void AppendAnswered(Lines& lines, unsigned address) {
  const std::string a = Hex2(address);
  // The receive goes to the odd address next to the candidate: a request sent to 3a is followed by
  // a receive at 3b.
  const std::string r = Hex2(address + 1);
  lines.insert(lines.end(),
               {"init " + a, "setaddress " + a, "sendsub " + a + " 1 30 31 -> 0", "close",
                "pause 2", "init " + r, "receive " + r + " -> 0 70", "close", "pause 5"});
}

// The count is clamped to the length of the trace, so a trace that ends early gives a failed
// comparison that shows both lists, not a read past the end.
Lines FirstLines(const Lines& lines, std::size_t count) {
  return Lines(lines.begin(), lines.begin() + std::min(count, lines.size()));
}

// ---- Start and Clear All ----

struct StartCase {
  // The byte the camera reports in register 0x81 after the correction. A low digit of zero is
  // shown as OK and anything else as FAIL, followed by the high digit in lower-case hex: 0x30
  // gives "OK:3", 0x21 gives "FAIL:2" and 0xF0 gives "OK:f".
  std::uint8_t blemish;
  const char* shown;
};

class StartResult : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartResult, WritesOneWaitsReadsBackAndShowsTheResult) {
  PanelHarness panel("", "", {0x70}, GetParam().blemish);
  panel.Start();
  // Starting the panel leaves its own traffic in the trace. It is dropped here because the checks
  // below compare whole lists, which may hold nothing but what the click caused.
  panel.Clear();
  panel.Click(kBlemishStartButton);
  EXPECT_EQ(panel.Text(kBlemishResultField), GetParam().shown);
  // The second byte selects the register and the third is the value sent: 1 starts the correction,
  // while Clear All sends 2 to the same register.
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{{0x30, 0x81, 0x01}}));
  EXPECT_EQ(panel.Reads(), (std::vector<std::uint8_t>{0x81}));
  // The write with its slot pause, the 5 s of the correction, then the read with its pauses.
  EXPECT_EQ(panel.Pauses(), (std::vector<int>{2, 100, 50, 5000, 50, 1, 50}));
  EXPECT_TRUE(panel.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Bytes, StartResult,
                         ::testing::Values(StartCase{.blemish = 0x30, .shown = "OK:3"},
                                           StartCase{.blemish = 0x21, .shown = "FAIL:2"},
                                           StartCase{.blemish = 0x0F, .shown = "FAIL:0"},
                                           StartCase{.blemish = 0xF0, .shown = "OK:f"}));

TEST(Start, FailedCommandWriteStillWaitsAndShowsWhatTheCameraHolds) {
  // The register is preset to hex 52 and the data byte of the command is made to fail with code
  // 14. The low digit 2 then gives FAIL and the high digit 5 is the one shown.
  PanelHarness panel("81=52", "send:81=14");
  panel.Start();
  panel.Clear();
  panel.Click(kBlemishStartButton);
  EXPECT_EQ(panel.Messages(), kNack);
  // Compared with a successful start, the 100 and 50 after the write are absent, but the 5000 wait
  // and the pauses of the read remain: the failure does not end the sequence.
  EXPECT_EQ(panel.Pauses(), (std::vector<int>{2, 5000, 50, 1, 50}));
  EXPECT_EQ(panel.Text(kBlemishResultField), "FAIL:5");
}

TEST(Start, FailedReadLeavesTheLastResult) {
  PanelHarness panel("", "", {0x70}, 0x21);
  panel.Start();
  panel.Click(kBlemishStartButton);
  ASSERT_EQ(panel.Text(kBlemishResultField), "FAIL:2");
  // The camera goes away while it corrects.
  panel.on_pause = [&panel](int milliseconds) {
    // The 5000 pause lies between the write and the read. Emptying the bus there lets the command
    // through and makes just the read fail, so the messages checked below come from the read
    // alone.
    if (milliseconds == 5000) panel.camera().SetAddresses({});
  };
  panel.Clear();
  panel.Click(kBlemishStartButton);
  EXPECT_EQ(panel.Messages(), kNack);
  EXPECT_EQ(panel.Text(kBlemishResultField), "FAIL:2");
  // The bound text is checked besides the visible one, because a later push would replace the
  // visible text with it.
  EXPECT_EQ(panel.dialog().BoundText(kBlemishResultField), "FAIL:2");
}

TEST(Start, KeepsTextTypedIntoOtherFields) {
  PanelHarness panel;
  panel.Start();
  // The version field has no change rule: only the pull before the push keeps what was typed.
  panel.ClearField(kVersionField);
  panel.Type(kVersionField, "typed");
  panel.Click(kBlemishStartButton);
  EXPECT_EQ(panel.Text(kBlemishResultField), "OK:3");
  EXPECT_EQ(panel.Text(kVersionField), "typed");
}

TEST(ClearAll, WritesTwoAndNothingElse) {
  PanelHarness panel;
  panel.Start();
  panel.Click(kBlemishStartButton);
  ASSERT_EQ(panel.Text(kBlemishResultField), "OK:3");
  // Unpulled, a typed text would give way to its bound one at any push.
  panel.ClearField(kVersionField);
  panel.Type(kVersionField, "typed");
  panel.Clear();
  panel.Click(kBlemishClearButton);
  // The same register as for Start, with the value 2. No read and no 5000 wait follow, so the
  // result of the earlier Start stays on show.
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{{0x30, 0x81, 0x02}}));
  EXPECT_TRUE(panel.Reads().empty());
  EXPECT_EQ(panel.Pauses(), (std::vector<int>{2, 100, 50}));
  EXPECT_EQ(panel.Text(kBlemishResultField), "OK:3");
  EXPECT_EQ(panel.Text(kVersionField), "typed");
}

// ---- SAVE and RESET ----

struct CommandCase {
  const char* name;
  int button;
  bool answer;
  // Faults are written as operation, register in hex, and result code: "send:f0=14" fails the data
  // byte sent to register f0, while "sendsub:f0=4" fails the request before it.
  const char* faults;
  std::vector<RegisterWrite> writes;
  // The pauses up to the end of the command. A refresh adds its own after them, so the list is
  // compared as a prefix there; without a refresh its length must match too.
  std::vector<int> first_pauses;
  Lines messages;
  bool refreshes;
};

// This fixture hides the register constant of the same name in the enclosing namespace, which is
// why the test body has to write brelin::SystemCommand in full.
class SystemCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SystemCommand, AsksThenWritesTheCommandRegisterDirectly) {
  const CommandCase& c = GetParam();
  // The version register tells a refresh apart: the typed text stays unless the dialog refreshes.
  PanelHarness panel("ff=25", c.faults);
  panel.Start();
  panel.ClearField(kVersionField);
  panel.Type(kVersionField, "typed");
  panel.Clear();
  // The answer has to be queued before the click, since the question is asked while the click is
  // being handled.
  panel.sink().answers.push_back(c.answer);
  panel.Click(c.button);

  EXPECT_EQ(panel.sink().confirmations,
            Lines{c.button == kSaveButton ? kSaveQuestion : kResetQuestion});
  EXPECT_EQ(panel.Writes(), c.writes);
  const std::vector<int> pauses = panel.Pauses();
  EXPECT_EQ(std::vector<int>(pauses.begin(),
                             pauses.begin() + std::min(pauses.size(), c.first_pauses.size())),
            c.first_pauses);
  EXPECT_EQ(panel.Messages(), c.messages);
  EXPECT_EQ(panel.Text(kVersionField), c.refreshes ? "V2.5" : "typed");
  if (c.refreshes) {
    // A lower bound, enough to tell a full refresh from a stray read without tying the test to the
    // exact number of registers.
    EXPECT_GE(panel.Reads().size(), 30u);
  } else {
    EXPECT_TRUE(panel.Reads().empty());
    EXPECT_EQ(pauses.size(), c.first_pauses.size());
  }
  if (!c.answer) {
    // The trace holds dialog events as well as bus traffic, so a cancelled command leaves one line
    // and not an empty trace.
    EXPECT_EQ(panel.lines().size(), 1u) << "Cancel must send nothing";
  }
  // The command value goes to the bus without entering the cache: after a SAVE that sent 1 or a
  // RESET that sent 2, the cached value is still 0.
  EXPECT_EQ(panel.Cached(brelin::SystemCommand), 0);
}

// The failing cases show how far the command gets. A failed data byte comes after the 2 ms pause,
// a failed request before any pause; neither reaches the 1500 wait, and a failed RESET does not
// refresh.
INSTANTIATE_TEST_SUITE_P(Buttons, SystemCommand,
                         ::testing::Values(CommandCase{.name = "SaveCancelled",
                                                       .button = kSaveButton,
                                                       .answer = false,
                                                       .faults = "",
                                                       .writes = {},
                                                       .first_pauses = {},
                                                       .messages = {},
                                                       .refreshes = false},
                                           CommandCase{.name = "ResetCancelled",
                                                       .button = kResetButton,
                                                       .answer = false,
                                                       .faults = "",
                                                       .writes = {},
                                                       .first_pauses = {},
                                                       .messages = {},
                                                       .refreshes = false},
                                           CommandCase{.name = "Save",
                                                       .button = kSaveButton,
                                                       .answer = true,
                                                       .faults = "",
                                                       .writes = {{0x30, 0xF0, 0x01}},
                                                       .first_pauses = {2, 100, 1500},
                                                       .messages = {},
                                                       .refreshes = false},
                                           CommandCase{.name = "Reset",
                                                       .button = kResetButton,
                                                       .answer = true,
                                                       .faults = "",
                                                       .writes = {{0x30, 0xF0, 0x02}},
                                                       .first_pauses = {2, 100, 1500},
                                                       .messages = {},
                                                       .refreshes = true},
                                           CommandCase{.name = "SaveDataByteFails",
                                                       .button = kSaveButton,
                                                       .answer = true,
                                                       .faults = "send:f0=14",
                                                       .writes = {},
                                                       .first_pauses = {2},
                                                       .messages = kNack,
                                                       .refreshes = false},
                                           CommandCase{.name = "ResetDataByteFails",
                                                       .button = kResetButton,
                                                       .answer = true,
                                                       .faults = "send:f0=14",
                                                       .writes = {},
                                                       .first_pauses = {2},
                                                       .messages = kNack,
                                                       .refreshes = false},
                                           CommandCase{.name = "ResetRequestFails",
                                                       .button = kResetButton,
                                                       .answer = true,
                                                       .faults = "sendsub:f0=4",
                                                       .writes = {},
                                                       .first_pauses = {},
                                                       .messages = {"TIMEOUT, no response; break"},
                                                       .refreshes = false}),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                           // The case name becomes part of the test name, so it must be unique and
                           // made of characters GoogleTest accepts there.
                           return info.param.name;
                         });

// ---- Search I2C Address ----

TEST(Search, FindsTheCameraAt70AndRefreshes) {
  PanelHarness panel;
  panel.Start();
  // With the field emptied, the "V0.0" expected at the end can come only from the refresh.
  panel.ClearField(kVersionField);
  panel.Clear();
  panel.Click(kSearchAddressButton);

  Lines expected;
  for (unsigned a = 0x00; a < 0x70; a += 2) AppendUnanswered(expected, a);
  AppendAnswered(expected, 0x70);
  // Only the beginning is compared, because the traffic of the refresh follows the search in the
  // same trace.
  EXPECT_EQ(FirstLines(panel.lines(), expected.size()), expected);
  EXPECT_TRUE(panel.Messages().empty());
  EXPECT_EQ(panel.Cached(CameraBusAddress), 0x70);
  EXPECT_EQ(panel.Text(kBusAddressField), "70");
  // The refresh ran: it read the camera and showed the version again.
  EXPECT_GE(panel.Reads().size(), 56u + 1u + 30u);
  EXPECT_EQ(panel.Text(kVersionField), "V0.0");
  EXPECT_TRUE(panel.Writes().empty());
}

TEST(Search, TheLowestAnsweringAddressWins) {
  PanelHarness panel("", "", {0x3a, 0x70});
  panel.Start();
  panel.Clear();
  panel.Click(kSearchAddressButton);

  Lines expected;
  for (unsigned a = 0x00; a < 0x3a; a += 2) AppendUnanswered(expected, a);
  AppendAnswered(expected, 0x3a);
  EXPECT_EQ(FirstLines(panel.lines(), expected.size()), expected);
  // The byte received was 70, yet 3a is kept: the candidate that answered becomes the address, not
  // the value read from it.
  EXPECT_EQ(panel.Cached(CameraBusAddress), 0x3a);
  EXPECT_EQ(panel.Text(kBusAddressField), "3a");
  // No later candidate is tried; the refresh talks to 3a alone.
  for (std::size_t i = expected.size(); i < panel.lines().size(); ++i) {
    const std::string& line = panel.lines()[i];
    if (line.rfind("init ", 0) == 0) {
      // Requests open the even address and receives the odd one, so both forms belong to the same
      // camera.
      EXPECT_TRUE(line == "init 3a" || line == "init 3b") << line;
    }
  }
  EXPECT_TRUE(panel.Messages().empty());
}

TEST(Search, PassesOverACandidateWhoseReceiveFails) {
  PanelHarness panel("", "", {0x3a, 0x70});
  panel.Start();
  panel.Clear();
  // The device at 3a takes the request and is gone before the receive.
  bool dropped = false;
  // Candidates below 3a cause no pause, so the first pause is the 2 ms between the request to 3a
  // and its receive. The flag confines the change to that moment.
  panel.on_pause = [&](int) {
    if (!dropped) panel.camera().SetAddresses({0x70});
    dropped = true;
  };
  panel.Click(kSearchAddressButton);

  Lines expected;
  for (unsigned a = 0x00; a < 0x3a; a += 2) AppendUnanswered(expected, a);
  // The failed receive still ends with its close and the 5 ms pause, and the search goes on at 3c.
  // Code 14 raises no message here, unlike in a register access.
  expected.insert(expected.end(),
                  {"init 3a", "setaddress 3a", "sendsub 3a 1 30 31 -> 0", "close", "pause 2",
                   "init 3b", "receive 3b -> 14 00", "close", "pause 5"});
  for (unsigned a = 0x3c; a < 0x70; a += 2) AppendUnanswered(expected, a);
  AppendAnswered(expected, 0x70);
  EXPECT_EQ(FirstLines(panel.lines(), expected.size()), expected);
  EXPECT_TRUE(panel.Messages().empty());
  EXPECT_EQ(panel.Cached(CameraBusAddress), 0x70);
  EXPECT_EQ(panel.Text(kBusAddressField), "70");
}

TEST(Search, NobodyAnswers) {
  // Found at 3a first, so that the failed search has an address to give up.
  PanelHarness panel("", "", {0x3a});
  panel.Start();
  panel.Click(kSearchAddressButton);
  ASSERT_EQ(panel.Text(kBusAddressField), "3a");
  ASSERT_EQ(panel.Cached(CameraBusAddress), 0x3a);

  panel.camera().SetAddresses({});
  panel.Clear();
  panel.Click(kSearchAddressButton);

  // Every even candidate once, in order, no pause, and a single message at the end.
  Lines expected;
  // The last candidate is 0xFC, which makes 127 even addresses from 0x00 on.
  for (unsigned a = 0x00; a <= 0xFC; a += 2) AppendUnanswered(expected, a);
  expected.push_back("message No Camera detected");
  // The whole trace is compared this time, which also proves that no refresh follows a failed
  // search.
  EXPECT_EQ(panel.lines(), expected);
  EXPECT_EQ(expected.size(), 127u * 4u + 1u);
  // The cached address falls back to 0x70 and does not stay at 3a, while the field shows "XX":
  // after a failed search the two differ on purpose.
  EXPECT_EQ(panel.Cached(CameraBusAddress), 0x70);
  EXPECT_EQ(panel.Text(kBusAddressField), "XX");
  EXPECT_EQ(panel.dialog().BoundText(kBusAddressField), "XX");

  // A push by any other rule must not bring back the address nobody answered at.
  panel.Click(kConsoleDataPlusButton);
  EXPECT_EQ(panel.Text(kBusAddressField), "XX");
}

TEST(AddressField, AnAcceptedTextWritesNothingToTheCamera) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  // The field is read-only and shows the address the panel talks to: no register is behind it,
  // not even the camera's own address register, should the program ever set a text the change
  // rule accepts.
  const std::uint8_t address_register = panel.camera().Register(0x31);
  // The text is set through the dialog, as typing is not possible in a read-only field. An empty
  // bus trace rules out reads as well as writes, and the cached address must stay at 0x70 and not
  // follow the text to 3c.
  panel.dialog().SetTextDirect(kBusAddressField, "3c");
  EXPECT_TRUE(panel.Bus().empty());
  EXPECT_EQ(panel.camera().Register(0x31), address_register);
  EXPECT_EQ(panel.Cached(CameraBusAddress), 0x70);
}

}  // namespace
}  // namespace brelin::testing
