// One handler of each kind with every data call it makes failing in turn: it completes, the user
// sees exactly the link's messages (and the handler's own where it has one), and the cache, the
// camera and the controls end as the rules say for a failure at that point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "panel/hex_field.h"
#include "panel/maintenance_group.h"
#include "reliability_fixture.h"

namespace brelin::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Cache = std::array<std::uint8_t, kCacheSlots>;

constexpr long kNone = -1;

std::vector<std::string> Bus(AdapterStatus status) { return BusErrorMessages(status); }

// The camera's registers by slot when it holds its power-on values with `changes` applied.
SlotValues PowerOn(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> changes = {}) {
  std::array<std::uint8_t, 256> registers = SimPowerOnDefaults();
  for (const auto& [reg, value] : changes) registers[reg] = value;
  SlotValues values{};
  for (const RegisterDescriptor& row : kRegisterMap)
    values[row.slot] = registers[row.register_address];
  return values;
}

// Every register one more than in `values`: what a camera holds that is not what was last read.
SlotValues Shifted(SlotValues values) {
  for (std::uint8_t& value : values) value = static_cast<std::uint8_t>(value + 1);
  return values;
}

std::string Hex2(unsigned value) { return FormatHex(value, 2).toStdString(); }

bool In(long call, std::initializer_list<long> calls) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

struct HandlerRun {
  FaultyPanel& panel;
  long failed;  // the data call that failed, kNone for a clean run
  AdapterStatus status;
  Cache before;  // the cache when the action began
  PanelHarness& operator*() { return *panel; }
  PanelHarness* operator->() { return &*panel; }
};

struct HandlerCase {
  const char* name;
  const char* registers;  // the camera's power-on registers, as for PanelHarness
  std::vector<std::uint8_t> addresses;
  std::function<void(FaultyPanel&)> prepare;  // after the start, before the action
  std::function<void(PanelHarness&)> act;
  std::function<std::vector<std::string>(const HandlerRun&)> messages;
  std::function<void(HandlerRun&)> check;
};
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

// Only the link's messages for the failed call, none for a clean run.
std::vector<std::string> LinkMessagesOnly(const HandlerRun& run) {
  return run.failed == kNone ? std::vector<std::string>{} : Bus(run.status);
}

// A refresh that began at data call `first` of the handler: what it shows and leaves behind.
void CheckRefresh(HandlerRun& run, long first, const SlotValues& camera,
                  const std::string& address) {
  const RefreshOutcome expected = ExpectedRefresh(run.before, camera, run.status,
                                                  [&](long i) { return run.failed == first + i; });
  EXPECT_EQ(run.panel.Cache(), expected.cache);
  EXPECT_EQ(run->Text(kBusAddressField).toStdString(), expected.read_all_failed ? "XX" : address);
}

std::vector<std::string> RefreshMessages(const HandlerRun& run, long first,
                                         const SlotValues& camera) {
  return ExpectedRefresh(run.before, camera, run.status,
                         [&](long i) { return run.failed == first + i; })
      .messages;
}

// Search with the camera at 0x3a: 29 candidates below it fail (one request each), then its
// request and receive, then the refresh.
constexpr long kFirstFoundCall = 29;
constexpr long kSearchRefreshFrom = kFirstFoundCall + 2;

