// The simulated camera: its variables, its addresses, its registers and its injected faults.
#include "link/sim_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "link_test_doubles.h"

namespace brelin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::Hex;
using ::testing::IsEmpty;

// One whole transaction of each kind, as the camera link makes them.
AdapterStatus Request(SimulatedCamera& sim, std::uint32_t address, std::uint8_t first,
                      std::uint8_t reg) {
  // Like the two helpers after it, this opens a handle, makes one data call and closes the handle
  // before returning the status, so a refused call leaves none open. SimAddressTest relies on this
  // when it expects open_handles() to be 0.
  const AdapterHandle handle = sim.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  sim.SetAddress(handle, address);
  const std::uint8_t buffer[2] = {first, reg};
  // The two bytes are the first byte and the register, as in the [30 1d] of a logged write
  // request. If the camera accepts, the register stays selected after the handle is closed, and a
  // later SendByte or ReceiveByte acts on it.
  const AdapterStatus status = sim.SendSub(handle, 1, 0, buffer, 2, 0);
  sim.IICClose(handle);
  return status;
}

AdapterStatus SendByte(SimulatedCamera& sim, std::uint32_t address, std::uint8_t value) {
  const AdapterHandle handle = sim.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  sim.SetAddress(handle, address);
  const std::uint8_t buffer[1] = {value};
  // No register goes with the byte: it lands in the one selected by the last accepted Request.
  const AdapterStatus status = sim.Send(handle, buffer, 0, 1);
  sim.IICClose(handle);
  return status;
}

AdapterStatus ReceiveByte(SimulatedCamera& sim, std::uint32_t address, std::uint8_t& byte) {
  // There is no SetAddress here; the address given to IICInit decides whether the camera answers.
  const AdapterHandle handle = sim.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  const AdapterStatus status = sim.Receive(handle, &byte, 0, 1);
  sim.IICClose(handle);
  return status;
}

// A failed ASSERT leaves this helper, not the test that called it, so the test goes on, marked as
// failed, after a write that did not happen.
void Write(SimulatedCamera& sim, std::uint8_t reg, std::uint8_t value) {
  ASSERT_EQ(Request(sim, 0x70, 0x30, reg), 0);
  ASSERT_EQ(SendByte(sim, 0x70, value), 0);
}

// Uses EXPECT because ASSERT needs a function returning void. The request goes to 0x70 and the
// receive to the read address 0x71; if nothing is delivered, the caller gets 0xEE.
std::uint8_t Read(SimulatedCamera& sim, std::uint8_t reg) {
  std::uint8_t byte = 0xEE;
  EXPECT_EQ(Request(sim, 0x70, 0x30, reg), 0);
  EXPECT_EQ(ReceiveByte(sim, 0x71, byte), 0);
  return byte;
}

// ---- The variables' grammars ----

struct AddressesCase {
  const char* text;
  bool valid;
  std::vector<std::uint8_t> addresses;
};
void PrintTo(const AddressesCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ParseSimAddressesTest : public ::testing::TestWithParam<AddressesCase> {};

TEST_P(ParseSimAddressesTest, ParsesOrRefusesWithoutTouchingTheOutput) {
  const AddressesCase& c = GetParam();
  // Starts with a lone 0x11 so that both outcomes can be told apart: a valid text replaces it,
  // even by an empty list, and a refused one leaves it.
  std::vector<std::uint8_t> out{0x11};
  std::string error;
  EXPECT_EQ(ParseSimAddresses(c.text, out, error), c.valid);
  if (c.valid) {
    EXPECT_EQ(out, c.addresses);
  } else {
    EXPECT_THAT(out, ElementsAre(0x11));
    EXPECT_FALSE(error.empty());
  }
}

// An address has one or two hex digits, without prefix or blanks: "7" gives 0x07 and "700" is
// refused. The empty text is valid and means no address, but an empty item beside a comma is an
// error.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSimAddressesTest,
    ::testing::Values(AddressesCase{.text = "70", .valid = true, .addresses = {0x70}},
                      AddressesCase{.text = "70,42", .valid = true, .addresses = {0x70, 0x42}},
                      AddressesCase{.text = "7,FE", .valid = true, .addresses = {0x07, 0xFE}},
                      AddressesCase{.text = "", .valid = true, .addresses = {}},
                      AddressesCase{.text = "70,", .valid = false, .addresses = {}},
                      AddressesCase{.text = ",70", .valid = false, .addresses = {}},
                      AddressesCase{.text = ",", .valid = false, .addresses = {}},
                      AddressesCase{.text = "700", .valid = false, .addresses = {}},
                      AddressesCase{.text = "g0", .valid = false, .addresses = {}},
                      AddressesCase{.text = " 70", .valid = false, .addresses = {}},
                      AddressesCase{.text = "70 ", .valid = false, .addresses = {}},
                      AddressesCase{.text = "0x70", .valid = false, .addresses = {}},
                      AddressesCase{.text = "70;42", .valid = false, .addresses = {}},
                      AddressesCase{.text = "-1", .valid = false, .addresses = {}}));

