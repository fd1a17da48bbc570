// brelin-ctl as a user runs it: the real program on the simulated camera, its output, its exit
// status and the bytes the camera received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/ctl_runner.h"

namespace brelin::ctl::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// ---- Output and exit status of each subcommand -------------------------------------------------

class OutputTest : public ::testing::TestWithParam<OutputCase> {};

// A row holds the arguments, the simulator's environment and what must come back. Members that a
// row leaves out keep their defaults, so WriteSaysNothing, with neither out nor err, expects a
// successful write to print nothing. The texts are compared in full, so a changed space or line
// end in the program's output needs the same change in the rows below.
TEST_P(OutputTest, PrintsExactlyThisAndExits) { ExpectOutput(GetParam()); }

// Two tests share this table. The DumpTable row compares it as it stands, after setting registers
// 01, ff and 8b to 7e, 14 and 9a through BRELIN_SIM_REGISTERS; the failed dump further down edits
// a copy, because it runs without those settings. The rows follow the program's own order, not the
// register numbers: 1d and 1e come between 02 and 04, and 42 comes after ff. Write-only registers
// show -- because they have no value to read.
const std::string kDumpTable =
    "REG  NAME               VALUE\n"
    "01   CameraIdent        7e\n"
    "02   AgcControl         29\n"
    "1d   FixedGainLow       05\n"
    "1e   FixedGainHigh      00\n"
    "04   ShutterWbMode      78\n"
    "05   ShutterLimits      00\n"
    "06   AexTargetBlcOff    30\n"
    "09   AexTargetBlcOn     40\n"
    "1b   AgcUpperLimit      85\n"
    "1c   AgcLowerLimit      32\n"
    "13   BlcMode            00\n"
    "31   CameraAddress      70\n"
    "33   AwbWindowWeight    00\n"
    "34   AwbWindowGeometry  55\n"
    "7b   SharpnessMode      d0\n"
    "7c   SharpnessLevelA    17\n"
    "7e   SharpnessLevelB    17\n"
    "81   BlemishCommand     00\n"
    "f0   SystemCommand      -- (write-only)\n"
    "fc   AuxFC              -- (write-only)\n"
    "fd   AuxFD              -- (write-only)\n"
    "ff   SoftwareVersion    14\n"
    "42   RedGain1           00\n"
    "43   BlueGain1          00\n"
    "44   RedGain2           00\n"
    "45   BlueGain2          00\n"
    "46   RedGain3           00\n"
    "47   BlueGain3          00\n"
    "60   DayNightMode       03\n"
    "62   DayToNightLevel    40\n"
    "63   NightToDayLevel    1e\n"
    "64   DayNightDelays     55\n"
    "8b   Brightness         9a\n";