const HandlerCase kCases[] = {
    {.name = "HexFieldWrite",
     .registers = "",
     .addresses = {0x70},
     .prepare = [](FaultyPanel& panel) { panel->ClearField(kAgcLowerField); },
     .act = [](PanelHarness& p) { p.Type(kAgcLowerField, "3c"); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           // The cache takes the value even when the bus refused it; the camera only when it
           // did not.
           EXPECT_EQ(run->Cached(AgcLowerLimit), 0x3c);
           EXPECT_EQ(run->camera().Register(0x1C), run.failed == kNone ? 0x3c : 0x32);
           EXPECT_EQ(run->Text(kAgcLowerField), "3c");
           EXPECT_EQ(run->Position(kAgcLowerSlider), 0x3c);
         }},
    {.name = "UpdateRegisterFieldKeepsTheOtherNibble",
     .registers = "60=03,64=55",
     .addresses = {0x70},
     .prepare =
         [](FaultyPanel& panel) {
           panel->ClearField(kD2nDelayField);
           // The camera changed the other nibble since the refresh: the re-read must bring it.
           panel->camera().SetRegister(0x64, 0x35);
         },
     .act = [](PanelHarness& p) { p.Type(kD2nDelayField, "a"); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           const bool reread_failed = In(run.failed, {0, 1});
           const bool write_failed = In(run.failed, {2, 3});
           // A failed re-read leaves the last known byte (0x55) to supply the kept nibble, never
           // the junk of the failed receive.
           const std::uint8_t written = reread_failed ? 0x5a : 0x3a;
           EXPECT_EQ(run->Cached(DayNightDelays), written);
           EXPECT_EQ(run->camera().Register(0x64), write_failed ? 0x35 : written);
           EXPECT_EQ(run->Text(kD2nDelayField), "a");
           EXPECT_EQ(run->Position(kD2nDelaySlider), 0xa);
         }},
    {.name = "UpdateRegisterFieldWholeByte",
     .registers = "60=03",
     .addresses = {0x70},
     .prepare = [](FaultyPanel& panel) { panel->ClearField(kD2nLevelField); },
     .act = [](PanelHarness& p) { p.Type(kD2nLevelField, "70"); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           EXPECT_EQ(run->Cached(DayToNightLevel), 0x70);
           EXPECT_EQ(run->camera().Register(0x62), In(run.failed, {2, 3}) ? 0x40 : 0x70);
           EXPECT_EQ(run->Position(kD2nLevelSlider), 0x70);
         }},
    {.name = "ComboCloseUpWithGainReread",
     .registers = "44=11,45=12",
     .addresses = {0x70},
     .prepare =
         [](FaultyPanel& panel) {
           panel->camera().SetRegister(0x44, 0x21);
           panel->camera().SetRegister(0x45, 0x43);
         },
     .act = [](PanelHarness& p) { p.CloseList(kWbModeCombo, 3); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           EXPECT_EQ(run->Cached(ShutterWbMode), 0x7a);
           EXPECT_EQ(run->camera().Register(0x04), In(run.failed, {0, 1}) ? 0x78 : 0x7a);
           const std::uint8_t red = In(run.failed, {2, 3}) ? 0x11 : 0x21;
           const std::uint8_t blue = In(run.failed, {4, 5}) ? 0x12 : 0x43;
           EXPECT_EQ(run->Cached(RedGain2), red);
           EXPECT_EQ(run->Cached(BlueGain2), blue);
           // The gain controls show the cache, the last known gain after a failed read.
           EXPECT_EQ(run->Text(kRedGainField).toStdString(), Hex2(red));
           EXPECT_EQ(run->Position(kRedGainSlider), red);
           EXPECT_EQ(run->Text(kBlueGainField).toStdString(), Hex2(blue));
           EXPECT_EQ(run->Position(kBlueGainSlider), blue);
           EXPECT_TRUE(run->Enabled(kRedGainField) && run->Enabled(kBlueGainField));
         }},
    {.name = "CheckBox",
     .registers = "",
     .addresses = {0x70},
     .prepare = nullptr,
     .act = [](PanelHarness& p) { p.Click(kMirrorBox); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           EXPECT_EQ(run->Cached(ShutterWbMode), 0xf8);
           EXPECT_EQ(run->camera().Register(0x04), run.failed == kNone ? 0xf8 : 0x78);
           EXPECT_TRUE(run->Checked(kMirrorBox));
         }},
    {.name = "PushToWhite",
     .registers = "04=7d,42=11,43=12",
     .addresses = {0x70},
     .prepare =
         [](FaultyPanel& panel) {
           panel->camera().SetRegister(0x42, 0x21);
           panel->camera().SetRegister(0x43, 0x43);
         },
     .act = [](PanelHarness& p) { p.Click(kPushToWhiteButton); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           EXPECT_EQ(run->Cached(ShutterWbMode), 0x7e);
           const std::uint8_t red = In(run.failed, {2, 3}) ? 0x11 : 0x21;
           const std::uint8_t blue = In(run.failed, {4, 5}) ? 0x12 : 0x43;
           EXPECT_EQ(run->Cached(RedGain1), red);
           EXPECT_EQ(run->Cached(BlueGain1), blue);
           EXPECT_EQ(run->Text(kRedGainField).toStdString(), Hex2(red));
           EXPECT_EQ(run->Text(kBlueGainField).toStdString(), Hex2(blue));
           EXPECT_EQ(run->Text(kPushToWhiteStatusField), "P2W = SET");
           const std::vector<int> pauses = run->Pauses();
           EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 1000), 7);
         }},
    {.name = "BlemishStart",
     .registers = "",
     .addresses = {0x70},
     .prepare = nullptr,
     .act = [](PanelHarness& p) { p.Click(kBlemishStartButton); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           if (In(run.failed, {2, 3})) {
             // No result was read: the field keeps its text and the cache the command just written.
             EXPECT_EQ(run->Text(kBlemishResultField), "");
             EXPECT_EQ(run->Cached(BlemishCommand), 1);
           } else {
             // A failed start leaves the camera idle, and the read shows what it then holds.
             const std::uint8_t result = In(run.failed, {0, 1}) ? 0x00 : 0x30;
             EXPECT_EQ(run->Text(kBlemishResultField).toStdString(), BlemishResultText(result));
             EXPECT_EQ(run->Cached(BlemishCommand), result);
           }
         }},
    {.name = "Save",
     .registers = "",
     .addresses = {0x70},
     .prepare = nullptr,
     .act = [](PanelHarness& p) { p.Click(kSaveButton); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           EXPECT_EQ(run.panel.Cache(), run.before);
           EXPECT_THAT(run->Reads(), IsEmpty());
           const std::vector<int> pauses = run->Pauses();
           EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 1500), run.failed == kNone ? 1 : 0);
         }},
    {.name = "Reset",
     .registers = "1c=44",
     .addresses = {0x70},
     .prepare =
         [](FaultyPanel& panel) {
           // The camera's present settings differ in every register from its power-on ones, and the
           // cache holds them: a partial refresh after the reset shows where it stopped.
           panel.SetCamera(Shifted(PowerOn({{0x1C, 0x44}})));
           panel->Click(kConnectButton);
         },
     .act = [](PanelHarness& p) { p.Click(kResetButton); },
     .messages =
         [](const HandlerRun& run) {
           if (In(run.failed, {0, 1})) return Bus(run.status);
           return RefreshMessages(run, 2, PowerOn({{0x1C, 0x44}}));
         },
     .check =
         [](HandlerRun& run) {
           if (In(run.failed, {0, 1})) {
             EXPECT_EQ(run.panel.Cache(), run.before) << "no refresh after a failed reset";
             EXPECT_THAT(run->Reads(), IsEmpty());
             return;
           }
           CheckRefresh(run, 2, PowerOn({{0x1C, 0x44}}), "70");
         }},
    {.name = "Search",
     .registers = "",
     .addresses = {0x3a},
     // What the camera holds is not what the failed start left in the cache.
     .prepare = [](FaultyPanel& panel) { panel.SetCamera(Shifted(PowerOn())); },
     .act = [](PanelHarness& p) { p.Click(kSearchAddressButton); },
     .messages =
         [](const HandlerRun& run) {
           // Candidates that fail say nothing, whatever their status.
           if (In(run.failed, {kFirstFoundCall, kFirstFoundCall + 1})) {
             return std::vector<std::string>{"No Camera detected"};
           }
           HandlerRun found = run;
           found.before[CameraBusAddress] = 0x3a;
           return RefreshMessages(found, kSearchRefreshFrom, Shifted(PowerOn()));
         },
     .check =
         [](HandlerRun& run) {
           if (In(run.failed, {kFirstFoundCall, kFirstFoundCall + 1})) {
             EXPECT_EQ(run->Cached(CameraBusAddress), 0x70);
             EXPECT_EQ(run->Text(kBusAddressField), "XX");
             EXPECT_EQ(run->Reads().size(), 127u) << "every candidate, and no refresh";
             return;
           }
           run.before[CameraBusAddress] = 0x3a;
           CheckRefresh(run, kSearchRefreshFrom, Shifted(PowerOn()), "3a");
         }},
    {.name = "ConsoleRead",
     .registers = "",
     .addresses = {0x70},
     .prepare = nullptr,
     .act = [](PanelHarness& p) { p.Click(kConsoleSendButton); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           EXPECT_EQ(run.panel.Cache(), run.before) << "the console never touches the cache";
           EXPECT_EQ(run->Text(kConsoleDataField), run.failed == kNone ? "78" : "");
           EXPECT_EQ(run->Text(kConsoleDeviceField), "31");
           EXPECT_EQ(run->Text(kConsoleRegisterField), "04");
         }},
    {.name = "ConsoleWrite",
     .registers = "",
     .addresses = {0x70},
     .prepare =
         [](FaultyPanel& panel) {
           panel->Click(kConsoleReadBox);
           panel->ClearField(kConsoleDataField);
           panel->Type(kConsoleDataField, "7a");
         },
     .act = [](PanelHarness& p) { p.Click(kConsoleSendButton); },
     .messages = LinkMessagesOnly,
     .check =
         [](HandlerRun& run) {
           EXPECT_EQ(run.panel.Cache(), run.before);
           EXPECT_EQ(run->camera().Register(0x04), run.failed == kNone ? 0x7a : 0x78);
           EXPECT_EQ(run->Text(kConsoleDeviceField), "30");
           EXPECT_EQ(run->Text(kConsoleRegisterField), "04");
           EXPECT_EQ(run->Text(kConsoleDataField), "7a");
         }},
};