struct RegistersCase {
  const char* text;
  bool valid;
  std::vector<std::pair<int, std::uint8_t>> overrides;
};
void PrintTo(const RegistersCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ParseSimRegistersTest : public ::testing::TestWithParam<RegistersCase> {};

TEST_P(ParseSimRegistersTest, OverridesOnlyTheNamedRegistersOrNothing) {
  const RegistersCase& c = GetParam();
  std::array<std::uint8_t, 256> before{};
  // A value of its own for each register, with all 256 compared at the end, makes a write to a
  // register that was not named visible.
  for (int reg = 0; reg < 256; ++reg) before[reg] = static_cast<std::uint8_t>(reg ^ 0x33);
  std::array<std::uint8_t, 256> expected = before;
  // For a register named twice the table lists the last value alone, since that is the one that
  // must remain: 1b=01,1b=02 ends as 0x02.
  for (const auto& [reg, value] : c.overrides) expected[reg] = value;
  std::array<std::uint8_t, 256> registers = before;
  std::string error;
  EXPECT_EQ(ParseSimRegisters(c.text, registers, error), c.valid);
  EXPECT_EQ(registers, c.valid ? expected : before);
  if (!c.valid) {
    EXPECT_FALSE(error.empty());
  }
}

// A pair is register, equals sign and value, both in hex of one or two digits: f0=2 stores 0x02 in
// register 0xF0. Upper and lower case mean the same, and an empty text changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSimRegistersTest,
    ::testing::Values(
        RegistersCase{.text = "1b=9c", .valid = true, .overrides = {{0x1b, 0x9c}}},
        RegistersCase{
            .text = "1B=9C,04=7f", .valid = true, .overrides = {{0x1b, 0x9c}, {0x04, 0x7f}}},
        RegistersCase{.text = "f0=2", .valid = true, .overrides = {{0xf0, 0x02}}},
        RegistersCase{.text = "1b=01,1b=02", .valid = true, .overrides = {{0x1b, 0x02}}},
        RegistersCase{.text = "", .valid = true, .overrides = {}},
        RegistersCase{.text = "1b", .valid = false, .overrides = {}},
        RegistersCase{.text = "1b=", .valid = false, .overrides = {}},
        RegistersCase{.text = "=9c", .valid = false, .overrides = {}},
        RegistersCase{.text = "1b=9c,", .valid = false, .overrides = {}},
        RegistersCase{.text = "1bb=9c", .valid = false, .overrides = {}},
        RegistersCase{.text = "1b=9c=1", .valid = false, .overrides = {}},
        RegistersCase{.text = "zz=01", .valid = false, .overrides = {}},
        RegistersCase{.text = "1b:9c", .valid = false, .overrides = {}},
        RegistersCase{.text = " 1b=9c", .valid = false, .overrides = {}},
        // A later bad pair must not leave the good one before it applied.
        RegistersCase{.text = "1b=9c,zz=01", .valid = false, .overrides = {}}));

// Writes a rule back in the grammar that ParseSimFaults reads, so expected rules can be plain
// strings: call, optional register, status, optional count. The register is padded to two digits,
// so send:A=3x12 comes out as send:0a=3x12.
std::string Show(const SimFault& fault) {
  // Indexed by the numeric value of SimFault::Call, so the order must follow that enum.
  static const char* const kCalls[] = {"sendsub", "send", "receive", "lock"};
  std::string text = kCalls[static_cast<int>(fault.call)];
  // Without a register the rule matches whichever one is selected, and without a count it has no
  // limit. Both are left out of the text rather than shown as 0, because register 00 and a count
  // of 0 are real values.
  if (fault.reg) text += ":" + Hex(*fault.reg);
  text += "=" + std::to_string(fault.status);
  if (fault.remaining) text += "x" + std::to_string(*fault.remaining);
  return text;
}

std::vector<std::string> Show(const std::vector<SimFault>& faults) {
  std::vector<std::string> shown;
  for (const SimFault& fault : faults) shown.push_back(Show(fault));
  return shown;
}

