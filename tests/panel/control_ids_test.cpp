// Each control's name in the code stands for the dialog's own number, which is its objectName.
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <set>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

// Checks that every control constant used by the tests leads to the widget whose objectName is a
// fixed decimal string. One table pairs each constant with that string, and both tests read it.
// The parameterised test goes from constant to widget, one row and one new dialog at a time. The
// other goes from the dialog back to the table and compares the two sets of names, so a control
// with no row fails just as a row with no control does. A control added, dropped or renumbered in
// the dialog therefore needs the same change in the table.
struct Named {
  int id;
  const char* object_name;
};

// The numbers as the dialog has always had them: scripts and accessibility tools find the
// controls by these, so a renumbered name must fail here.
constexpr Named kNamed[] = {
    {.id = kExitButton, .object_name = "2"},
    {.id = kAgcFixedBox, .object_name = "1000"},
    {.id = kAgcGainSlider, .object_name = "1001"},
    {.id = kAgcGainField, .object_name = "1002"},
    {.id = kAgcLowerSlider, .object_name = "1004"},
    {.id = kAgcLowerField, .object_name = "1005"},
    {.id = kAgcUpperSlider, .object_name = "1006"},
    {.id = kAgcUpperField, .object_name = "1007"},
    {.id = kShutterCombo, .object_name = "1009"},
    {.id = kShutterMinCombo, .object_name = "1010"},
    {.id = kShutterMaxSlider, .object_name = "1011"},
    {.id = kShutterMaxField, .object_name = "1012"},
    {.id = kBlcCombo, .object_name = "1013"},
    {.id = kAexTargetSlider, .object_name = "1014"},
    {.id = kAexTargetField, .object_name = "1016"},
    {.id = kAexTargetBlcSlider, .object_name = "1015"},
    {.id = kAexTargetBlcField, .object_name = "1017"},
    {.id = kMirrorBox, .object_name = "1018"},
    {.id = kWbModeCombo, .object_name = "1008"},
    {.id = kRedGainSlider, .object_name = "1036"},
    {.id = kRedGainField, .object_name = "1048"},
    {.id = kBlueGainSlider, .object_name = "1049"},
    {.id = kBlueGainField, .object_name = "1054"},
    {.id = kPushToWhiteButton, .object_name = "1055"},
    {.id = kPushToWhiteStatusField, .object_name = "1056"},
    {.id = kAwbWeightSlider, .object_name = "1019"},
    {.id = kAwbWeightField, .object_name = "1024"},
    {.id = kAwbXSlider, .object_name = "1020"},
    {.id = kAwbXField, .object_name = "1025"},
    {.id = kAwbYSlider, .object_name = "1021"},
    {.id = kAwbYField, .object_name = "1030"},
    {.id = kAwbWidthSlider, .object_name = "1022"},
    {.id = kAwbWidthField, .object_name = "1031"},
    {.id = kAwbHeightSlider, .object_name = "1023"},
    {.id = kAwbHeightField, .object_name = "1032"},
    {.id = kSharpnessDisableBox, .object_name = "1026"},
    {.id = kSharpnessSlider, .object_name = "1027"},
    {.id = kSharpnessField, .object_name = "1028"},
    {.id = kDayNightCombo, .object_name = "1063"},
    {.id = kD2nLevelSlider, .object_name = "1003"},
    {.id = kD2nLevelField, .object_name = "1057"},
    {.id = kN2dLevelSlider, .object_name = "1058"},
    {.id = kN2dLevelField, .object_name = "1059"},
    {.id = kD2nDelaySlider, .object_name = "1064"},
    {.id = kD2nDelayField, .object_name = "1065"},
    {.id = kN2dDelaySlider, .object_name = "1060"},
    {.id = kN2dDelayField, .object_name = "1061"},
    {.id = kBrightnessSlider, .object_name = "1066"},
    {.id = kBrightnessField, .object_name = "1067"},
    {.id = kBlemishStartButton, .object_name = "1029"},
    {.id = kBlemishResultField, .object_name = "1050"},
    {.id = kBlemishClearButton, .object_name = "1033"},
    {.id = kConsoleDeviceField, .object_name = "1038"},
    {.id = kConsoleRegisterField, .object_name = "1039"},
    {.id = kConsoleDataField, .object_name = "1040"},
    {.id = kConsoleRegisterPlusButton, .object_name = "1041"},
    {.id = kConsoleRegisterMinusButton, .object_name = "1042"},
    {.id = kConsoleDataPlusButton, .object_name = "1043"},
    {.id = kConsoleDataMinusButton, .object_name = "1044"},
    {.id = kConsoleReadBox, .object_name = "1045"},
    {.id = kConsoleSendButton, .object_name = "1046"},
    {.id = kCameraTypeField, .object_name = "1051"},
    {.id = kVersionField, .object_name = "1037"},
    {.id = kConnectButton, .object_name = "1034"},
    {.id = kSaveButton, .object_name = "1047"},
    {.id = kBusAddressField, .object_name = "1053"},
    {.id = kSearchAddressButton, .object_name = "1052"},
    {.id = kResetButton, .object_name = "1035"},
};

class ControlIdTest : public ::testing::TestWithParam<Named> {};

// The harness is built but not started, so the controls have to exist as soon as the dialog is
// constructed. Each row gets its own dialog, and a failure in one row leaves the others to run.
TEST_P(ControlIdTest, TheNamedControlCarriesTheDialogsNumber) {
  PanelHarness panel;
  QWidget* control = panel.dialog().Control(GetParam().id);
  // Stops the test here on a missing control, because the next line dereferences the pointer.
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->objectName(), QString::fromUtf8(GetParam().object_name));
}

// The suffix becomes part of the test's name, so row 1000 runs as "Id1000". GoogleTest accepts
// only letters, digits and underscores there and wants each name once within the suite.
INSTANTIATE_TEST_SUITE_P(Controls, ControlIdTest, ::testing::ValuesIn(kNamed),
                         [](const ::testing::TestParamInfo<Named>& info) {
                           return std::string("Id") + info.param.object_name;
                         });

TEST(ControlIds, EveryControlOfTheDialogIsNamedOnce) {
  PanelHarness panel;
  std::set<QString> named;
  // insert() reports false in second when the string is already in the set, so two rows with the
  // same number fail here.
  for (const Named& row : kNamed) EXPECT_TRUE(named.insert(row.object_name).second);
  std::set<QString> shown;
  // findChildren() searches the whole tree below the dialog, so controls nested in group frames
  // are found too.
  for (QWidget* widget : panel.dialog().findChildren<QWidget*>()) {
    bool numeric = false;
    // toInt() clears the flag for an empty name or a word. Frames and helper widgets so named drop
    // out, and just the widgets with a number for a name are compared.
    widget->objectName().toInt(&numeric);
    if (numeric) shown.insert(widget->objectName());
  }
  // Sets ignore the order of the rows, so the table may be sorted in any way. A difference on
  // either side fails.
  EXPECT_EQ(named, shown);
}

}  // namespace
}  // namespace brelin::testing