class HandlerFaultTest : public ::testing::TestWithParam<HandlerCase> {
 protected:
  // A fresh panel, started and prepared; then the action with call `failed` failing.
  long RunOnce(long failed, AdapterStatus status) {
    const HandlerCase& c = GetParam();
    FaultyPanel panel(c.registers, c.addresses);
    panel->Start();
    if (c.prepare) c.prepare(panel);
    HandlerRun run{panel, failed, status, panel.Cache()};
    if (failed == kNone) {
      panel.injector().PassAll();
    } else {
      panel.injector().FailAt(failed, status);
    }
    panel->Clear();
    c.act(*panel);
    if (failed != kNone) {
      EXPECT_TRUE(panel.injector().fired());
    }
    EXPECT_THAT(panel->Messages(), ElementsAreArray(c.messages(run)));
    EXPECT_EQ(panel->camera().open_handles(), 0);
    c.check(run);
    return panel.injector().data_calls();
  }
};

TEST_P(HandlerFaultTest, EveryDataCallFailsInTurn) {
  const long calls = RunOnce(kNone, 0);
  ASSERT_GT(calls, 0);
  long tried = 0;
  for (AdapterStatus status : kSweepStatuses) {
    for (long failed = 0; failed < calls; ++failed) {
      SCOPED_TRACE("data call " + std::to_string(failed) + " of " + std::to_string(calls) +
                   " fails with " + std::to_string(static_cast<std::int16_t>(status)));
      RunOnce(failed, status);
      ++tried;
      if (HasFailure()) return;
    }
  }
  std::printf("[ counts   ] %s: %ld fault points tried\n", GetParam().name, tried);
}

INSTANTIATE_TEST_SUITE_P(Handlers, HandlerFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HandlerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace brelin::testing