struct FaultsCase {
  const char* text;
  bool valid;
  std::vector<std::string> rules;  // as Show writes them; negative statuses as their 16 bits
};
void PrintTo(const FaultsCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ParseSimFaultsTest : public ::testing::TestWithParam<FaultsCase> {};

TEST_P(ParseSimFaultsTest, ParsesRulesOrRefusesWithoutTouchingTheOutput) {
  const FaultsCase& c = GetParam();
  // A rule already in the output, shown as send=9, proves that a refused text neither clears nor
  // extends the list and that a valid one replaces it.
  SimFault old;
  old.call = SimFault::Call::kSend;
  old.status = 9;
  std::vector<SimFault> out{old};
  std::string error;
  EXPECT_EQ(ParseSimFaults(c.text, out, error), c.valid);
  if (c.valid) {
    EXPECT_THAT(Show(out), ElementsAreArray(c.rules));
  } else {
    EXPECT_THAT(Show(out), ElementsAre("send=9"));
    EXPECT_FALSE(error.empty());
  }
}

// A status is 16 bits wide and may be written signed or unsigned, so -32768 and 65535 pass while
// 70000 and -40000 do not; -1 is stored as 65535 and -14 as 65536 - 14 = 65522. The sign does not
// count towards the five digits allowed, which is why -00014 is accepted and 000014 refused. A
// count of 0 is valid, and lock takes no register.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSimFaultsTest,
    ::testing::Values(FaultsCase{.text = "receive:04=14,sendsub:1b=4x1",
                                 .valid = true,
                                 .rules = {"receive:04=14", "sendsub:1b=4x1"}},
                      FaultsCase{.text = "send=-1", .valid = true, .rules = {"send=65535"}},
                      FaultsCase{
                          .text = "sendsub=65535", .valid = true, .rules = {"sendsub=65535"}},
                      FaultsCase{.text = "send=-32768", .valid = true, .rules = {"send=32768"}},
                      FaultsCase{.text = "receive=14x0", .valid = true, .rules = {"receive=14x0"}},
                      FaultsCase{.text = "send:A=3x12", .valid = true, .rules = {"send:0a=3x12"}},
                      FaultsCase{.text = "", .valid = true, .rules = {}},
                      FaultsCase{.text = "lock=6x2", .valid = true, .rules = {"lock=6x2"}},
                      FaultsCase{.text = "lock:04=6", .valid = false, .rules = {}},
                      FaultsCase{.text = "recv=14", .valid = false, .rules = {}},
                      FaultsCase{.text = "send", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=", .valid = false, .rules = {}},
                      FaultsCase{.text = "=14", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=abc", .valid = false, .rules = {}},
                      FaultsCase{.text = "send:=4", .valid = false, .rules = {}},
                      FaultsCase{.text = "send:123=4", .valid = false, .rules = {}},
                      FaultsCase{.text = "sendsub:04:05=1", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=14x", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=14x-1", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=x2", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=14X2", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=70000", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=-40000", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=1 4", .valid = false, .rules = {}},
                      FaultsCase{.text = "receive:04=14,", .valid = false, .rules = {}},
                      FaultsCase{.text = ",send=1", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=1,bogus=2", .valid = false, .rules = {}},
                      // Signs and lengths that a number parser might let through.
                      FaultsCase{.text = "send=-00014", .valid = true, .rules = {"send=65522"}},
                      FaultsCase{.text = "send=000014", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=+5", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=--5", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=-", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=5x+2", .valid = false, .rules = {}},
                      FaultsCase{.text = "send=5x1234567890", .valid = false, .rules = {}},
                      FaultsCase{.text = "send:+a=1", .valid = false, .rules = {}},
                      FaultsCase{.text = "send:-1=1", .valid = false, .rules = {}}));

struct HexByteCase {
  const char* text;
  bool valid;
  std::uint8_t value;
};
void PrintTo(const HexByteCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ParseSimHexByteTest : public ::testing::TestWithParam<HexByteCase> {};

TEST_P(ParseSimHexByteTest, ParsesOneOrTwoHexDigits) {
  const HexByteCase& c = GetParam();
  std::uint8_t out = 0xEE;
  std::string error;
  EXPECT_EQ(ParseSimHexByte(c.text, out, error), c.valid);
  // A refused text leaves the preset 0xEE, a value that no valid case has.
  EXPECT_EQ(out, c.valid ? c.value : 0xEE);
  if (!c.valid) {
    EXPECT_FALSE(error.empty());
  }
}

// The empty text is refused here, though it is valid as a list of addresses, registers or faults:
// a single byte has no empty form.
INSTANTIATE_TEST_SUITE_P(Texts, ParseSimHexByteTest,
                         ::testing::Values(HexByteCase{.text = "30", .valid = true, .value = 0x30},
                                           HexByteCase{.text = "a", .valid = true, .value = 0x0a},
                                           HexByteCase{.text = "FF", .valid = true, .value = 0xff},
                                           HexByteCase{.text = "00", .valid = true, .value = 0},
                                           HexByteCase{.text = "", .valid = false, .value = 0},
                                           HexByteCase{.text = "100", .valid = false, .value = 0},
                                           HexByteCase{.text = "x1", .valid = false, .value = 0},
                                           HexByteCase{.text = "-1", .valid = false, .value = 0},
                                           HexByteCase{.text = " 3", .valid = false, .value = 0},
                                           HexByteCase{.text = "3 ", .valid = false, .value = 0},
                                           HexByteCase{.text = "0x3", .valid = false, .value = 0}));

// ---- The environment ----

constexpr const char* kVariables[] = {"BRELIN_SIM_ADDRESS", "BRELIN_SIM_REGISTERS",
                                      "BRELIN_SIM_FAULTS", "BRELIN_SIM_BLEMISH"};

// Clears the variables on both sides of a test: before, so that the shell's own settings do not
// count, and after, because the environment belongs to the process and would reach later tests.
class SimEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    // Walks kVariables, so a new variable has to be added there or it would leak from one test to
    // the next.
    for (const char* variable : kVariables) unsetenv(variable);
  }
};

// What a run with none of the variables set gets.
void ExpectUnsetConfig(const SimConfig& config) {
  EXPECT_THAT(config.addresses, ElementsAre(0x70));
  EXPECT_EQ(config.power_on, SimPowerOnDefaults());
  EXPECT_THAT(config.faults, IsEmpty());
  EXPECT_EQ(config.blemish_result, 0x30);
}

TEST_F(SimEnvironmentTest, NothingSetGivesTheDefaultCameraQuietly) {
  ::testing::internal::CaptureStderr();
  const SimConfig config = SimConfigFromEnvironment();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ExpectUnsetConfig(config);
  // The plain config is the same camera, so code that builds one directly gets the same defaults.
  ExpectUnsetConfig(SimConfig{});
}

TEST_F(SimEnvironmentTest, PowerOnValuesAreTheMapDefaults) {
  // Samples taken at the map's registers: slot 4 reads 0x04 and defaults to 0x78, so the camera
  // powers on with 0x78 there. A register without a row, like 0x50, starts at 0.
  const std::array<std::uint8_t, 256> registers = SimPowerOnDefaults();
  EXPECT_EQ(registers[0x02], 0x29);
  EXPECT_EQ(registers[0x04], 0x78);
  EXPECT_EQ(registers[0x34], 0x55);
  EXPECT_EQ(registers[0x7B], 0xD0);
  EXPECT_EQ(registers[0x8B], 0x10);
  EXPECT_EQ(registers[0x50], 0x00);  // no map row
}

// These values differ from the defaults, so a variable that was ignored would show: 0x1b goes from
// 0x85 to 0x9c, and 0x50 from 0 to 1.
void SetAllValid() {
  setenv("BRELIN_SIM_ADDRESS", "42,70", 1);
  setenv("BRELIN_SIM_REGISTERS", "1b=9c,50=01", 1);
  setenv("BRELIN_SIM_FAULTS", "receive:04=14x2", 1);
  setenv("BRELIN_SIM_BLEMISH", "5e", 1);
}

TEST_F(SimEnvironmentTest, ValidVariablesShapeTheCamera) {
  SetAllValid();
  ::testing::internal::CaptureStderr();
  const SimConfig config = SimConfigFromEnvironment();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The order of the text is kept, and the variable replaces the default list instead of adding to
  // it.
  EXPECT_THAT(config.addresses, ElementsAre(0x42, 0x70));
  std::array<std::uint8_t, 256> power_on = SimPowerOnDefaults();
  power_on[0x1b] = 0x9c;
  power_on[0x50] = 0x01;
  EXPECT_EQ(config.power_on, power_on);
  EXPECT_THAT(Show(config.faults), ElementsAre("receive:04=14x2"));
  EXPECT_EQ(config.blemish_result, 0x5e);
}

TEST_F(SimEnvironmentTest, EmptyAddressListMeansNoCamera) {
  // Set but empty is not the same as unset, which would give the default 0x70.
  setenv("BRELIN_SIM_ADDRESS", "", 1);
  EXPECT_THAT(SimConfigFromEnvironment().addresses, IsEmpty());
}

struct MalformedCase {
  int variable;  // index into kVariables
  const char* text;
};
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << "variable " << c.variable << " = '" << c.text << "'";
}

// Joins the fixture with WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test base beside the one in SimEnvironmentTest.
class MalformedVariableTest : public SimEnvironmentTest,
                              public ::testing::WithParamInterface<MalformedCase> {};

// One bad variable is said once and counts as unset; the others still apply.
TEST_P(MalformedVariableTest, IsReportedOnceAndTreatedAsUnset) {
  const MalformedCase& c = GetParam();
  // All four are set first and one is then overwritten, so the other three prove that an error in
  // one variable does not spoil the rest.
  SetAllValid();
  setenv(kVariables[c.variable], c.text, 1);
  ::testing::internal::CaptureStderr();
  const SimConfig config = SimConfigFromEnvironment();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, HasSubstr(kVariables[c.variable]));
  // Counting line ends requires exactly one line on stderr, whatever its wording; the text just
  // has to name the variable.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  // Supplies what an unset variable gives. The comparisons below pick it for the malformed
  // variable, and the values from SetAllValid for the other three.
  SimConfig unset;
  std::array<std::uint8_t, 256> power_on = SimPowerOnDefaults();
  power_on[0x1b] = 0x9c;
  power_on[0x50] = 0x01;
  const std::vector<std::uint8_t> addresses{0x42, 0x70};
  EXPECT_EQ(config.addresses, c.variable == 0 ? unset.addresses : addresses);
  EXPECT_EQ(config.power_on, c.variable == 1 ? unset.power_on : power_on);
  const std::vector<std::string> faults{"receive:04=14x2"};
  EXPECT_EQ(Show(config.faults), c.variable == 2 ? Show(unset.faults) : faults);
  EXPECT_EQ(config.blemish_result, c.variable == 3 ? unset.blemish_result : 0x5e);
}

// Several texts begin well and go wrong later. In 1b=9c,04 the good pair must not be applied, so
// 0x1b keeps 0x85; in receive:04=14,oops the good rule must be dropped, which leaves no faults. An
// empty blemish value is malformed, unlike an empty address list.
INSTANTIATE_TEST_SUITE_P(Variables, MalformedVariableTest,
                         ::testing::Values(MalformedCase{.variable = 0, .text = "70,zz"},
                                           MalformedCase{.variable = 0, .text = "0x70"},
                                           MalformedCase{.variable = 1, .text = "1b=9c,04"},
                                           MalformedCase{.variable = 1, .text = "junk"},
                                           MalformedCase{.variable = 2,
                                                         .text = "receive:04=14,oops"},
                                           MalformedCase{.variable = 2, .text = "send=14x"},
                                           MalformedCase{.variable = 3, .text = "123"},
                                           MalformedCase{.variable = 3, .text = ""}));

// ---- Behaviour on the bus ----

struct AddressCase {
  std::uint32_t address;
  AdapterStatus status;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << "address " << c.address; }

class SimAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Every call at an address the camera does not own is refused like a NACK.
TEST_P(SimAddressTest, AnswersAtItsAddressesAndTheirReadAddressesOnly) {
  SimConfig config;
  config.addresses = {0x70, 0x42};
  SimulatedCamera sim(config);
  const std::uint32_t address = GetParam().address;
  // Selects a register at an address known to work. Without it the SendByte below would be refused
  // for lack of a selection, and its 14 would say nothing about the address.
  ASSERT_EQ(Request(sim, 0x70, 0x30, 0x1b), 0);
  std::uint8_t byte = 0xEE;
  EXPECT_EQ(Request(sim, address, 0x30, 0x1b), GetParam().status);
  EXPECT_EQ(SendByte(sim, address, 0x66), GetParam().status);
  EXPECT_EQ(ReceiveByte(sim, address, byte), GetParam().status);
  // The byte 0x66 arrives if the address is owned; otherwise register 0x1b keeps its default 0x85.
  EXPECT_EQ(sim.Register(0x1b), GetParam().status == 0 ? 0x66 : 0x85);
  EXPECT_EQ(sim.open_handles(), 0);
}

// An owned address covers itself and the one above it, for writing as well as reading: 0x70 brings
// 0x71, and 0x42 brings 0x43. The neighbours 0x6F, 0x72, 0x41 and 0x44 are refused. 0x170 is cut
// to its low byte, 0x70.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SimAddressTest,
    ::testing::Values(
        AddressCase{.address = 0x70, .status = 0}, AddressCase{.address = 0x71, .status = 0},
        AddressCase{.address = 0x42, .status = 0}, AddressCase{.address = 0x43, .status = 0},
        AddressCase{.address = 0x170, .status = 0},  // only the low byte counts
        AddressCase{.address = 0x72, .status = 14}, AddressCase{.address = 0x6F, .status = 14},
        AddressCase{.address = 0x41, .status = 14}, AddressCase{.address = 0x44, .status = 14},
        AddressCase{.address = 0x00, .status = 14}, AddressCase{.address = 0xFE, .status = 14}));