// Plain output is hex and JSON numbers are decimal: register 8b appears as 139, first byte 31 as
// 49 and value 9a as 154. Without --first-byte a read uses 31 and a write uses 30, hence 49 and 48
// in the two JSON rows. The blemish rows show how its status byte is taken apart: 21 gives FAIL:2
// and f0 gives OK:f with count 15, so the high digit is the count and the low digit decides
// between OK and FAIL. Names become part of the test names, so they must be unique and hold no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Subcommands, OutputTest,
    ::testing::Values(
        OutputCase{.name = "Version",
                   .args = {"--version"},
                   .exit_status = 0,
                   .out = std::string("brelin-ctl ") + BRELIN_EXPECTED_VERSION + "\n"},
        OutputCase{
            .name = "ReadOneRegister", .args = {"read", "04"}, .exit_status = 0, .out = "78\n"},
        OutputCase{.name = "ReadWithPrefixAndCapitals",
                   .args = {"read", "0X1C", "--first-byte", "0x31"},
                   .exit_status = 0,
                   .out = "32\n"},
        OutputCase{.name = "ReadJson",
                   .args = {"--json", "read", "8b"},
                   .env = {{"BRELIN_SIM_REGISTERS", "8b=9a"}},
                   .exit_status = 0,
                   .out = "{\n  \"register\": 139,\n  \"first-byte\": 49,\n  \"value\": 154\n}\n"},
        OutputCase{.name = "GlobalOptionAfterTheVerb",
                   .args = {"read", "8b", "--json"},
                   .exit_status = 0,
                   .out = "{\n  \"register\": 139,\n  \"first-byte\": 49,\n  \"value\": 16\n}\n"},
        OutputCase{.name = "WriteSaysNothing", .args = {"write", "1c", "40"}, .exit_status = 0},
        OutputCase{.name = "WriteJson",
                   .args = {"--json", "write", "1c", "40"},
                   .exit_status = 0,
                   .out = "{\n  \"register\": 28,\n  \"first-byte\": 48,\n  \"value\": 64\n}\n"},
        OutputCase{.name = "InfoNamesTheWriteAddressItTalksToForAnOddOne",
                   .args = {"-a", "71", "--json", "info"},
                   .exit_status = 0,
                   .out = "{\n  \"bus\": \"simulated camera\",\n  \"address\": 112,\n  "
                          "\"camera-type\": \"QEMTJJ\",\n  \"software-version\": \"V0.0\"\n}\n"},
        OutputCase{.name = "ScanFindsEveryAnsweringAddressInOrder",
                   .args = {"scan"},
                   .env = {{"BRELIN_SIM_ADDRESS", "70,3a"}},
                   .exit_status = 0,
                   .out = "3a\n70\n"},
        OutputCase{.name = "ScanJson",
                   .args = {"scan", "--json"},
                   .env = {{"BRELIN_SIM_ADDRESS", "3a"}},
                   .exit_status = 0,
                   .out = "{\n  \"bus\": \"simulated camera\",\n  \"addresses\": [\n    58\n  "
                          "]\n}\n"},
        OutputCase{.name = "ScanOfAnEmptyBus",
                   .args = {"scan"},
                   .env = {{"BRELIN_SIM_ADDRESS", ""}},
                   .exit_status = 0,
                   .err = "brelin-ctl: scan: nothing answers on simulated camera\n"},
        OutputCase{.name = "ScanOfAnEmptyBusQuietly",
                   .args = {"-q", "scan"},
                   .env = {{"BRELIN_SIM_ADDRESS", ""}},
                   .exit_status = 0},
        OutputCase{.name = "ScanOfAnEmptyBusJson",
                   .args = {"--json", "scan"},
                   .env = {{"BRELIN_SIM_ADDRESS", ""}},
                   .exit_status = 0,
                   .out = "{\n  \"bus\": \"simulated camera\",\n  \"addresses\": []\n}\n"},
        OutputCase{.name = "BlemishClearJson",
                   .args = {"--json", "blemish", "clear"},
                   .out = "{\n  \"cleared\": true\n}\n"},
        OutputCase{.name = "DumpTable",
                   .args = {"dump"},
                   .env = {{"BRELIN_SIM_REGISTERS", "01=7e,ff=14,8b=9a"}},
                   .exit_status = 0,
                   .out = kDumpTable},
        OutputCase{.name = "AddressOption",
                   .args = {"-a", "3a", "read", "8b"},
                   .env = {{"BRELIN_SIM_ADDRESS", "3a"}},
                   .exit_status = 0,
                   .out = "10\n"},
        OutputCase{.name = "NobodyAtTheAddress",
                   .args = {"read", "8b"},
                   .env = {{"BRELIN_SIM_ADDRESS", "3a"}},
                   .exit_status = 1,
                   .err = "brelin-ctl: error: USB_I2C_NACK\n"
                          "brelin-ctl: Is board connected to camera (on?)\n"
                          "brelin-ctl: read: register 8b was not read\n"},
        OutputCase{.name = "WriteWhoseDataByteFails",
                   .args = {"write", "1c", "40"},
                   .env = {{"BRELIN_SIM_FAULTS", "send=4"}},
                   .exit_status = 1,
                   .err = "brelin-ctl: TIMEOUT, no response; break\n"
                          "brelin-ctl: write: register 1c was not written\n"},
        OutputCase{.name = "UnlistedStatusShowsBothDefaultTexts",
                   .args = {"read", "04"},
                   .env = {{"BRELIN_SIM_FAULTS", "sendsub=9"}},
                   .exit_status = 1,
                   .err = "brelin-ctl:  error: no (correct)connection PC to USB-I2C board\n"
                          "brelin-ctl:  Check if board is connected to PC and/or verify driver\n"
                          "brelin-ctl: read: register 04 was not read\n"},
        OutputCase{.name = "BlemishStartOk",
                   .args = {"blemish", "start"},
                   .exit_status = 0,
                   .out = "OK:3\n"},
        OutputCase{.name = "BlemishStartFailIsACameraFailure",
                   .args = {"blemish", "start"},
                   .env = {{"BRELIN_SIM_BLEMISH", "21"}},
                   .exit_status = 1,
                   .out = "FAIL:2\n"},
        OutputCase{.name = "BlemishStartJson",
                   .args = {"--json", "blemish", "start"},
                   .env = {{"BRELIN_SIM_BLEMISH", "f0"}},
                   .exit_status = 0,
                   .out = "{\n  \"result\": \"OK:f\",\n  \"ok\": true,\n  \"count\": 15\n}\n"},
        OutputCase{.name = "BlemishClear", .args = {"blemish", "clear"}, .exit_status = 0},
        OutputCase{.name = "SaveWithYes",
                   .args = {"save", "--yes"},
                   .exit_status = 0,
                   .out = "The camera keeps its current settings over a power cycle.\n"},
        OutputCase{.name = "SaveQuietly", .args = {"-q", "save", "-y"}, .exit_status = 0},
        OutputCase{.name = "SaveJson",
                   .args = {"--json", "save", "--yes"},
                   .exit_status = 0,
                   .out = "{\n  \"saved\": true\n}\n"},
        OutputCase{.name = "SaveWhoseCommandFails",
                   .args = {"save", "--yes"},
                   .env = {{"BRELIN_SIM_FAULTS", "sendsub:f0=6"}},
                   .exit_status = 1,
                   .err = "brelin-ctl: error bus is bussy or occupied\n"
                          "brelin-ctl: save: the command was not sent to the camera\n"}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// ---- The exact bus traffic ----------------------------------------------------------------------

class TraceTest : public ::testing::TestWithParam<TraceCase> {};

// The trace is compared with pauses included, so a row pins down the timing between the calls as
// well as the bytes sent.
TEST_P(TraceTest, SendsExactlyThis) { ExpectTrace(GetParam()); }

// In "sendsub 70 1 31 04 -> 0" the fields are the bus address, 1 for a read or 0 for a write, the
// first byte, the register and the status. A read sends its request to the write address, closes,
// waits 50 ms and receives at the address plus one. A write sends register and data as two
// separate transactions, 2 ms apart. The last pause of each row comes on top of the link's own
// closing pause (1 after a read, 100 after a write) and depends on the command: 100 for raw
// registers, 50 for blemish clear, 1500 for save.
INSTANTIATE_TEST_SUITE_P(
    RawRegisters, TraceTest,
    ::testing::Values(TraceCase{.name = "ReadAsTheConsoleDoes",
                                .args = {"read", "04"},
                                .trace = {"init 70", "setaddress 70", "sendsub 70 1 31 04 -> 0",
                                          "close", "pause 50", "init 71", "receive 71 -> 0 78",
                                          "close", "pause 1", "pause 100"}},
                      TraceCase{.name = "ReadWithItsOwnFirstByteAtAnotherAddress",
                                .args = {"--address", "0x3a", "read", "1c", "--first-byte", "30"},
                                .env = {{"BRELIN_SIM_ADDRESS", "3a"}},
                                .trace = {"init 3a", "setaddress 3a", "sendsub 3a 1 30 1c -> 0",
                                          "close", "pause 50", "init 3b", "receive 3b -> 0 32",
                                          "close", "pause 1", "pause 100"}},
                      TraceCase{.name = "AnOddAddressIsItsWriteAddress",
                                .args = {"-a", "71", "read", "04"},
                                .trace = {"init 70", "setaddress 70", "sendsub 70 1 31 04 -> 0",
                                          "close", "pause 50", "init 71", "receive 71 -> 0 78",
                                          "close", "pause 1", "pause 100"}},
                      TraceCase{.name = "WriteAsTheConsoleDoes",
                                .args = {"write", "04", "7a"},
                                .trace = {"init 70", "setaddress 70", "sendsub 70 0 30 04 -> 0",
                                          "close", "pause 2", "init 70", "setaddress 70",
                                          "send 70 7a -> 0", "close", "pause 100", "pause 100"}},
                      TraceCase{.name = "BlemishClearThroughItsSlot",
                                .args = {"blemish", "clear"},
                                .trace = {"init 70", "setaddress 70", "sendsub 70 0 30 81 -> 0",
                                          "close", "pause 2", "init 70", "setaddress 70",
                                          "send 70 02 -> 0", "close", "pause 100", "pause 50"}},
                      TraceCase{.name = "SaveWithoutASlot",
                                .args = {"save", "--yes"},
                                .trace = {"init 70", "setaddress 70", "sendsub 70 0 30 f0 -> 0",
                                          "close", "pause 2", "init 70", "setaddress 70",
                                          "send 70 01 -> 0", "close", "pause 100", "pause 1500"}}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

// The scan asks every even address for one byte at its read address, and sends nothing at all.
TEST(ScanTest, ReceivesOnceAtEveryReadAddressAndWritesNothing) {
  // Only address 70 answers in this run, so the expected trace has one success among refusals and
  // shows that an answer does not end the scan early.
  CtlRun run = RunCtl({"scan"}, {.env = {{"BRELIN_SIM_ADDRESS", "70"}}});
  // An ASSERT rather than an EXPECT: after a failed run the long trace comparison would only bury
  // the error text printed here.
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> expected;
  // The loop covers the even addresses 00 to fc, which makes 127 probes and 381 expected lines.
  // The highest receive therefore goes to fd, and fe is not asked.
  for (unsigned address = 0x00; address <= 0xFC; address += 2) {
    char init[16], receive[32];
    std::snprintf(init, sizeof init, "init %02x", address + 1);
    // Status 14 is the missing acknowledge, which a scan takes as an ordinary "nobody here" and
    // passes over without a message. The camera at 70 gives "receive 71 -> 0 00". The longest
    // text, such as "receive fd -> 14 00", has 19 characters and fits the buffer with its
    // terminator.
    std::snprintf(receive, sizeof receive, "receive %02x -> %s", address + 1,
                  address == 0x70 ? "0 00" : "14 00");
    // Each probe opens and closes the adapter for itself, so three lines belong to every address.
    expected.insert(expected.end(), {init, receive, "close"});
  }
  // This compares the whole trace, not just the adapter calls. A pause, a setaddress, a sendsub or
  // a message anywhere in the scan would make it fail.
  EXPECT_THAT(run.trace, ElementsAreArray(expected));
}

// Each probe holds the bus as a register access does, so that it never comes between another
// program's request and its receive; a bus held elsewhere stops the scan, saying so.
TEST(ScanTest, EveryProbeHoldsTheBus) {
  // The fault script is a list of statuses with an optional repeat count: "lock=0x2" means status
  // 0 two times, not the hex number 2. The probes of 00 and 02 thus get the bus and the third one,
  // at 04, is refused with status 6.
  CtlRun run = RunCtl({"scan"}, {.env = {{"BRELIN_SIM_FAULTS", "lock=0x2,lock=6"}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  // The address in the message is the even one that was about to be probed, not the read address
  // 05. The first line is the link's text for status 6, the second is the command's own.
  EXPECT_EQ(run.err,
            "brelin-ctl: error bus is bussy or occupied\n"
            "brelin-ctl: scan: stopped at 04, another program holds the bus\n");
  // Granted locks leave no line in the trace; only the refused one does. After "lock -> 6" there
  // is no init and no receive, so the refused probe never reaches the adapter and no further
  // address is tried.
  EXPECT_THAT(run.trace, ElementsAre("init 01", "receive 01 -> 14 00", "close", "init 03",
                                     "receive 03 -> 14 00", "close", "lock -> 6",
                                     "message error bus is bussy or occupied"));
}

// The link's advice about the bus speaks in the name of the program that runs it.
TEST(ScanTest, ABusNodeThatIsNoI2cBusIsNeverUsed) {
  // /dev/null exists on any Linux system but is no bus, so this reaches the check of what kind of
  // node was opened rather than the handling of a missing file.
  CtlRun run = RunCtl({"-d", "/dev/null", "scan"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  // Three sources speak in a fixed order: the adapter layer's advice, the link's text for the
  // failed open, and the scan's own line. The scan gives up at 00 instead of repeating the same
  // failure for every address.
  EXPECT_EQ(run.err,
            "brelin-ctl: /dev/null is not an i2c-dev bus node; set BRELIN_I2C_DEVICE=/dev/i2c-N to "
            "use another bus or BRELIN_I2C_DEVICE=sim for the simulated camera\n"
            "brelin-ctl: init error\n"
            "brelin-ctl: scan: stopped at 00, the bus cannot be used\n");
}

// Status 22, device not found, is about the bus and not about one address. The scan must therefore
// end on it, unlike status 14, which only says that this address is empty.
TEST(ScanTest, StopsWhereThereIsNoBusAtAll) {
  // The fault is scripted for three receives although one is enough to stop the scan. A scan that
  // carried on would meet it again and leave more calls behind.
  CtlRun run = RunCtl({"scan"}, {.env = {{"BRELIN_SIM_FAULTS", "receive=22x3"}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "brelin-ctl: error USB_DEVICE_NOT_FOUND\n"
            "brelin-ctl: scan: stopped at 00, the bus cannot be used\n");
  // The three calls are init, receive and close of the first address. The close still happens
  // after the failure, and nothing follows it.
  EXPECT_EQ(AdapterCalls(run.trace).size(), 3u);
}

// --trace names the trace file over BRELIN_I2C_TRACE; an empty name keeps no trace at all.
TEST(TraceOptionTest, TheOptionWinsOverTheVariable) {
  const std::string path = ::testing::TempDir() + "brelin-ctl-option-trace";
  // A file left behind by an earlier run could otherwise supply the expected lines even if this
  // run wrote none.
  std::remove(path.c_str());
  CtlRun run = RunCtl({"--trace", path, "read", "8b"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // RunCtl collects the trace from the file that the environment variable names. Nothing may
  // arrive there once the option has named another file.
  EXPECT_THAT(run.trace, IsEmpty()) << "the variable's file";
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  // AdapterCalls drops the pauses, so the list is shorter than the ones in TraceTest: "close" is
  // followed directly by "init 71", with the 50 ms wait left out.
  EXPECT_THAT(AdapterCalls(Lines(text.str())),
              ElementsAre("init 70", "setaddress 70", "sendsub 70 1 31 8b -> 0", "close", "init 71",
                          "receive 71 -> 0 10", "close"));
  std::remove(path.c_str());

  // The empty argument must be accepted as a value and not rejected as a usage error; the read
  // itself still succeeds with status 0.
  CtlRun untraced = RunCtl({"--trace", "", "read", "8b"});
  EXPECT_EQ(untraced.exit_status, 0) << untraced.err;
  EXPECT_THAT(untraced.trace, IsEmpty());
}

// ---- A bus that fails midway
// ---------------------------------------------------------------------

// As i2cdump prints XX: a register that cannot be read does not hide the others.
TEST(FailureTest, DumpPrintsEveryRegisterReadMarksTheFailedOneAndExitsWithOne) {
  // The register after the colon limits the fault to the receive that answers a request for 1b.
  // The other registers are read normally.
  CtlRun run = RunCtl({"dump"}, {.env = {{"BRELIN_SIM_FAULTS", "receive:1b=14"}}});
  EXPECT_EQ(run.exit_status, 1);
  std::string expected = kDumpTable;
  // Only the first pair comes from the fault. The other three are needed because this run does not
  // set BRELIN_SIM_REGISTERS, so 01 and ff read 00 and 8b reads 10 instead of the values that
  // kDumpTable was written for.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"AgcUpperLimit      85", "AgcUpperLimit      XX"},
           {"CameraIdent        7e", "CameraIdent        00"},
           {"SoftwareVersion    14", "SoftwareVersion    00"},
           {"Brightness         9a", "Brightness         10"}}) {
    // Each replacement is as long as the text it replaces, which keeps the columns in place. If a
    // name or its spacing in kDumpTable changes, find returns npos and replace throws
    // std::out_of_range, so an outdated pair fails the test instead of being skipped.
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err,
            "brelin-ctl: error: USB_I2C_NACK\n"
            "brelin-ctl: Is board connected to camera (on?)\n"
            "brelin-ctl: dump: register 1b (AgcUpperLimit) was not read (XX)\n");
  // The registers after 1b were still asked for.
  EXPECT_THAT(run.trace, ::testing::Contains("sendsub 70 1 30 8b -> 0"));
}

// list works by setting and dump by register. A failed register must therefore mark the settings
// that depend on it, here agc-gain through 1e, while unrelated ones keep their values.
TEST(FailureTest, ListShowsXXForTheSettingsOfARegisterThatFailed) {
  CtlRun run = RunCtl({"list"}, {.env = {{"BRELIN_SIM_FAULTS", "receive:1e=14"}}});
  EXPECT_EQ(run.exit_status, 1);
  // The leading newline ties the name to the start of a line, and the blank after XX makes sure
  // that the value ends there.
  EXPECT_THAT(run.out, HasSubstr("\nagc-gain          XX "));
  EXPECT_THAT(run.out, HasSubstr("\nbrightness        0x10 "));
  EXPECT_THAT(run.err, HasSubstr("list: register 1e (FixedGainHigh) was not read (XX)\n"));
}

// ---- Usage errors send nothing
// ---------------------------------------------------------------------

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  // A part is enough because the rest of the message may come from the option parser and is not
  // what these cases are about.
  std::string err;                              // a part of what standard error says
  std::map<std::string, std::string> env = {};  // over the simulated camera's
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

// Exit status 2 is kept for a wrong command line or setting, while 1 stands for a failed or
// cancelled operation. Scripts can tell the two apart only if every row here gives 2.
TEST_P(UsageTest, ExitsWithTwoAndTheBusHearsNothing) {
  const UsageCase& c = GetParam();
  CtlRun run = RunCtl(c.args, {.env = c.env});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr(c.err));
  EXPECT_THAT(run.err, ::testing::StartsWith("brelin-ctl: "));
  // The arguments must be checked before the adapter is opened. A command that validated its value
  // after sending the request would leave half a write on the bus.
  EXPECT_THAT(AdapterCalls(run.trace), IsEmpty());
}

// Several rows sit just outside a limit: 100 is read as hex, so it is 256 and one more than a byte
// holds, and sim:0 and sim:100 lie on either side of the valid 1 to 99. A bad device name in the
// environment counts as a usage error just like one given with --device, and the message names
// where it came from. The save and reset rows run without a terminal, where a question could not
// be answered, so the program refuses instead of waiting.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, UsageTest,
    ::testing::Values(
        UsageCase{.name = "NoSubcommand", .args = {}, .err = "A subcommand is required"},
        UsageCase{.name = "UnknownSubcommand",
                  .args = {"frobnicate"},
                  .err = "'frobnicate' is no command; the commands are scan"},
        UsageCase{.name = "UnknownOption", .args = {"read", "04", "--loud"}, .err = "--loud"},
        UsageCase{.name = "ReadWithoutRegister", .args = {"read"}, .err = "REG is required"},
        UsageCase{
            .name = "ReadOfNoHexByte", .args = {"read", "zz"}, .err = "'zz' is not a byte in hex"},
        UsageCase{.name = "ReadOfMoreThanAByte",
                  .args = {"read", "100"},
                  .err = "'100' is not a byte in hex"},
        UsageCase{.name = "BadFirstByte",
                  .args = {"read", "04", "--first-byte", "3g"},
                  .err = "--first-byte: '3g'"},
        UsageCase{.name = "WriteWithoutValue", .args = {"write", "04"}, .err = "VALUE is required"},
        UsageCase{.name = "WriteOfMoreThanAByte",
                  .args = {"write", "04", "0x100"},
                  .err = "value: '0x100'"},
        UsageCase{.name = "AddressOfTwoBytes",
                  .args = {"-a", "1234", "read", "04"},
                  .err = "--address: '1234'"},
        UsageCase{
            .name = "AddressNoHex", .args = {"-a", "xy", "read", "04"}, .err = "--address: 'xy'"},
        UsageCase{.name = "EmptyDevice", .args = {"-d", "", "scan"}, .err = "--device"},
        UsageCase{.name = "SimulatedCameraWithoutNumber",
                  .args = {"-d", "sim:x", "scan"},
                  .err = "--device: 'sim:x': a simulated camera is sim, or sim:N with N from 1"},
        UsageCase{.name = "SimulatedCameraZero",
                  .args = {"-d", "sim:0", "scan"},
                  .err = "--device: 'sim:0'"},
        UsageCase{.name = "EnvironmentSimulatedCameraOutOfRange",
                  .args = {"scan"},
                  .err = "BRELIN_I2C_DEVICE: 'sim:100'",
                  .env = {{"BRELIN_I2C_DEVICE", "sim:100"}}},
        UsageCase{.name = "BlemishWithoutVerb", .args = {"blemish"}, .err = "subcommand"},
        UsageCase{.name = "SaveWithoutATerminal",
                  .args = {"save"},
                  .err = "save: no terminal to ask on; add --yes"},
        UsageCase{.name = "ResetWithoutATerminal",
                  .args = {"reset"},
                  .err = "reset: no terminal to ask on"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// ---- On a terminal
// ----------------------------------------------------------------------------------

TEST(TerminalTest, SaveAsksThePanelsQuestionAndGoesAheadOnOk) {
  // The answer is in lower case although the prompt shows OK, so the comparison must ignore case.
  CtlRun run = RunCtl({"save"}, {.input = "ok\n", .terminal = true});
  EXPECT_EQ(run.exit_status, 0);
  // The line ends are \r\n because the output passes through a terminal, which puts a carriage
  // return before each newline.
  EXPECT_THAT(run.err, HasSubstr("Are you sure to save the Current settings\r\n[OK/Cancel] "));
  EXPECT_THAT(run.trace,
              ::testing::Contains("confirm Are you sure to save the Current settings -> ok"));
  // 01 is the data byte that save writes to register f0. Seeing it proves that the command went
  // out after the answer and not merely that the question was asked.
  EXPECT_THAT(run.trace, ::testing::Contains("send 70 01 -> 0"));
}

// Nothing but an explicit ok may let a reset through. An empty line, a different word and \x04,
// which a terminal turns into end of input, all count as a refusal, and the program exits with 1
// and not with the 2 of a usage error.
TEST(TerminalTest, ResetAnsweredWithAnythingButOkSendsNothing) {
  for (const char* answer : {"\n", "cancel\n", "n\n", "\x04"}) {
    CtlRun run = RunCtl({"reset"}, {.input = answer, .terminal = true});
    EXPECT_EQ(run.exit_status, 1) << answer;
    EXPECT_THAT(run.err, HasSubstr("Are you sure to load the Default settings\r\n Next repower and "
                                   "do a Connect\r\n[OK/Cancel] "));
    EXPECT_THAT(run.err, HasSubstr("brelin-ctl: reset: cancelled; nothing was sent"));
    EXPECT_THAT(AdapterCalls(run.trace), IsEmpty()) << answer;
  }
}

TEST(TerminalTest, LongOperationsShowProgressOnATerminalOnly) {
  CtlRun on_terminal = RunCtl({"blemish", "start"}, {.terminal = true});
  EXPECT_EQ(on_terminal.exit_status, 0);
  // The carriage return lets each progress text overwrite the one before on the same line. The
  // half-way text is checked so that a display which appears only at the end does not pass.
  EXPECT_THAT(on_terminal.err, HasSubstr("\rblemish correction: 2.5 of 5.0 s"));
  // On a terminal the result is looked for in err, together with the progress text; in the piped
  // run below it arrives in out.
  EXPECT_THAT(on_terminal.err, HasSubstr("OK:3"));

  CtlRun quiet = RunCtl({"-q", "blemish", "start"}, {.terminal = true});
  EXPECT_THAT(quiet.err, ::testing::Not(HasSubstr("blemish correction")));

  // Without a terminal the output has to stay usable in a pipe, so even standard error must be
  // empty.
  CtlRun piped = RunCtl({"blemish", "start"});
  EXPECT_EQ(piped.out, "OK:3\n");
  EXPECT_EQ(piped.err, "");
}

// --device's help names every form of device the opener takes, and all.
TEST(HelpTest, DeviceNamesEveryFormTheOpenerTakes) {
  CtlRun help = RunCtl({"--help"});
  ASSERT_EQ(help.exit_status, 0);
  // Each piece is searched for as one unbroken string, so a new line break in the help text that
  // falls inside a piece also fails the test.
  for (const char* form :
       {"--device PATH|auto|sim|sim:N|ch341[:SERIAL|:BUS-PORT]|all", "such as /dev/i2c-7",
        "auto for the first USB-I2C board", "sim:1 to sim:99", "ch341:SERIAL or ch341:BUS-PORT",
        "all (every USB-I2C board)"}) {
    EXPECT_THAT(help.out, HasSubstr(form));
  }
}

// ---- The manual page
// -------------------------------------------------------------------------------

// Every command that --help lists has its entry under COMMANDS, so that a command added to the
// program cannot be missing from its manual page.
TEST(ManualPageTest, DescribesEveryCommandThatHelpLists) {
  CtlRun help = RunCtl({"--help"});
  ASSERT_EQ(help.exit_status, 0);
  std::vector<std::string> commands;
  bool in_list = false;
  for (const std::string& line : Lines(help.out)) {
    if (line == "Subcommands:") {
      in_list = true;
    } else if (in_list && line.starts_with("  ")) {
      // The name runs from column 2 to the next blank. For "  scan  Text" the blank is found at 6,
      // so 6 - 2 = 4 characters are taken. With no blank after the name, find returns npos and
      // substr takes the rest of the line.
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (in_list) {
      // The first line that is not indented ends the list, which keeps indented text further down
      // the help from being taken for commands.
      break;
    }
  }
  // Without this check a changed heading in the help would leave the list empty, and the loop
  // below would pass without comparing anything.
  ASSERT_THAT(commands, ::testing::Contains("info"));

  std::ifstream file(BRELIN_CTL_MANPAGE);
  ASSERT_TRUE(file) << BRELIN_CTL_MANPAGE;
  std::stringstream page;
  page << file.rdbuf();
  const std::string text = page.str();
  // If the heading is missing, find returns npos and substr throws, so a page without it cannot
  // pass.
  const std::string section = text.substr(text.find(".SH COMMANDS"));
  // An entry is a tagged paragraph whose tag line starts with the command's name in bold.
  std::vector<std::string> missing;
  for (const std::string& command : commands) {
    bool found = false;
    // The blank belongs to the macro, so ".B " does not match the start of ".BI ". Together with
    // the optional quote this gives six possible tag beginnings for each command.
    for (const char* macro : {".B ", ".BI ", ".BR "}) {
      for (const std::string quote : {"", "\""}) {
        const std::string tag = ".TP\n" + std::string(macro) + quote;
        // Every entry with this beginning is looked at, since the first one usually belongs to
        // another command. Moving on by one character is enough to find the next match.
        for (std::size_t at = section.find(tag); at != std::string::npos;
             at = section.find(tag, at + 1)) {
          // Two characters more than the name are taken so that the one after it can be examined.
          // Near the end of the page substr returns fewer, which is why the size is compared
          // before rest is indexed.
          const std::string rest = section.substr(at + tag.size(), command.size() + 2);
          // The name must end where the command ends. An entry for a longer word such as "scanner"
          // would give "scanne" for the command scan, and the n after the name rejects it.
          if (rest.starts_with(command) &&
              (rest.size() == command.size() || rest[command.size()] == ' ' ||
               rest[command.size()] == '\n' || rest[command.size()] == '"')) {
            found = true;
          }
        }
      }
    }
    // Missing commands are collected instead of failing at the first, so one run names all of
    // them.
    if (!found) missing.push_back(command);
  }
  EXPECT_THAT(missing, IsEmpty());
}

}  // namespace
}  // namespace brelin::ctl::testing
