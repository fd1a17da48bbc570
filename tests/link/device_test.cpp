// The opener every program uses: which device and trace the options and the environment choose,
// and what the program learns of the device.
#include "link/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "link/camera_link.h"
#include "link/message_sink.h"
#include "link/register_map.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

namespace brelin {
namespace {

using ::testing::HasSubstr;

// Sets or unsets one variable for the length of a test, and puts back what was there.
class ScopedVariable {
 public:
  // The old value is copied into old_ before the variable is changed, because the pointer from
  // getenv may no longer hold once setenv or unsetenv runs. A nullopt value removes the variable,
  // while an empty string leaves it set but empty; the cases below rely on that difference.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    // An old_ without a value means the variable did not exist, so it is removed again rather than
    // set to an empty text. A variable that was set but empty comes back set and empty.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps after another test had set it, so one
  // object owns each change.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, and the destructor still reads it, so the name must outlive the
  // object. The tests pass named constants.
  const char* name_;
  std::optional<std::string> old_;
};

// A field left out of a case stays nullopt: no option was given, or the variable is not set at
// all. An empty string is an input of its own, an option or variable that is there but blank.
struct ChoiceCase {
  const char* name;
  std::optional<std::string> option;
  std::optional<std::string> environment;
  std::string chosen;
  bool simulated;
};

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceTest, TheOptionOverTheEnvironmentOverAuto) {
  const ChoiceCase& c = GetParam();
  // The variable is replaced even when the case has no environment, so that a setting in the shell
  // that runs the tests cannot decide the outcome.
  ScopedVariable device(kDeviceVariable, c.environment);
  EXPECT_EQ(ChosenDevice({.device = c.option}), c.chosen);
  // The expected name goes in here, not the result of ChosenDevice, so a wrong choice and a wrong
  // judgement of the name fail separately.
  EXPECT_EQ(IsSimulated(c.chosen), c.simulated);
}

// The order shows best where both sources are given. With option "/dev/i2c-7" and variable "sim"
// the option is chosen. An empty option still counts as given: with variable "sim" it yields
// "auto", not "sim". A malformed name such as "sim:x" is chosen unchanged and is merely not
// simulated; refusing it is DeviceNameProblem's part.
INSTANTIATE_TEST_SUITE_P(
    Devices, ChoiceTest,
    ::testing::Values(
        ChoiceCase{.name = "NothingIsAuto", .chosen = "auto", .simulated = false},
        ChoiceCase{
            .name = "EmptyVariableIsAuto", .environment = "", .chosen = "auto", .simulated = false},
        ChoiceCase{
            .name = "VariableAlone", .environment = "sim", .chosen = "sim", .simulated = true},
        ChoiceCase{.name = "OptionOverVariable",
                   .option = "/dev/i2c-7",
                   .environment = "sim",
                   .chosen = "/dev/i2c-7",
                   .simulated = false},
        ChoiceCase{.name = "AutoOptionOverSimVariable",
                   .option = "auto",
                   .environment = "sim",
                   .chosen = "auto",
                   .simulated = false},
        ChoiceCase{.name = "EmptyOptionIsAuto",
                   .option = "",
                   .environment = "sim",
                   .chosen = "auto",
                   .simulated = false},
        ChoiceCase{.name = "NumberedSimulatedCamera",
                   .option = "sim:2",
                   .chosen = "sim:2",
                   .simulated = true},
        ChoiceCase{.name = "MalformedSimulatedNameIsNoSimulation",
                   .option = "sim:x",
                   .chosen = "sim:x",
                   .simulated = false},
        ChoiceCase{.name = "ANameThatOnlyStartsLikeSim",
                   .option = "simulator",
                   .chosen = "simulator",
                   .simulated = false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// A case that leaves problem out expects the empty string, which is how DeviceNameProblem says
// that a name is acceptable.
struct NameCase {
  const char* name;
  std::string device;
  std::string problem;  // empty: none
};

class DeviceNameTest : public ::testing::TestWithParam<NameCase> {};

// The whole message is compared, with the quoted name in front, so a change of wording in
// DeviceNameProblem has to be made here too.
TEST_P(DeviceNameTest, OnlyMalformedSimulatedCamerasAreRefusedBeforeOpening) {
  EXPECT_EQ(DeviceNameProblem(GetParam().device), GetParam().problem);
}

// The common end of the messages for malformed sim names. Each case puts its own quoted name
// before it, so "sim:0" expects "'sim:0': a simulated camera is sim, ...".
constexpr char kSimUsage[] = "a simulated camera is sim, or sim:N with N from 1 to 99";

// The cases sit on the edges of the range: 1 and 99 pass, 0 and 100 do not. "sim:01" and "sim:+1"
// would both convert to 1 and are refused all the same, so the spelling counts and not just the
// number. Node paths pass without a look at whether the node exists.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNameTest,
    ::testing::Values(NameCase{.name = "Sim", .device = "sim"},
                      NameCase{.name = "SimOne", .device = "sim:1"},
                      NameCase{.name = "SimNinetyNine", .device = "sim:99"},
                      NameCase{.name = "Auto", .device = "auto"},
                      NameCase{.name = "NodePath", .device = "/dev/i2c-3"},
                      NameCase{.name = "Ch341", .device = "ch341"},
                      NameCase{.name = "Ch341Port", .device = "ch341:1-1.2"},
                      NameCase{.name = "Ch341Serial", .device = "ch341:A1B2"},
                      NameCase{.name = "Ch341WithNothingAfter",
                               .device = "ch341:",
                               .problem = "'ch341:': a CH341A is ch341, ch341:SERIAL or "
                                          "ch341:BUS-PORT"},
                      NameCase{.name = "AutoWithDetail",
                               .device = "auto:1",
                               .problem = "'auto:1': auto takes nothing after it"},
                      NameCase{.name = "SimZero",
                               .device = "sim:0",
                               .problem = std::string("'sim:0': ") + kSimUsage},
                      NameCase{.name = "SimLeadingZero",
                               .device = "sim:01",
                               .problem = std::string("'sim:01': ") + kSimUsage},
                      NameCase{.name = "SimHundred",
                               .device = "sim:100",
                               .problem = std::string("'sim:100': ") + kSimUsage},
                      NameCase{.name = "SimLetters",
                               .device = "sim:x",
                               .problem = std::string("'sim:x': ") + kSimUsage},
                      NameCase{.name = "SimSign",
                               .device = "sim:+1",
                               .problem = std::string("'sim:+1': ") + kSimUsage},
                      NameCase{.name = "SimColonAlone",
                               .device = "sim:",
                               .problem = std::string("'sim:': ") + kSimUsage}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// A write through a link on one device, a read on another.
std::uint8_t WriteThenRead(OpenedDevice& written, OpenedDevice& read) {
  testing::RecordingSink sink;
  // Either link reporting a message fails the test on the spot, with the message as its text.
  sink.on_message = [](const std::string& text) { ADD_FAILURE() << text; };
  // The pause function does nothing, so the register access runs without its waiting times.
  CameraLink write_link(
      *written.adapter, [](int) {}, sink);
  EXPECT_EQ(write_link.WriteCameraRegister(kTargetByte, 0x8B, 0x5A), 0);
  CameraLink read_link(
      *read.adapter, [](int) {}, sink);
  // Starting from 0 keeps the result apart from both values the caller expects, 0x10 and 0x5A,
  // should the read not store anything.
  std::uint8_t value = 0;
  EXPECT_EQ(read_link.ReadCameraRegister(kTargetByte, 0x8B, value), 0);
  return value;
}

// Tracing is switched off through the variable so that opening the cameras writes no trace file,
// whatever the surrounding environment says.
TEST(OpenDeviceTest, EachNumberedSimulatedCameraIsACameraOfItsOwn) {
  ScopedVariable trace(kTraceVariable, std::nullopt);
  OpenedDevice first = OpenDevice({.device = "sim:1"});
  OpenedDevice second = OpenDevice({.device = "sim:2"});
  EXPECT_TRUE(first.simulated);
  EXPECT_EQ(first.Describe(), "simulated camera 1");
  EXPECT_EQ(second.Describe(), "simulated camera 2");
  EXPECT_EQ(OpenDevice({.device = "sim"}).Describe(), "simulated camera");
  // 0x5A goes to sim:1 and the read goes to sim:2. Had the two shared their registers, 0x5A would
  // come back instead of 0x10. The next line shows that the write itself works, since reading
  // sim:1 gives 0x5A.
  EXPECT_EQ(WriteThenRead(first, second), 0x10) << "sim:2 keeps its power-on brightness";
  EXPECT_EQ(WriteThenRead(first, first), 0x5A);
}

// An absent sim_pauses means that the variable is not set, and the pauses are then expected to
// stay.
struct PauseCase {
  const char* name;
  std::string device;
  std::optional<std::string> sim_pauses;
  bool pauses_needed;
};

class PausesTest : public ::testing::TestWithParam<PauseCase> {};

// OpenDevice reads the variables while it opens the device, so both are put in place first. The
// check is on the flag alone; no register is accessed.
TEST_P(PausesTest, OnlyASimulatedCameraMayGoWithoutItsPauses) {
  const PauseCase& c = GetParam();
  ScopedVariable pauses(kSimPausesVariable, c.sim_pauses);
  ScopedVariable trace(kTraceVariable, std::nullopt);
  EXPECT_EQ(OpenDevice({.device = c.device}).pauses_needed, c.pauses_needed);
}

// Only "off" together with a simulated camera drops the pauses. The node case has "off" as well
// and must keep them, because the variable may not shorten the waits of a real device.
INSTANTIATE_TEST_SUITE_P(
    Pauses, PausesTest,
    ::testing::Values(
        PauseCase{.name = "Sim", .device = "sim", .pauses_needed = true},
        PauseCase{.name = "SimOff", .device = "sim", .sim_pauses = "off", .pauses_needed = false},
        PauseCase{.name = "NumberedSimOff",
                  .device = "sim:3",
                  .sim_pauses = "off",
                  .pauses_needed = false},
        PauseCase{.name = "SimOn", .device = "sim", .sim_pauses = "on", .pauses_needed = true},
        PauseCase{.name = "NodeOff",
                  .device = "/nonexistent/i2c-9",
                  .sim_pauses = "off",
                  .pauses_needed = true}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return info.param.name; });

// No node exists at this path, and OpenDevice still returns a device with that name. Opening is
// therefore no proof that a bus is there.
TEST(OpenDeviceTest, ANodePathIsTheI2cDevBusOfThatName) {
  ScopedVariable trace(kTraceVariable, std::nullopt);
  OpenedDevice bus = OpenDevice({.device = "/nonexistent/i2c-9"});
  EXPECT_FALSE(bus.simulated);
  EXPECT_EQ(bus.name, "/nonexistent/i2c-9");
  EXPECT_THAT(bus.Describe(), HasSubstr("/nonexistent/i2c-9"));
}

TEST(OpenDeviceTest, TheTraceOptionOverTheVariableAndEmptyKeepsNone) {
  const testing::TempDir dir("brelin-device-test");
  const std::filesystem::path option = dir.Path("option");
  const std::filesystem::path variable = dir.Path("variable");
  // The variable names a file during the whole test, so each block below shows what the trace
  // option does against it.
  ScopedVariable trace(kTraceVariable, variable.string());
  {
    // The block ends the device's life before the file is read, so the trace is complete by then.
    OpenedDevice bus = OpenDevice({.device = "sim", .trace = option.string()});
    ASSERT_NE(bus.trace, nullptr);
    // A transaction opened and closed without data leaves two lines, and the address 0x70 appears
    // in hexadecimal as "70".
    bus.adapter->IICClose(bus.adapter->IICInit(0x70, kAdapterSpeed, kAdapterTimeout));
  }
  EXPECT_EQ(testing::FileContents(option), "init 70\nclose\n");
  // The option replaces the variable rather than adding to it: the second file is not even
  // created.
  EXPECT_FALSE(std::filesystem::exists(variable));
  {
    // An empty trace option counts as given, so the variable is not consulted and there is no
    // trace.
    OpenedDevice bus = OpenDevice({.device = "sim", .trace = ""});
    EXPECT_EQ(bus.trace, nullptr);
  }
  {
    OpenedDevice bus = OpenDevice({.device = "sim"});
    ASSERT_NE(bus.trace, nullptr);
    // TracedPause wraps the given function. The wrapped one does nothing here, yet the 5 still
    // reaches the trace as "pause 5".
    bus.TracedPause([](int) {})(5);
  }
  EXPECT_EQ(testing::FileContents(variable), "pause 5\n");
}

}  // namespace
}  // namespace brelin