TEST(SimulatedCameraTest, AllAddressesShareOneRegisterFile) {
  SimConfig config;
  config.addresses = {0x70, 0x42};
  SimulatedCamera sim(config);
  // Written through one address and read back through the other, since Read uses 0x70 and 0x71.
  ASSERT_EQ(Request(sim, 0x42, 0x30, 0x62), 0);
  ASSERT_EQ(SendByte(sim, 0x42, 0x5b), 0);
  EXPECT_EQ(Read(sim, 0x62), 0x5b);
}

TEST(SimulatedCameraTest, EmptyAddressListAnswersNowhere) {
  SimConfig config;
  config.addresses.clear();
  SimulatedCamera sim(config);
  std::uint8_t byte = 0;
  // 0x70 and 0x71 are tried as well because a cleared address list must not fall back to the
  // default address.
  for (std::uint32_t address : {0x70u, 0x71u, 0x00u, 0xFEu}) {
    EXPECT_EQ(Request(sim, address, 0x30, 0x02), 14);
    EXPECT_EQ(SendByte(sim, address, 0x01), 14);
    EXPECT_EQ(ReceiveByte(sim, address, byte), 14);
  }
  EXPECT_EQ(sim.Register(0x02), 0x29);
}

struct FirstByteCase {
  std::uint8_t first;
  AdapterStatus status;
};
void PrintTo(const FirstByteCase& c, std::ostream* os) {
  *os << "first byte " << static_cast<int>(c.first);
}

