// Start-up and Connect: the camera read, the messages of a missing camera or adapter, the bus
// address, version and type texts, and the order of the refresh's steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

// The readable registers of the camera's map, in map order.
const std::vector<std::uint8_t> kReadable = {
    0x01, 0x02, 0x1D, 0x1E, 0x04, 0x05, 0x06, 0x09, 0x1B, 0x1C, 0x13, 0x31, 0x33, 0x34, 0x7B,
    0x7C, 0x7E, 0x81, 0xFF, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x60, 0x62, 0x63, 0x64, 0x8B};
// The gains of the camera's power-on white-balance mode (AUTO1), read once more by a refresh.
const std::vector<std::uint8_t> kModeGains = {0x42, 0x43};

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bus addresses of the register requests on the bus.
std::vector<unsigned> RequestAddresses(const PanelHarness& panel) {
  std::vector<unsigned> addresses;
  for (const BusRecord& record : panel.Bus()) {
    if (record.call == BusRecord::Call::kSendSub) addresses.push_back(record.address);
  }
  return addresses;
}

TEST(Refresh, StartReadsTheCameraOnceAndShowsWhatItHolds) {
  PanelHarness panel("ff=14,01=7e");
  panel.Start();
  ASSERT_FALSE(panel.lines().empty());
  // The dialog's own pause comes before any bus traffic.
  EXPECT_EQ(panel.lines().front(), "pause 50");
  EXPECT_EQ(panel.Reads(), Concat(kReadable, kModeGains));
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_TRUE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kBusAddressField), "70");
  EXPECT_EQ(panel.Text(kVersionField), "V1.4");
  EXPECT_EQ(panel.Text(kCameraTypeField), "QFWPJJNUM");
}

// A start without a camera that answers.
struct Missing {
  const char* name;
  std::string faults;
  std::vector<std::uint8_t> addresses;
  std::vector<std::string> bus_error;  // the messages of one failed read
};

class StartWithout : public ::testing::TestWithParam<Missing> {};

TEST_P(StartWithout, ShowsTheMessagesThenXxAndTheDefaults) {
  const Missing& c = GetParam();
  PanelHarness panel("ff=14,01=7e", c.faults, c.addresses);
  panel.Start();

  // The failed read, the read-all message, then the failed second read of each of the two gains.
  std::vector<std::string> expected = c.bus_error;
  expected.push_back("Camera settings not correctly read, default values displayed");
  for (int gain = 0; gain < 2; ++gain) {
    expected.insert(expected.end(), c.bus_error.begin(), c.bus_error.end());
  }
  EXPECT_EQ(panel.Messages(), expected);
  // The read stops at the first register; the gain reads are tried all the same.
  EXPECT_EQ(panel.Reads(), Concat({kReadable.front()}, kModeGains));
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_EQ(panel.Text(kBusAddressField), "XX");
  EXPECT_EQ(panel.dialog().BoundText(kBusAddressField), "XX");
  // From the register map's defaults, not from the camera.
  EXPECT_EQ(panel.Text(kVersionField), "V0.0");
  EXPECT_EQ(panel.Text(kCameraTypeField), "QEMTJJ");
}

