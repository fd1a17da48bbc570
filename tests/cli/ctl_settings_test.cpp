// brelin-ctl's verbs on named settings: info, list, get, set, push-to-white and reset, run as a
// user runs them on the simulated camera.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/ctl_runner.h"

namespace brelin::ctl::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The calls of one register read and one register write at the camera's default address.
std::vector<std::string> ReadOf(const std::string& reg, const std::string& value) {
  // A read takes two transactions: the first sends the register number to 70, the second receives
  // its value from 71, which is 70 with the lowest bit set, the read direction on an I2C bus. The
  // 1 after "sendsub 70" tells a read from a write, which has 0 there; tests below rely on that to
  // look for one kind alone. Pauses are part of the expected trace although the child does not
  // sleep them.
  return {"init 70",  "setaddress 70", "sendsub 70 1 30 " + reg + " -> 0", "close",
          "pause 50", "init 71",       "receive 71 -> 0 " + value,         "close",
          "pause 1",  "pause 50"};
}
std::vector<std::string> WriteOf(const std::string& reg, const std::string& value) {
  // A write also takes two transactions, but both go to 70: the register number with sendsub, then
  // the value with send. A fault can therefore hit either half, which is why the fault settings
  // below name "sendsub:" in some rows and "send:" in others.
  return {"init 70", "setaddress 70", "sendsub 70 0 30 " + reg + " -> 0", "close", "pause 2",
          "init 70", "setaddress 70", "send 70 " + value + " -> 0",       "close", "pause 100",
          "pause 50"};
}
// Puts the expected calls of several operations end to end. ExpectTrace compares the whole
// sequence, so the order of the parts matters and an extra call between them fails the test.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Holds no state of its own; it ties the rows of type OutputCase to the test below. A
// parameterized fixture has one parameter type, so the trace rows need a second class.
class SettingOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(SettingOutputTest, PrintsExactlyThisAndExits) { ExpectOutput(GetParam()); }