class SimFirstByteTest : public ::testing::TestWithParam<FirstByteCase> {};

// A refused request selects nothing: the receive after it still reads the earlier register.
TEST_P(SimFirstByteTest, OnlyTheCameraFirstBytesSelectARegister) {
  SimulatedCamera sim(SimConfig{});
  // Selects register 0x02, whose 0x29 differs from the 0x55 of register 0x34, so the byte received
  // later tells which of the two is selected.
  ASSERT_EQ(Request(sim, 0x70, 0x30, 0x02), 0);
  EXPECT_EQ(Request(sim, 0x70, GetParam().first, 0x34), GetParam().status);
  std::uint8_t byte = 0;
  ASSERT_EQ(ReceiveByte(sim, 0x71, byte), 0);
  EXPECT_EQ(byte, GetParam().status == 0 ? 0x55 : 0x29);
}

// 0x30 and 0x31 are accepted. 0x70 is refused although it is the camera's address: the first byte
// is part of the data, separate from the address.
INSTANTIATE_TEST_SUITE_P(FirstBytes, SimFirstByteTest,
                         ::testing::Values(FirstByteCase{.first = 0x30, .status = 0},
                                           FirstByteCase{.first = 0x31, .status = 0},
                                           FirstByteCase{.first = 0x00, .status = 14},
                                           FirstByteCase{.first = 0x32, .status = 14},
                                           FirstByteCase{.first = 0x70, .status = 14},
                                           FirstByteCase{.first = 0xB0, .status = 14},
                                           FirstByteCase{.first = 0xFF, .status = 14}));