INSTANTIATE_TEST_SUITE_P(
    Refresh, StartWithout,
    ::testing::Values(
        Missing{.name = "Camera",
                .faults = "",
                .addresses = {},
                .bus_error = {"error: USB_I2C_NACK", "Is board connected to camera (on?)"}},
        Missing{.name = "Adapter",
                .faults = "sendsub=1",
                .addresses = {0x70},
                .bus_error = {" error: no (correct)connection PC to USB-I2C board",
                              " Check if board is connected to PC and/or verify driver"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Refresh, MessagesOfTheFirstReadComeBeforeTheWindowShows) {
  PanelHarness panel("", "", {});
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  std::vector<bool> shown_at_message;
  panel.sink().on_message = [&](const std::string&) {
    shown_at_message.push_back(dialog.isVisible());
  };
  bool shown_in_run = false;
  QWidget* focus = nullptr;
  // Events may also be handled inside the start-up, between its camera operations: act only once
  // the modal run shows the window.
  QTimer shown;
  shown.setInterval(0);
  QObject::connect(&shown, &QTimer::timeout, [&] {
    if (!dialog.isVisible()) return;
    shown.stop();
    shown_in_run = true;
    focus = dialog.focusWidget();
    dialog.reject();
  });
  shown.start();

  dialog.DoModal();

  EXPECT_EQ(shown_at_message, std::vector<bool>(7, false));
  EXPECT_TRUE(shown_in_run);
  EXPECT_EQ(focus, dialog.Control(kExitButton));
}

TEST(Refresh, StepsRunInTheirOrder) {
  // Without a camera the messages mark the steps: the read of all registers (step 1), the two
  // gain reads (step 7). "XX" is shown directly at step 2; the type text reaches its field only
  // at the final push.
  PanelHarness panel("", "", {});
  struct Seen {
    std::string message;
    QString address, type;
  };
  std::vector<Seen> seen;
  panel.sink().on_message = [&](const std::string& text) {
    seen.push_back({text, panel.Text(kBusAddressField), panel.Text(kCameraTypeField)});
  };
  panel.Start();

  ASSERT_EQ(seen.size(), 7u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(seen[i].message);
    EXPECT_EQ(seen[i].address, "");
    EXPECT_EQ(seen[i].type, "");
  }
  for (std::size_t i = 3; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].message);
    EXPECT_EQ(seen[i].address, "XX");
    EXPECT_EQ(seen[i].type, "");
  }
  EXPECT_EQ(panel.Text(kCameraTypeField), "QEMTJJ");
}

TEST(Refresh, AReadAddressReachesItsFieldOnlyAtThePush) {
  PanelHarness panel("ff=14");
  struct Seen {
    QString address, version;
  };
  std::vector<Seen> during_gain_reads;
  panel.on_pause = [&](int) {
    if (panel.Reads().size() > kReadable.size()) {
      during_gain_reads.push_back({panel.Text(kBusAddressField), panel.Text(kVersionField)});
    }
  };
  panel.Start();

  ASSERT_FALSE(during_gain_reads.empty());
  for (const Seen& s : during_gain_reads) {
    EXPECT_EQ(s.address, "");
    EXPECT_EQ(s.version, "");
  }
  EXPECT_EQ(panel.Text(kBusAddressField), "70");
  EXPECT_EQ(panel.Text(kVersionField), "V1.4");
}

TEST(Connect, ReadsAgainAtTheBusAddressInUseAndWritesNothing) {
  PanelHarness panel;
  panel.Start();
  // As a bus-address search would leave it: the camera at 0x3A.
  panel.camera().SetAddresses({0x3A});
  panel.registers().SetBusAddress(0x3A);
  panel.camera().SetRegister(0xFF, 0xAB);
  panel.camera().SetRegister(0x01, 0x94);
  panel.Clear();

  panel.Click(kConnectButton);

  EXPECT_EQ(panel.Reads(), Concat(kReadable, kModeGains));
  EXPECT_EQ(RequestAddresses(panel),
            std::vector<unsigned>(kReadable.size() + kModeGains.size(), 0x3A));
  // No defaults reloaded, no start-up pause: the refresh and nothing else.
  EXPECT_NE(panel.lines().front(), "pause 50");
  EXPECT_EQ(panel.Cached(CameraBusAddress), 0x3A);
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_TRUE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kBusAddressField), "3a");
  EXPECT_EQ(panel.Text(kVersionField), "Va.b");
  EXPECT_EQ(panel.Text(kCameraTypeField), "QEWTGJLQ");
}

TEST(Connect, AfterAFailedStartShowsTheCameraThatNowAnswers) {
  PanelHarness panel("", "", {});
  panel.Start();
  ASSERT_EQ(panel.Text(kBusAddressField), "XX");
  panel.camera().SetAddresses({0x70});
  panel.camera().SetRegister(0xFF, 0x14);
  panel.camera().SetRegister(0x01, 0x22);
  panel.Clear();

  panel.Click(kConnectButton);

  EXPECT_TRUE(panel.Messages().empty());
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_EQ(panel.Text(kBusAddressField), "70");
  EXPECT_EQ(panel.Text(kVersionField), "V1.4");
  EXPECT_EQ(panel.Text(kCameraTypeField), "QEMTHJNUM");
}

// A camera register and the text the refresh makes of it.
struct Shown {
  std::string registers;
  int field;
  QString text;
};

class CameraInfo : public ::testing::TestWithParam<Shown> {};