// Fields a row leaves out are still compared: SetSaysNothing expects empty output, empty error and
// status 0. Fields of one byte are decoded as follows: with 04=f1, binary 1111 0001, bit 7 gives
// mirror=on, bits 6..3 are 1110 for auto-limited, and the lowest bits, 001, give indoor. For
// agc-gain, 1d=ff supplies the low eight bits and bit 3 of 1e=08 supplies bit 8, which makes
// 0x1ff. Text output shows numbers in hex, JSON in decimal: 0x9c becomes 156. Failures on the bus
// exit with 1, and a failed set names the settings already written, because those are not rolled
// back.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingOutputTest,
    ::testing::Values(
        OutputCase{.name = "Info",
                   .args = {"info"},
                   .env = {{"BRELIN_SIM_REGISTERS", "01=7e,ff=14"}},
                   .out = "bus               simulated camera\n"
                          "address           70\n"
                          "camera-type       QFWPJJNUM\n"
                          "software-version  V1.4\n"},
        OutputCase{.name = "InfoJson",
                   .args = {"--json", "info"},
                   .env = {{"BRELIN_SIM_REGISTERS", "ff=21"}},
                   .out = "{\n  \"bus\": \"simulated camera\",\n  \"address\": 112,\n  "
                          "\"camera-type\": \"QEMTJJ\",\n  \"software-version\": \"V2.1\"\n}\n"},
        OutputCase{.name = "GetInTheOrderAsked",
                   .args = {"get", "brightness", "agc-lower", "agc-gain"},
                   .env = {{"BRELIN_SIM_REGISTERS", "1d=ff,1e=08"}},
                   .out = "brightness=0x10\nagc-lower=0x32\nagc-gain=0x1ff\n"},
        OutputCase{.name = "GetOfTheFieldsOfOneByte",
                   .args = {"get", "shutter", "mirror", "wb"},
                   .env = {{"BRELIN_SIM_REGISTERS", "04=f1"}},
                   .out = "shutter=auto-limited\nmirror=on\nwb=indoor\n"},
        OutputCase{.name = "GetJson",
                   .args = {"get", "day-night", "d2n-delay", "--json"},
                   .env = {{"BRELIN_SIM_REGISTERS", "60=01,64=a7"}},
                   .out = "{\n  \"day-night\": \"color\",\n  \"d2n-delay\": 7\n}\n"},
        OutputCase{.name = "SetSaysNothing",
                   .args = {"set", "agc-lower=40", "shutter=AUTO-limited"}},
        OutputCase{.name = "SetJsonNamesWhatItWrote",
                   .args = {"--json", "set", "agc-lower=0x40", "mirror=on"},
                   .out = "{\n  \"agc-lower\": 64,\n  \"mirror\": \"on\"\n}\n"},
        OutputCase{.name = "SetStopsAtTheFirstFailureAndNamesWhatWasWritten",
                   .args = {"set", "agc-lower=40", "mirror=on", "brightness=1f", "agc-upper=70"},
                   .env = {{"BRELIN_SIM_FAULTS", "sendsub:8b=14"}},
                   .exit_status = 1,
                   .err = "brelin-ctl: error: USB_I2C_NACK\n"
                          "brelin-ctl: Is board connected to camera (on?)\n"
                          "brelin-ctl: set: brightness failed; written before it: "
                          "agc-lower=0x40, mirror=on\n"},
        OutputCase{.name = "SetWhoseFirstSettingFails",
                   .args = {"set", "wb=outdoor"},
                   .env = {{"BRELIN_SIM_FAULTS", "receive:04=4"}},
                   .exit_status = 1,
                   .err = "brelin-ctl: TIMEOUT, no response; break\n"
                          "brelin-ctl: set: wb failed; nothing was written before it\n"},
        OutputCase{.name = "GetWhoseReadFails",
                   .args = {"get", "brightness"},
                   .env = {{"BRELIN_SIM_ADDRESS", ""}},
                   .exit_status = 1,
                   .err = "brelin-ctl: error: USB_I2C_NACK\n"
                          "brelin-ctl: Is board connected to camera (on?)\n"
                          "brelin-ctl: get: brightness was not read\n"},
        OutputCase{.name = "PushToWhitePrintsTheGainsItFound",
                   .args = {"push-to-white"},
                   .env = {{"BRELIN_SIM_REGISTERS", "42=9c,43=5a"}},
                   .out = "wb-red-1=0x9c\nwb-blue-1=0x5a\n"},
        OutputCase{.name = "PushToWhiteJson",
                   .args = {"--json", "push-to-white"},
                   .env = {{"BRELIN_SIM_REGISTERS", "42=9c,43=5a"}},
                   .out = "{\n  \"wb-red-1\": 156,\n  \"wb-blue-1\": 90\n}\n"},
        OutputCase{.name = "BlemishStartWhoseStartFailedStopsThere",
                   .args = {"blemish", "start"},
                   .env = {{"BRELIN_SIM_FAULTS", "sendsub:81=14x1"}},
                   .exit_status = 1,
                   .err = "brelin-ctl: error: USB_I2C_NACK\n"
                          "brelin-ctl: Is board connected to camera (on?)\n"
                          "brelin-ctl: blemish start: register 81 was not written; the "
                          "correction was not started\n"},
        OutputCase{.name = "BlemishStartWhoseResultIsNotRead",
                   .args = {"--json", "blemish", "start"},
                   .env = {{"BRELIN_SIM_FAULTS", "receive:81=14"}},
                   .exit_status = 1,
                   // With --json a failure is an error object on standard output too.
                   .out = "{\n  \"error\": {\n    \"command\": \"blemish start\",\n    "
                          "\"exit-status\": 1,\n    \"message\": \"blemish start: the result in "
                          "register 81 was not read\",\n    \"messages\": [\n      \"error: "
                          "USB_I2C_NACK\",\n      \"Is board connected to camera (on?)\",\n      "
                          "\"blemish start: the result in register 81 was not read\"\n    ]\n  "
                          "}\n}\n",
                   .err = "brelin-ctl: error: USB_I2C_NACK\n"
                          "brelin-ctl: Is board connected to camera (on?)\n"
                          "brelin-ctl: blemish start: the result in register 81 was not read\n"},
        OutputCase{.name = "PushToWhiteWhoseStartFailedStopsThere",
                   .args = {"push-to-white"},
                   .env = {{"BRELIN_SIM_FAULTS", "send:04=14"}},
                   .exit_status = 1,
                   .err = "brelin-ctl: error: USB_I2C_NACK\n"
                          "brelin-ctl: Is board connected to camera (on?)\n"
                          "brelin-ctl: push-to-white: register 04 was not read or written; the "
                          "measurement was not started\n"},
        OutputCase{.name = "PushToWhiteWhoseGainsAreNotRead",
                   .args = {"push-to-white"},
                   .env = {{"BRELIN_SIM_FAULTS", "receive:43=14"}},
                   .exit_status = 1,
                   .err = "brelin-ctl: error: USB_I2C_NACK\n"
                          "brelin-ctl: Is board connected to camera (on?)\n"
                          "brelin-ctl: push-to-white: the gains it found (registers 42 and 43) "
                          "were not read\n"}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

class SettingTraceTest : public ::testing::TestWithParam<TraceCase> {};

// ExpectTrace also requires exit status 0, so rows for runs that fail do not belong in this table.
TEST_P(SettingTraceTest, SendsExactlyThis) { ExpectTrace(GetParam()); }

// A setting that fills a byte is written blind; one that shares a byte is read, changed and
// written back. For wb=outdoor, f9 becomes fb and the upper bits stay. In the row with two fields,
// 04 starts as 78: the shutter turns it into 70, and the second read must return that 70 so that
// mirror=on gives f0 without undoing the shutter. For agc-gain=1c0, c0 goes to 1d and bit 8
// becomes bit 3 of 1e, so 40 becomes 48. There the read of 1e comes before both writes, so a read
// that fails leaves neither half changed.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingTraceTest,
    ::testing::Values(TraceCase{.name = "GetReadsOnlyTheRegisterItNeeds",
                                .args = {"get", "brightness"},
                                .trace = ReadOf("8b", "10")},
                      TraceCase{.name = "GetOfTheFixedGainReadsBothRegisters",
                                .args = {"get", "agc-gain"},
                                .trace = Join({ReadOf("1d", "05"), ReadOf("1e", "00")})},
                      TraceCase{.name = "SetOfAWholeByteWritesWithoutReading",
                                .args = {"set", "brightness=1f"},
                                .trace = WriteOf("8b", "1f")},
                      TraceCase{.name = "SetOfAFieldReadsFirstAndKeepsTheOtherBits",
                                .args = {"set", "wb=outdoor"},
                                .env = {{"BRELIN_SIM_REGISTERS", "04=f9"}},
                                .trace = Join({ReadOf("04", "f9"), WriteOf("04", "fb")})},
                      TraceCase{.name = "SetOfTwoFieldsOfOneByteReadsBeforeEach",
                                .args = {"set", "shutter=auto-limited", "mirror=on"},
                                .trace = Join({ReadOf("04", "78"), WriteOf("04", "70"),
                                               ReadOf("04", "70"), WriteOf("04", "f0")})},
                      TraceCase{.name = "SetOfTheDelaysKeepsTheOtherNibble",
                                .args = {"set", "n2d-delay=a"},
                                .env = {{"BRELIN_SIM_REGISTERS", "64=37"}},
                                .trace = Join({ReadOf("64", "37"), WriteOf("64", "a7")})},
                      TraceCase{.name = "SetOfSharpnessWritesBothCopies",
                                .args = {"set", "sharpness=0x1f"},
                                .trace = Join({WriteOf("7c", "1f"), WriteOf("7e", "1f")})},
                      // Bit 8 is bit 3 of 1e: the register is read first and keeps its other bits.
                      TraceCase{.name = "SetOfTheFixedGainWritesItsHighBit",
                                .args = {"set", "agc-gain=1c0"},
                                .env = {{"BRELIN_SIM_REGISTERS", "1e=40"}},
                                .trace = Join({ReadOf("1e", "40"), WriteOf("1d", "c0"),
                                               WriteOf("1e", "48")})},
                      TraceCase{.name = "SetInTheOrderGiven",
                                .args = {"set", "agc-upper=70", "agc-lower=40"},
                                .trace = Join({WriteOf("1b", "70"), WriteOf("1c", "40")})}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

TEST(SetFailureTest, NothingAfterTheFailedSettingIsSent) {
  // The three settings put the failure in the middle. agc-lower fills a byte and needs no read, so
  // it passes; mirror has to read 04 first and meets the fault; brightness would be next.
  CtlRun run = RunCtl({"set", "agc-lower=40", "mirror=on", "brightness=1f"},
                      {.env = {{"BRELIN_SIM_FAULTS", "receive:04=14"}}});
  EXPECT_EQ(run.exit_status, 1);
  // Only a part is matched, because the messages about the bus error come before this line in
  // standard error.
  EXPECT_THAT(run.err, HasSubstr("set: mirror failed; written before it: agc-lower=0x40\n"));
  // The failed read of 04 stops the write of 04, and brightness is never asked for.
  EXPECT_THAT(run.trace, Contains("send 70 40 -> 0"));
  // The 0 makes this the write form. The read form, with 1, may well be in the trace, since the
  // read of 04 was attempted.
  EXPECT_THAT(run.trace, Not(Contains("sendsub 70 0 30 04 -> 0")));
  // Setting brightness starts by sending register 8b in the write form, so this line would be
  // there if the run had gone on.
  EXPECT_THAT(run.trace, Not(Contains("sendsub 70 0 30 8b -> 0")));
}

TEST(ListTest, ShowsEverySettingWithItsValueRegisterAndValues) {
  // Two registers are seeded so that the table has to show values from the camera: 1c=40 appears
  // as 0x40, and 04=f1 as auto-limited and mirror on.
  CtlRun run = RunCtl({"list"}, {.env = {{"BRELIN_SIM_REGISTERS", "04=f1,1c=40"}}});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // An assertion that stops the test, because the lines are indexed below. A setting added to or
  // removed from the program changes this count and the one in the reset test.
  ASSERT_EQ(lines.size(), 34u);  // the heading and 33 settings
  EXPECT_EQ(lines[0], "NAME              VALUE         REGISTER      VALUES");
  // Compared as a whole line, so the column widths are checked along with the values. Index 0 is
  // the heading, which makes this the third setting.
  EXPECT_EQ(lines[3], "agc-lower         0x40          1c            0x00..0xff");
  EXPECT_THAT(run.out,
              HasSubstr("\nshutter           auto-limited  04 bits 6..3  1/50, 1/120-flk,"));
  // The leading newline ties the name to the start of a line, and the trailing one ties the range
  // to its end. The value has three hex digits because the setting is nine bits wide, up to 0x1ff;
  // it is spread over two registers, and both are named.
  EXPECT_THAT(run.out, HasSubstr("\nagc-gain          0x005         1d, 1e bit 3  0x000..0x1ff\n"));
  EXPECT_THAT(run.out, HasSubstr("\nmirror            on            04 bit 7      on, off\n"));
  // Register ff is not seeded here, and its value is shown as V0.0. A read-only setting still gets
  // a row, with a note in place of its values.
  EXPECT_THAT(run.out,
              HasSubstr("\nsoftware-version  V0.0          ff            nothing (read-only)\n"));
}

TEST(ListTest, JsonHasStableKeysForEverySetting) {
  CtlRun run = RunCtl({"--json", "list"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // The same number appears in two forms: "register" is hex text for people, "registers" holds
  // plain numbers, so 1b is also 27. The value 133 is 0x85, inside 0x62..0x90. The indentation and
  // the order of the keys are part of the match, so a change to either fails here.
  EXPECT_THAT(run.out, HasSubstr("    {\n      \"name\": \"agc-upper\",\n      \"value\": 133,\n"
                                 "      \"kind\": \"number\",\n      \"writable\": true,\n"
                                 "      \"values\": \"0x62..0x90\",\n      \"register\": \"1b\",\n"
                                 "      \"registers\": [\n        27\n      ],\n"));
  // The limits as numbers: 98 is 0x62 and 144 is 0x90, the same range as in "values".
  EXPECT_THAT(run.out, HasSubstr("\"minimum\": 98,\n      \"maximum\": 144\n"));
  // Settings chosen by name list their accepted words under "tokens", in a fixed order.
  EXPECT_THAT(run.out, HasSubstr("\"tokens\": [\n        \"bw\",\n        \"bw-burst\",\n"));
}

TEST(ResetTest, LoadsTheDefaultsReadsThemBackAndPrintsThem) {
  // The camera's power-on brightness is 1a where the register map's default is 10: what is printed
  // was read back from the camera.
  CtlRun run = RunCtl({"reset", "--yes"}, {.env = {{"BRELIN_SIM_REGISTERS", "8b=1a"}}});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // One NAME=VALUE line for each setting: the 34 lines of list without the heading.
  EXPECT_EQ(lines.size(), 33u);
  // Contains on the split lines needs an equal line, not just a part of one.
  EXPECT_THAT(lines, Contains("brightness=0x1a"));
  EXPECT_THAT(lines, Contains("agc=auto"));
  // Resetting is an ordinary register write, of 02 to f0, so the helper for writes describes it.
  const std::vector<std::string> command = WriteOf("f0", "02");
  ASSERT_GE(run.trace.size(), command.size());
  // The command goes straight to the system register, then the camera's pause, then the reads.
  EXPECT_THAT(std::vector<std::string>(run.trace.begin(), run.trace.begin() + 10),
              ElementsAreArray(std::vector<std::string>(command.begin(), command.begin() + 10)));
  EXPECT_EQ(run.trace[10], "pause 1500");
  // The start of the first read. It has to come after the long pause, or the values would be asked
  // for before the camera's wait is over.
  EXPECT_EQ(run.trace[11], "init 70");
}

TEST(ResetTest, ACommandThatFailsReadsNothingBack) {
  // The fault hits the send, the second half of the write: register f0 has been addressed, but the
  // value 02 is refused.
  CtlRun run = RunCtl({"reset", "--yes"}, {.env = {{"BRELIN_SIM_FAULTS", "send:f0=14"}}});
  EXPECT_EQ(run.exit_status, 1);
  // Settings are printed from what is read back, so a command that failed leaves standard output
  // empty.
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("reset: the command was not sent to the camera"));
  // The read form of sendsub, for register 01. Its absence stands for the reading back not having
  // begun.
  EXPECT_THAT(run.trace, Not(Contains("sendsub 70 1 30 01 -> 0")));
}

// Holds just what differs between mistakes. The exit status 2 and the empty standard output are
// the same for each row and are checked in the test itself; err leaves out the program's prefix
// and the final newline.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

class SettingUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(SettingUsageTest, ExitsWithTwoAndTheBusHearsNothing) {
  const UsageCase& c = GetParam();
  CtlRun run = RunCtl(c.args);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  // An exact comparison: one line with one prefix, and nothing more, such as a usage text, after
  // it.
  EXPECT_EQ(run.err, "brelin-ctl: " + c.err + "\n");
  // The adapter calls are filtered out of the trace first, so the check is about traffic on the
  // bus and not about the trace file being empty.
  EXPECT_THAT(AdapterCalls(run.trace), IsEmpty());
}

// Values are read as hex without a prefix, and both range rows lie just one past the limit: 91 is
// 145 against 0x90, which is 144, and 20 is 32 against 0x1f, which is 31. In
// ALaterBadValueStopsTheEarlierOnesToo the first setting is valid, yet it must not be sent either:
// the whole command line is checked before the bus is used. That is the difference from a bus
// failure, which exits with 1 and can leave earlier settings written.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, SettingUsageTest,
    ::testing::Values(
        UsageCase{.name = "GetOfNoSetting",
                  .args = {"get", "brightness", "loudness"},
                  .err = "'loudness' is no setting; brelin-ctl list shows them all"},
        UsageCase{.name = "SetWithoutValue",
                  .args = {"set", "brightness"},
                  .err = "set: 'brightness' is no NAME=VALUE"},
        UsageCase{.name = "SetOfNoSetting",
                  .args = {"set", "loudness=3"},
                  .err = "'loudness' is no setting; brelin-ctl list shows them all"},
        UsageCase{.name = "OutOfRangeIsNotClamped",
                  .args = {"set", "agc-upper=91"},
                  .err = "set: agc-upper: 0x91 is out of range 0x62..0x90"},
        UsageCase{.name = "ALaterBadValueStopsTheEarlierOnesToo",
                  .args = {"set", "agc-lower=40", "brightness=20"},
                  .err = "set: brightness: 0x20 is out of range 0x00..0x1f"},
        UsageCase{.name = "UnknownToken",
                  .args = {"set", "wb=sunny"},
                  .err = "set: wb: 'sunny' is none of auto1, auto2, indoor, fluorescent, outdoor, "
                         "push-to-white"},
        UsageCase{.name = "NoHexNumber",
                  .args = {"set", "brightness=1g"},
                  .err = "set: brightness: '1g' is not a hex number (0x00..0x1f)"},
        UsageCase{.name = "ReadOnlySetting",
                  .args = {"set", "camera-type=1"},
                  .err = "set: camera-type is read-only"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brelin::ctl::testing