TEST(SimulatedCameraTest, NothingSelectedRefusesTheDataByte) {
  // A new camera has no register selected, and a write in that state is refused with the same 14
  // as a wrong address.
  SimulatedCamera sim(SimConfig{});
  EXPECT_EQ(SendByte(sim, 0x70, 0x01), 14);
}

// A receive alone is what a read-only bus scan sends: the camera acknowledges its read address
// and gives register 00 (its pointer's power-on place), and nobody else answers.
TEST(SimulatedCameraTest, AReceiveWithNothingSelectedIsAcknowledgedAtTheCameraOnly) {
  SimConfig config;
  // A value of its own proves that the byte received came from register 00 and was not just left
  // at 0, the start value of byte.
  config.power_on[0x00] = 0x5a;
  SimulatedCamera sim(config);
  std::uint8_t byte = 0;
  EXPECT_EQ(ReceiveByte(sim, 0x71, byte), 0);
  EXPECT_EQ(byte, 0x5a);
  EXPECT_EQ(ReceiveByte(sim, 0x73, byte), 14);
  EXPECT_EQ(ReceiveByte(sim, 0x01, byte), 14);
}

TEST(SimulatedCameraTest, WritesReadBackAndPowersOnWithTheMapDefaults) {
  SimulatedCamera sim(SimConfig{});
  EXPECT_EQ(Read(sim, 0x02), 0x29);
  EXPECT_EQ(Read(sim, 0x34), 0x55);
  EXPECT_EQ(Read(sim, 0x50), 0x00);
  Write(sim, 0x1b, 0x9c);
  Write(sim, 0x1c, 0x11);
  EXPECT_EQ(Read(sim, 0x1b), 0x9c);
  EXPECT_EQ(Read(sim, 0x1c), 0x11);
}