TEST_P(CameraInfo, ShowsVersionAndTypeOfTheCamera) {
  PanelHarness panel(GetParam().registers);
  panel.Start();
  EXPECT_EQ(panel.Text(GetParam().field), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Version, CameraInfo,
    ::testing::Values(Shown{.registers = "ff=05", .field = kVersionField, .text = "V0.5"},
                      Shown{.registers = "ff=ab", .field = kVersionField, .text = "Va.b"},
                      Shown{.registers = "ff=14", .field = kVersionField, .text = "V1.4"},
                      Shown{.registers = "ff=f0", .field = kVersionField, .text = "Vf.0"}),
    [](const auto& info) { return info.param.registers.substr(3); });

INSTANTIATE_TEST_SUITE_P(
    Type, CameraInfo,
    ::testing::Values(Shown{.registers = "01=7e", .field = kCameraTypeField, .text = "QFWPJJNUM"},
                      Shown{.registers = "01=94", .field = kCameraTypeField, .text = "QEWTGJLQ"},
                      Shown{.registers = "01=22", .field = kCameraTypeField, .text = "QEMTHJNUM"},
                      Shown{.registers = "01=82", .field = kCameraTypeField, .text = "QEMTJJNUM"},
                      Shown{.registers = "01=00", .field = kCameraTypeField, .text = "QEMTJJ"},
                      Shown{.registers = "01=01", .field = kCameraTypeField, .text = "QEMTJJ"},
                      Shown{.registers = "01=30", .field = kCameraTypeField, .text = "QEMTJJ"},
                      Shown{.registers = "01=10", .field = kCameraTypeField, .text = "QEMTGJ"}),
    [](const auto& info) { return info.param.registers.substr(3); });

// A check box the user clicked, then the camera's register set behind the panel's back.
struct Box {
  int id;
  std::string power_on;  // the camera's registers at start-up
  std::uint8_t reg;
  std::uint8_t value;
  bool checked;  // what that value shows
};

class CheckStates : public ::testing::TestWithParam<Box> {};

TEST_P(CheckStates, ARefreshShowsTheCameraAndALaterPushKeepsIt) {
  const Box& c = GetParam();
  PanelHarness panel(c.power_on);
  panel.Start();
  panel.Click(c.id);
  ASSERT_NE(panel.Checked(c.id), c.checked);
  panel.camera().SetRegister(c.reg, c.value);

  panel.Click(kConnectButton);
  EXPECT_EQ(panel.Checked(c.id), c.checked);
  EXPECT_EQ(panel.dialog().BoundCheck(c.id), c.checked ? 1 : 0);

  panel.dialog().Push();
  EXPECT_EQ(panel.Checked(c.id), c.checked);
}

INSTANTIATE_TEST_SUITE_P(
    Refresh, CheckStates,
    ::testing::Values(
        Box{.id = kMirrorBox, .power_on = "", .reg = 0x04, .value = 0x78, .checked = false},
        Box{.id = kMirrorBox, .power_on = "04=f8", .reg = 0x04, .value = 0xF8, .checked = true},
        Box{.id = kAgcFixedBox, .power_on = "", .reg = 0x02, .value = 0x29, .checked = false},
        Box{.id = kAgcFixedBox, .power_on = "02=2b", .reg = 0x02, .value = 0x2B, .checked = true},
        Box{.id = kSharpnessDisableBox,
            .power_on = "",
            .reg = 0x7B,
            .value = 0xD0,
            .checked = false},
        Box{.id = kSharpnessDisableBox,
            .power_on = "7b=03",
            .reg = 0x7B,
            .value = 0x03,
            .checked = true}),
    [](const auto& info) {
      return std::to_string(info.param.id) + (info.param.checked ? "Checked" : "Unchecked");
    });

TEST(Refresh, AStartThatChecksMirrorLeavesItCheckedForLaterPushes) {
  PanelHarness panel("04=f8");
  panel.Start();
  EXPECT_TRUE(panel.Checked(kMirrorBox));
  panel.dialog().Push();
  EXPECT_TRUE(panel.Checked(kMirrorBox));
}

// A start told the camera's address (--address) reads the camera there, with no search.
TEST(Refresh, AStartAtAGivenAddressReadsTheCameraThere) {
  PanelHarness panel("", "", {0x3a});
  panel.dialog().SetStartAddress(0x3a);
  panel.Start();
  EXPECT_TRUE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kBusAddressField), "3a");
  const std::vector<unsigned> addresses = RequestAddresses(panel);
  ASSERT_FALSE(addresses.empty());
  EXPECT_TRUE(std::all_of(addresses.begin(), addresses.end(),
                          [](unsigned address) { return address == 0x3a; }));
  EXPECT_EQ(panel.Cached(CameraBusAddress), 0x3a);
}

}  // namespace
}  // namespace brelin::testing