TEST(SimulatedCameraTest, LoadDefaultsCommandReloadsThePowerOnValues) {
  SimConfig config;
  // Makes the power-on value differ from the map default of 0x85. The reload below must bring back
  // 0x9c, the configured value.
  config.power_on[0x1b] = 0x9c;
  SimulatedCamera sim(config);
  Write(sim, 0x1b, 0x11);
  Write(sim, 0x04, 0x22);
  Write(sim, 0x50, 0x33);
  Write(sim, 0xF0, 0x01);  // the save command: nothing to read back
  EXPECT_EQ(Read(sim, 0x1b), 0x11);
  EXPECT_EQ(Read(sim, 0x04), 0x22);
  // Command 0x01 left the changed registers alone; 0x02 resets all three, register 0x50 included
  // although no map row covers it.
  Write(sim, 0xF0, 0x02);
  EXPECT_EQ(Read(sim, 0x1b), 0x9c);
  EXPECT_EQ(Read(sim, 0x04), 0x78);
  EXPECT_EQ(Read(sim, 0x50), 0x00);
}

TEST(SimulatedCameraTest, BlemishCommandReadsBackItsResult) {
  SimConfig config;
  config.blemish_result = 0x5e;
  SimulatedCamera sim(config);
  // What is written to 0x81 is a command and not what reads back: 0x01 leaves the configured
  // result there, 0x02 leaves 0x00. The second camera shows the default result, 0x30.
  Write(sim, 0x81, 0x01);
  EXPECT_EQ(Read(sim, 0x81), 0x5e);
  Write(sim, 0x81, 0x02);
  EXPECT_EQ(Read(sim, 0x81), 0x00);
  SimulatedCamera plain(SimConfig{});
  Write(plain, 0x81, 0x01);
  EXPECT_EQ(Read(plain, 0x81), 0x30);
}

// ---- Injected faults ----

struct FaultStep {
  // The first three kinds go with the helpers Request, SendByte and ReceiveByte; kLock calls
  // LockBus, which needs no handle and ignores the byte, as a receive does.
  enum Kind { kSendSub, kSend, kReceive, kLock } kind;
  std::uint8_t byte;  // the register of a request, the value of a send
  AdapterStatus status;
};

struct FaultCase {
  const char* name;
  const char* rules;
  std::vector<FaultStep> steps;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SimFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimFaultTest, MatchingCallsReturnTheRuleStatus) {
  SimConfig config;
  std::string error;
  // The rules go through ParseSimFaults, so the cases use the same text as BRELIN_SIM_FAULTS; a
  // mistyped rule stops the test here instead of letting it run without faults.
  ASSERT_TRUE(ParseSimFaults(GetParam().rules, config.faults, error)) << error;
  SimulatedCamera sim(config);
  int index = 0;
  // The steps share one camera: the selected register and the rules' remaining counts carry over
  // from step to step, so their order is part of the case. EXPECT lets the later steps run after a
  // mismatch, and index says which one failed.
  for (const FaultStep& step : GetParam().steps) {
    std::uint8_t byte = 0;
    AdapterStatus status = 0;
    switch (step.kind) {
      case FaultStep::kSendSub:
        status = Request(sim, 0x70, 0x30, step.byte);
        break;
      case FaultStep::kSend:
        status = SendByte(sim, 0x70, step.byte);
        break;
      case FaultStep::kReceive:
        status = ReceiveByte(sim, 0x71, byte);
        break;
      case FaultStep::kLock:
        status = sim.LockBus();
        break;
    }
    EXPECT_EQ(status, step.status) << "step " << index;
    ++index;
  }
}

using S = FaultStep;
// An exhausted rule is passed over. With send:1b=3x2,send=5 the first two sends to 0x1b take 3,
// the third finds that rule used up and takes 5; a send to 0x04 does not match the first rule and
// gets 5 as well. A rule without a count, such as receive:04=14, keeps failing, but not for
// register 0x05.
INSTANTIATE_TEST_SUITE_P(
    Rules, SimFaultTest,
    ::testing::Values(
        FaultCase{.name = "ReceiveOfOneRegister",
                  .rules = "receive:04=14",
                  .steps = {{S::kSendSub, 0x04, 0},
                            {S::kReceive, 0, 14},
                            {S::kReceive, 0, 14},
                            {S::kSendSub, 0x05, 0},
                            {S::kReceive, 0, 0}}},
        FaultCase{
            .name = "RequestOnceOnly",
            .rules = "sendsub:1b=4x1",
            .steps = {{S::kSendSub, 0x1b, 4}, {S::kSendSub, 0x1b, 0}, {S::kSendSub, 0x1c, 0}}},
        FaultCase{.name = "EverySendNegative",
                  .rules = "send=-1",
                  .steps = {{S::kSendSub, 0x02, 0},
                            {S::kSend, 0x11, 0xFFFF},
                            {S::kSendSub, 0x03, 0},
                            {S::kSend, 0x11, 0xFFFF}}},
        FaultCase{.name = "ExhaustedRuleGivesWayToTheNext",
                  .rules = "send:1b=3x2,send=5",
                  .steps = {{S::kSendSub, 0x1b, 0},
                            {S::kSend, 0x01, 3},
                            {S::kSend, 0x01, 3},
                            {S::kSend, 0x01, 5},
                            {S::kSendSub, 0x04, 0},
                            {S::kSend, 0x01, 5}}},
        FaultCase{.name = "LockOnlyTheFirstTime",
                  .rules = "lock=6x1",
                  .steps = {{S::kLock, 0, 6}, {S::kLock, 0, 0}, {S::kSendSub, 0x04, 0}}},
        FaultCase{.name = "CountZeroNeverFails",
                  .rules = "receive=14x0",
                  .steps = {{S::kSendSub, 0x04, 0}, {S::kReceive, 0, 0}}},
        // Send and receive match the register of the last request the camera
        // accepted; a faulted request was not accepted.
        FaultCase{.name = "DataCallsMatchTheLastAcceptedRequest",
                  .rules = "sendsub:05=4,send:04=12",
                  .steps = {{S::kSendSub, 0x04, 0},
                            {S::kSendSub, 0x05, 4},
                            {S::kSend, 0x01, 12},
                            {S::kSendSub, 0x06, 0},
                            {S::kSend, 0x01, 0}}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(SimFaultTest, TheFaultedCallIsIgnoredByTheCamera) {
  SimConfig config;
  std::string error;
  // One rule per kind of data call, each with its own status, so a 14 from the camera's own
  // refusals could not pass for an injected fault.
  ASSERT_TRUE(ParseSimFaults("sendsub:1b=4,send:04=12,receive:34=13", config.faults, error));
  SimulatedCamera sim(config);
  // A faulted request does not select: the receive reads the register selected before it.
  ASSERT_EQ(Request(sim, 0x70, 0x30, 0x02), 0);
  EXPECT_EQ(Request(sim, 0x70, 0x30, 0x1b), 4);
  std::uint8_t byte = 0;
  ASSERT_EQ(ReceiveByte(sim, 0x71, byte), 0);
  EXPECT_EQ(byte, 0x29);
  // A faulted send does not write.
  ASSERT_EQ(Request(sim, 0x70, 0x30, 0x04), 0);
  EXPECT_EQ(SendByte(sim, 0x70, 0x01), 12);
  // Register 0x04 still has its map default 0x78, not the 0x01 that was sent.
  EXPECT_EQ(sim.Register(0x04), 0x78);
  // A faulted receive delivers nothing.
  ASSERT_EQ(Request(sim, 0x70, 0x30, 0x34), 0);
  byte = 0xEE;
  EXPECT_EQ(ReceiveByte(sim, 0x71, byte), 13);
  EXPECT_EQ(byte, 0xEE);
}

}  // namespace
}  // namespace brelin
