// The main window on the real dialog: its window, every control of its layout, the keys that must
// not close it, the ways that do, its window menu, the About box and the message boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "brelin_version.h"
#include "link/forwarding_adapter.h"
#include "panel/about_dialog.h"
#include "panel/app_resources.h"
#include "panel/dialog_units.h"
#include "panel/message_box_sink.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

// Drives the real dialog through PanelHarness and compares what it shows and does with tables of
// expected values. The layout table kRows feeds three parameterised suites: Units turns its dialog
// units into pixels, AtRect finds the widgets without a number by their place, and ById finds the
// rest by name. Tests of behaviour start the panel, clear the recorded bus lines, act as a user
// would, and then look at the window, the lines or a Snapshot. Menus and modal boxes block their
// caller, so each such test queues a zero-delay timer first, lets it inspect and close the popup
// from inside the nested event loop, and checks the collected values afterwards.
enum Kind { kGroup, kLabel, kPicture, kCheck, kButton, kEdit, kReadOnly, kCombo, kSlider };

// One expected control. A row with an ID is looked up by its number; a row without one can be
// found only by its rectangle, so its dlu must be exact in all four values, except for the
// picture, where just the corner counts.
struct Row {
  // Serves as the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  int id;  // 0: no ID
  Kind kind;
  // Compared for groups, labels, check boxes and buttons. Fields, lists, sliders and the picture
  // leave it empty, and nothing reads it for them.
  const char* text;
  // Left, top, width and height relative to the client widget, not to the group frame that
  // surrounds the control.
  QRect dlu;
  int buddy;  // labels: the control they name, or 0
};

// The window's layout in dialog units, as the camera's dialog resource has it.
const Row kRows[] = {
    {.name = "GainControlGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Gain control",
     .dlu = {158, 11, 132, 107},
     .buddy = 0},
    {.name = "AgcFixedBox",
     .id = kAgcFixedBox,
     .kind = kCheck,
     .text = "AGC fixed",
     .dlu = {167, 21, 48, 10},
     .buddy = 0},
    {.name = "AgcGainLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Fixed AGC Gain",
     .dlu = {187, 37, 50, 8},
     .buddy = kAgcGainField},
    {.name = "AgcGainSlider",
     .id = kAgcGainSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {161, 47, 100, 15},
     .buddy = 0},
    {.name = "AgcGainField",
     .id = kAgcGainField,
     .kind = kEdit,
     .text = "",
     .dlu = {263, 47, 20, 14},
     .buddy = 0},
    {.name = "AgcLowerLabel",
     .id = 0,
     .kind = kLabel,
     .text = "AGC Lower Limitation",
     .dlu = {183, 64, 68, 8},
     .buddy = kAgcLowerField},
    {.name = "AgcLowerSlider",
     .id = kAgcLowerSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {161, 73, 100, 15},
     .buddy = 0},
    {.name = "AgcLowerField",
     .id = kAgcLowerField,
     .kind = kEdit,
     .text = "",
     .dlu = {263, 73, 20, 14},
     .buddy = 0},
    {.name = "AgcUpperLabel",
     .id = 0,
     .kind = kLabel,
     .text = "AGC Upper Limitation",
     .dlu = {183, 89, 68, 8},
     .buddy = kAgcUpperField},
    {.name = "AgcUpperSlider",
     .id = kAgcUpperSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {161, 98, 100, 15},
     .buddy = 0},
    {.name = "AgcUpperField",
     .id = kAgcUpperField,
     .kind = kEdit,
     .text = "",
     .dlu = {263, 98, 20, 14},
     .buddy = 0},
    {.name = "ShutterControlGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Shutter control",
     .dlu = {15, 11, 137, 68},
     .buddy = 0},
    {.name = "ShutterLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Shutter Selection",
     .dlu = {22, 20, 56, 8},
     .buddy = kShutterCombo},
    {.name = "ShutterCombo",
     .id = kShutterCombo,
     .kind = kCombo,
     .text = "",
     .dlu = {20, 31, 66, 148},
     .buddy = 0},
    {.name = "ShutterMinLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Minimum Shutter",
     .dlu = {95, 20, 54, 8},
     .buddy = kShutterMinCombo},
    {.name = "ShutterMinCombo",
     .id = kShutterMinCombo,
     .kind = kCombo,
     .text = "",
     .dlu = {93, 31, 53, 59},
     .buddy = 0},
    {.name = "ShutterMaxLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Maxium Shutter",
     .dlu = {51, 49, 51, 8},
     .buddy = kShutterMaxField},
    {.name = "ShutterMaxSlider",
     .id = kShutterMaxSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {21, 59, 100, 15},
     .buddy = 0},
    {.name = "ShutterMaxField",
     .id = kShutterMaxField,
     .kind = kEdit,
     .text = "",
     .dlu = {119, 59, 21, 14},
     .buddy = 0},
    {.name = "BacklightCompensationGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Backlight compensation (BLC)",
     .dlu = {14, 81, 140, 37},
     .buddy = 0},
    {.name = "BlcCombo",
     .id = kBlcCombo,
     .kind = kCombo,
     .text = "",
     .dlu = {56, 96, 64, 81},
     .buddy = 0},
    {.name = "AutoExposureTargetPointGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Auto Exposure Target Point (AEX)",
     .dlu = {14, 121, 179, 48},
     .buddy = 0},
    {.name = "AexTargetLabel",
     .id = 0,
     .kind = kLabel,
     .text = "BLC=OFF:",
     .dlu = {20, 135, 34, 8},
     .buddy = kAexTargetField},
    {.name = "AexTargetSlider",
     .id = kAexTargetSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {51, 131, 100, 15},
     .buddy = 0},
    {.name = "AexTargetField",
     .id = kAexTargetField,
     .kind = kEdit,
     .text = "",
     .dlu = {149, 131, 21, 14},
     .buddy = 0},
    {.name = "AexTargetBlcLabel",
     .id = 0,
     .kind = kLabel,
     .text = "BLC=ON:",
     .dlu = {20, 153, 31, 8},
     .buddy = kAexTargetBlcField},
    {.name = "AexTargetBlcSlider",
     .id = kAexTargetBlcSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {51, 149, 100, 15},
     .buddy = 0},
    {.name = "AexTargetBlcField",
     .id = kAexTargetBlcField,
     .kind = kEdit,
     .text = "",
     .dlu = {149, 150, 21, 14},
     .buddy = 0},
    {.name = "SharpnessGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Sharpness",
     .dlu = {14, 170, 210, 32},
     .buddy = 0},
    {.name = "SharpnessLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Level\t",
     .dlu = {20, 183, 19, 8},
     .buddy = kSharpnessField},
    {.name = "SharpnessSlider",
     .id = kSharpnessSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {40, 180, 104, 15},
     .buddy = 0},
    {.name = "SharpnessField",
     .id = kSharpnessField,
     .kind = kEdit,
     .text = "",
     .dlu = {142, 180, 19, 14},
     .buddy = 0},
    {.name = "SharpnessDisableBox",
     .id = kSharpnessDisableBox,
     .kind = kCheck,
     .text = "Disable",
     .dlu = {177, 182, 39, 10},
     .buddy = 0},
    {.name = "DayNightGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Day/night",
     .dlu = {13, 203, 152, 101},
     .buddy = 0},
    {.name = "DayNightLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Mode",
     .dlu = {19, 217, 21, 10},
     .buddy = kDayNightCombo},
    {.name = "DayNightCombo",
     .id = kDayNightCombo,
     .kind = kCombo,
     .text = "",
     .dlu = {41, 215, 97, 81},
     .buddy = 0},
    {.name = "D2nLevelLabel",
     .id = 0,
     .kind = kLabel,
     .text = "D->N",
     .dlu = {17, 234, 22, 10},
     .buddy = kD2nLevelField},
    {.name = "D2nLevelSlider",
     .id = kD2nLevelSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {39, 232, 100, 15},
     .buddy = 0},
    {.name = "D2nLevelField",
     .id = kD2nLevelField,
     .kind = kEdit,
     .text = "",
     .dlu = {141, 232, 20, 14},
     .buddy = 0},
    {.name = "N2dLevelLabel",
     .id = 0,
     .kind = kLabel,
     .text = "N->D",
     .dlu = {17, 253, 24, 10},
     .buddy = kN2dLevelField},
    {.name = "N2dLevelSlider",
     .id = kN2dLevelSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {39, 250, 100, 15},
     .buddy = 0},
    {.name = "N2dLevelField",
     .id = kN2dLevelField,
     .kind = kEdit,
     .text = "",
     .dlu = {141, 250, 20, 14},
     .buddy = 0},
    {.name = "D2nDelayLabel",
     .id = 0,
     .kind = kLabel,
     .text = "D->N delay",
     .dlu = {18, 272, 40, 10},
     .buddy = kD2nDelayField},
    {.name = "D2nDelaySlider",
     .id = kD2nDelaySlider,
     .kind = kSlider,
     .text = "",
     .dlu = {56, 268, 83, 15},
     .buddy = 0},
    {.name = "D2nDelayField",
     .id = kD2nDelayField,
     .kind = kEdit,
     .text = "",
     .dlu = {142, 268, 20, 14},
     .buddy = 0},
    {.name = "N2dDelayLabel",
     .id = 0,
     .kind = kLabel,
     .text = "N->D delay",
     .dlu = {18, 290, 40, 10},
     .buddy = kN2dDelayField},
    {.name = "N2dDelaySlider",
     .id = kN2dDelaySlider,
     .kind = kSlider,
     .text = "",
     .dlu = {56, 286, 83, 15},
     .buddy = 0},
    {.name = "N2dDelayField",
     .id = kN2dDelayField,
     .kind = kEdit,
     .text = "",
     .dlu = {141, 286, 20, 14},
     .buddy = 0},
    {.name = "BlemishCorrectionGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Blemish Correction",
     .dlu = {197, 121, 93, 48},
     .buddy = 0},
    {.name = "BlemishStartButton",
     .id = kBlemishStartButton,
     .kind = kButton,
     .text = "Start",
     .dlu = {206, 131, 32, 14},
     .buddy = 0},
    {.name = "BlemishResultField",
     .id = kBlemishResultField,
     .kind = kReadOnly,
     .text = "",
     .dlu = {243, 132, 40, 14},
     .buddy = 0},
    {.name = "BlemishClearButton",
     .id = kBlemishClearButton,
     .kind = kButton,
     .text = "Clear All",
     .dlu = {234, 149, 50, 14},
     .buddy = 0},
    {.name = "I2cControlGroup",
     .id = 0,
     .kind = kGroup,
     .text = "I2C Control",
     .dlu = {175, 207, 114, 97},
     .buddy = 0},
    {.name = "ConsoleDeviceLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Device addr.",
     .dlu = {180, 222, 42, 8},
     .buddy = kConsoleDeviceField},
    {.name = "ConsoleDeviceField",
     .id = kConsoleDeviceField,
     .kind = kEdit,
     .text = "",
     .dlu = {221, 219, 20, 14},
     .buddy = 0},
    {.name = "ConsoleRegisterLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Register",
     .dlu = {194, 242, 28, 8},
     .buddy = kConsoleRegisterField},
    {.name = "ConsoleRegisterField",
     .id = kConsoleRegisterField,
     .kind = kEdit,
     .text = "",
     .dlu = {221, 239, 20, 14},
     .buddy = 0},
    {.name = "ConsoleRegisterPlusButton",
     .id = kConsoleRegisterPlusButton,
     .kind = kButton,
     .text = "+",
     .dlu = {245, 239, 18, 14},
     .buddy = 0},
    {.name = "ConsoleRegisterMinusButton",
     .id = kConsoleRegisterMinusButton,
     .kind = kButton,
     .text = "-",
     .dlu = {267, 239, 18, 14},
     .buddy = 0},
    {.name = "ConsoleDataLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Data",
     .dlu = {205, 261, 16, 8},
     .buddy = kConsoleDataField},
    {.name = "ConsoleDataField",
     .id = kConsoleDataField,
     .kind = kEdit,
     .text = "",
     .dlu = {221, 259, 20, 14},
     .buddy = 0},
    {.name = "ConsoleDataPlusButton",
     .id = kConsoleDataPlusButton,
     .kind = kButton,
     .text = "+",
     .dlu = {245, 259, 18, 14},
     .buddy = 0},
    {.name = "ConsoleDataMinusButton",
     .id = kConsoleDataMinusButton,
     .kind = kButton,
     .text = "-",
     .dlu = {267, 259, 18, 14},
     .buddy = 0},
    {.name = "ConsoleReadBox",
     .id = kConsoleReadBox,
     .kind = kCheck,
     .text = "Read",
     .dlu = {194, 284, 33, 10},
     .buddy = 0},
    {.name = "ConsoleSendButton",
     .id = kConsoleSendButton,
     .kind = kButton,
     .text = "Send",
     .dlu = {235, 282, 50, 14},
     .buddy = 0},
    {.name = "WhiteBalanceControlGroup",
     .id = 0,
     .kind = kGroup,
     .text = "White Balance control",
     .dlu = {295, 11, 143, 215},
     .buddy = 0},
    {.name = "WbModeLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Mode",
     .dlu = {303, 27, 18, 8},
     .buddy = kWbModeCombo},
    {.name = "WbModeCombo",
     .id = kWbModeCombo,
     .kind = kCombo,
     .text = "",
     .dlu = {326, 26, 83, 90},
     .buddy = 0},
    {.name = "RedGainLabel",
     .id = 0,
     .kind = kLabel,
     .text = "R-gain",
     .dlu = {300, 50, 22, 8},
     .buddy = kRedGainField},
    {.name = "RedGainSlider",
     .id = kRedGainSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {321, 47, 92, 15},
     .buddy = 0},
    {.name = "RedGainField",
     .id = kRedGainField,
     .kind = kEdit,
     .text = "",
     .dlu = {410, 47, 20, 14},
     .buddy = 0},
    {.name = "BlueGainLabel",
     .id = 0,
     .kind = kLabel,
     .text = "B-gain",
     .dlu = {301, 70, 19, 8},
     .buddy = kBlueGainField},
    {.name = "BlueGainSlider",
     .id = kBlueGainSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {321, 67, 92, 15},
     .buddy = 0},
    {.name = "BlueGainField",
     .id = kBlueGainField,
     .kind = kEdit,
     .text = "",
     .dlu = {410, 67, 20, 14},
     .buddy = 0},
    {.name = "PushToWhiteButton",
     .id = kPushToWhiteButton,
     .kind = kButton,
     .text = "PUSH-TO-WHITE",
     .dlu = {300, 89, 64, 14},
     .buddy = 0},
    {.name = "PushToWhiteStatusField",
     .id = kPushToWhiteStatusField,
     .kind = kReadOnly,
     .text = "",
     .dlu = {367, 90, 66, 14},
     .buddy = 0},
    {.name = "AwbWeightLabel",
     .id = 0,
     .kind = kLabel,
     .text = "AWB Window Weight Factor",
     .dlu = {317, 112, 91, 8},
     .buddy = kAwbWeightField},
    {.name = "AwbWeightSlider",
     .id = kAwbWeightSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {313, 120, 100, 15},
     .buddy = 0},
    {.name = "AwbWeightField",
     .id = kAwbWeightField,
     .kind = kEdit,
     .text = "",
     .dlu = {410, 120, 20, 14},
     .buddy = 0},
    {.name = "AwbXLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Window X-Pos.",
     .dlu = {306, 150, 49, 8},
     .buddy = kAwbXField},
    {.name = "AwbXSlider",
     .id = kAwbXSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {354, 146, 58, 15},
     .buddy = 0},
    {.name = "AwbXField",
     .id = kAwbXField,
     .kind = kReadOnly,
     .text = "",
     .dlu = {410, 146, 20, 14},
     .buddy = 0},
    {.name = "AwbYLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Window Y-Pos.",
     .dlu = {306, 170, 49, 8},
     .buddy = kAwbYField},
    {.name = "AwbYSlider",
     .id = kAwbYSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {354, 166, 58, 15},
     .buddy = 0},
    {.name = "AwbYField",
     .id = kAwbYField,
     .kind = kReadOnly,
     .text = "",
     .dlu = {410, 166, 20, 14},
     .buddy = 0},
    {.name = "AwbWidthLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Window X-Size",
     .dlu = {307, 188, 48, 8},
     .buddy = kAwbWidthField},
    {.name = "AwbWidthSlider",
     .id = kAwbWidthSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {354, 185, 58, 15},
     .buddy = 0},
    {.name = "AwbWidthField",
     .id = kAwbWidthField,
     .kind = kReadOnly,
     .text = "",
     .dlu = {410, 185, 20, 14},
     .buddy = 0},
    {.name = "AwbHeightLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Window Y-Size",
     .dlu = {307, 208, 48, 8},
     .buddy = kAwbHeightField},
    {.name = "AwbHeightSlider",
     .id = kAwbHeightSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {354, 205, 58, 15},
     .buddy = 0},
    {.name = "AwbHeightField",
     .id = kAwbHeightField,
     .kind = kReadOnly,
     .text = "",
     .dlu = {410, 204, 20, 14},
     .buddy = 0},
    {.name = "AnalogOutputGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Analog output",
     .dlu = {295, 228, 141, 29},
     .buddy = 0},
    {.name = "BrightnessLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Brightness",
     .dlu = {304, 241, 34, 10},
     .buddy = kBrightnessField},
    {.name = "BrightnessSlider",
     .id = kBrightnessSlider,
     .kind = kSlider,
     .text = "",
     .dlu = {344, 238, 67, 15},
     .buddy = 0},
    {.name = "BrightnessField",
     .id = kBrightnessField,
     .kind = kEdit,
     .text = "",
     .dlu = {410, 238, 20, 14},
     .buddy = 0},
    {.name = "CameraInfoGroup",
     .id = 0,
     .kind = kGroup,
     .text = "Camera info",
     .dlu = {445, 162, 60, 65},
     .buddy = 0},
    {.name = "CameraTypeLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Type",
     .dlu = {449, 172, 17, 8},
     .buddy = kCameraTypeField},
    {.name = "CameraTypeField",
     .id = kCameraTypeField,
     .kind = kEdit,
     .text = "",
     .dlu = {449, 183, 47, 14},
     .buddy = 0},
    {.name = "VersionLabel",
     .id = 0,
     .kind = kLabel,
     .text = "Software Version",
     .dlu = {448, 199, 56, 8},
     .buddy = kVersionField},
    {.name = "VersionField",
     .id = kVersionField,
     .kind = kEdit,
     .text = "",
     .dlu = {449, 210, 40, 14},
     .buddy = 0},
    {.name = "ConnectButton",
     .id = kConnectButton,
     .kind = kButton,
     .text = "Connect",
     .dlu = {451, 16, 50, 14},
     .buddy = 0},
    {.name = "SaveButton",
     .id = kSaveButton,
     .kind = kButton,
     .text = "SAVE",
     .dlu = {451, 46, 50, 14},
     .buddy = 0},
    {.name = "BusAddressLabel",
     .id = 0,
     .kind = kLabel,
     .text = "I2C Camera\rAddress",
     .dlu = {442, 95, 41, 18},
     .buddy = kBusAddressField},
    {.name = "BusAddressField",
     .id = kBusAddressField,
     .kind = kReadOnly,
     .text = "",
     .dlu = {487, 97, 21, 14},
     .buddy = 0},
    {.name = "SearchAddressButton",
     .id = kSearchAddressButton,
     .kind = kButton,
     .text = "Search I2C Address",
     .dlu = {442, 114, 67, 14},
     .buddy = 0},
    {.name = "MirrorBox",
     .id = kMirrorBox,
     .kind = kCheck,
     .text = "Mirror",
     .dlu = {245, 183, 35, 10},
     .buddy = 0},
    {.name = "ResetButton",
     .id = kResetButton,
     .kind = kButton,
     .text = "RESET",
     .dlu = {451, 241, 50, 14},
     .buddy = 0},
    {.name = "Logo", .id = 0, .kind = kPicture, .text = "", .dlu = {313, 261, 111, 30}, .buddy = 0},
    {.name = "ExitButton",
     .id = kExitButton,
     .kind = kButton,
     .text = "Exit",
     .dlu = {451, 270, 50, 14},
     .buddy = 0},
};

// Dialog units in pixels of a font, the way dialog templates convert them.
class Units {
 public:
  // The font must be the one the dialog is laid out with, since every expected pixel value follows
  // from it. The tests pass the application's font.
  explicit Units(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages the width of the 52 letters and rounds to the nearest pixel: dividing by 26 gives
    // twice the average, and adding 1 before halving rounds up at a half. With a measured width of
    // 351, 351 / 26 is 13 and (13 + 1) / 2 is 7, where the exact average is 6.75.
    base_x_ = (width / 26 + 1) / 2;
    base_y_ = metrics.height();
  }
  // Four horizontal units make one average letter width, and the added 2 rounds to the nearest
  // pixel. With a base of 7, 158 units give (1106 + 2) / 4 = 277, the exact value being 276.5.
  int X(int dlu) const { return (dlu * base_x_ + 2) / 4; }
  // Eight vertical units make one font height, and the added 4 rounds to the nearest pixel. With a
  // height of 15, 11 units give (165 + 4) / 8 = 21, the exact value being 20.625.
  int Y(int dlu) const { return (dlu * base_y_ + 4) / 8; }
  // Width and height are converted on their own, not as the difference of converted edges, and the
  // two ways can differ by a pixel. With a base of 7, the button at x 245 and 18 units wide starts
  // at 429 and is 32 wide, so it ends at 461, while converting the edge 263 directly gives 460.
  // Comparisons with the dialog are exact, so this order of rounding matters.
  QRect Px(const QRect& dlu) const {
    return QRect(X(dlu.x()), Y(dlu.y()), X(dlu.width()), Y(dlu.height()));
  }

 private:
  // Pixels in four horizontal dialog units.
  int base_x_ = 0;
  // Pixels in eight vertical dialog units.
  int base_y_ = 0;
};

// The table writes a line break as a carriage return, as in "I2C Camera\rAddress", while the
// widgets hold a line feed. Texts without a carriage return come back unchanged, tabs included.
QString Shown(const char* text) { return QString::fromUtf8(text).replace(u'\r', u'\n'); }

// GoogleTest finds this overload through the namespace of Row and prints the row's name in a
// failure. Without it, the parameter would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

// The rows of the layout that `keep` selects.
std::vector<Row> RowsWhere(bool (*keep)(const Row&)) {
  std::vector<Row> rows;
  // Copies the matching rows and keeps their order. The copies share the name and text pointers,
  // which point at string literals and so stay valid for the whole run. A plain function pointer
  // is enough, as the filters need no state.
  std::copy_if(std::begin(kRows), std::end(kRows), std::back_inserter(rows), keep);
  return rows;
}

// The widget the dialog's controls lie on.
QWidget& Client(QWidget& dialog) {
  auto* client = dialog.findChild<QWidget*>(QStringLiteral("client"));
  // Falls back to the dialog itself when it has no child named "client", so callers get a usable
  // widget in either case and need no null check.
  return client != nullptr ? *client : dialog;
}

// The controls lie on the client, or in a group frame on it.
QWidget* ById(QWidget& dialog, int id) {
  // The name is the ID in decimal, so 1000 looks for "1000". The search goes through nested
  // children as well, and the result is null if no widget has that name, which the callers check
  // before they use it.
  return Client(dialog).findChild<QWidget*>(QString::number(id));
}

// Where a widget lies on the client, the layout's coordinates.
QRect OnClient(QWidget& dialog, const QWidget* widget) {
  // mapTo() adds up the offsets of the parents in between, so a control inside a group frame is
  // still given in the client's coordinates. The widget must be a descendant of the client for
  // this to hold.
  return QRect(widget->mapTo(&Client(dialog), QPoint(0, 0)), widget->size());
}

// Finds a widget by kind and exact rectangle, for rows that have no number to look up. One pixel
// of difference in place or size yields null, so a successful search is itself the check of the
// geometry. If two widgets of the kind shared a rectangle, the first in child order would be
// returned.
template <typename T>
T* AtRect(QWidget& dialog, const QRect& rect) {
  for (T* widget : Client(dialog).findChildren<T*>()) {
    if (OnClient(dialog, widget) == rect) return widget;
  }
  return nullptr;
}

// What the user can see of every control: texts, check states, positions, selections, states.
std::map<QString, QString> Snapshot(QWidget& dialog) {
  // Keyed by the control's number, so two snapshots of the same dialog can be compared whole, and
  // a failure prints both maps.
  std::map<QString, QString> seen;
  for (QWidget* widget : Client(dialog).findChildren<QWidget*>()) {
    bool numeric = false;
    widget->objectName().toInt(&numeric);
    // Frames, labels and other helpers without a numeric name are left out.
    if (!numeric) continue;
    // Begins with the enabled and hidden flags as digits: an enabled field that is not hidden and
    // shows "3c" becomes "10 3c". isHidden() tells whether the control itself was hidden, so the
    // answer does not depend on the window being on screen.
    QString state = QStringLiteral("%1%2 ").arg(widget->isEnabled()).arg(widget->isHidden());
    // The casts are tried one after another and fail with null for other kinds, so a control adds
    // just the part that fits it. A push button matches none of them and is recorded by its two
    // flags alone.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) state += edit->text();
    if (auto* check = qobject_cast<QCheckBox*>(widget))
      state += QString::number(check->isChecked());
    if (auto* slider = qobject_cast<QSlider*>(widget)) {
      // sliderPosition() is where the handle is drawn. It can differ from value() while a slider
      // without tracking is dragged, and the snapshot is about what can be seen.
      state += QString::number(slider->sliderPosition());
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      state += QString::number(combo->currentIndex());
    }
    seen[widget->objectName()] = state;
  }
  return seen;
}

TEST(MainWindow, HasItsCaptionFixedSizeCloseBoxOnlyAndTheIcon) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  const Units units(QApplication::font());

  EXPECT_EQ(dialog.windowTitle(), "Brelin controller R1.4");
  // The client size of the whole window in dialog units. Equal minimum and maximum sizes are what
  // makes the window fixed, so all three are compared with the same value.
  const QSize size(units.X(522), units.Y(317));
  EXPECT_EQ(dialog.size(), size);
  EXPECT_EQ(dialog.minimumSize(), size);
  EXPECT_EQ(dialog.maximumSize(), size);

  const Qt::WindowFlags flags = dialog.windowFlags();
  // The type is compared as a whole and not as a flag, because Qt's window types share bits: a
  // Qt::Dialog also contains the bit of Qt::Window.
  EXPECT_EQ(dialog.windowType(), Qt::Window);
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Its own task-bar entry: a window of its own, owned by no other.
  EXPECT_EQ(dialog.parentWidget(), nullptr);
  // The native window handle exists only once the window has been created, which is why the panel
  // is started first. Without the handle, the next line would dereference null.
  ASSERT_NE(dialog.windowHandle(), nullptr);
  EXPECT_EQ(dialog.windowHandle()->transientParent(), nullptr);

  const QList<QSize> sizes = dialog.windowIcon().availableSizes();
  // Asks for these three sizes to be present; further sizes in the icon are allowed. The side is
  // streamed into the message so that a failure tells which one is absent.
  for (int side : {16, 32, 48}) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

// Where a Qt plugin of the given kind is loaded into this process.
bool PluginLoaded(const std::string& kind) {
  std::ifstream maps("/proc/self/maps");
  const std::string part = "/plugins/" + kind + "/";
  for (std::string line; std::getline(maps, line);) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// The icon and the logo are the program's own PNG pictures: the start loads none of Qt's image
// format plugins (each one a library to load and ask whether it knows the file).
TEST(MainWindow, StartsWithoutLoadingImageFormatPlugins) {
  // A plugin that an earlier test loaded may stay mapped, and it would then say nothing about this
  // start. The test is skipped in that case, so it gives a result only if it runs early enough or
  // in a process of its own.
  if (PluginLoaded("imageformats")) GTEST_SKIP() << "an earlier test of this run loaded one";
  PanelHarness panel;
  // The icon is set before the start, so that decoding it falls within the period that is checked.
  QApplication::setWindowIcon(ApplicationIcon());
  panel.Start();
  // The icon and the logo must really be there. Had either failed to load, the missing plugin at
  // the end would prove nothing.
  ASSERT_FALSE(panel.dialog().windowIcon().isNull());
  const QLabel* logo = panel.dialog().findChild<QLabel*>(QStringLiteral("logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->pixmap().size(), QSize(166, 49));
  EXPECT_FALSE(PluginLoaded("imageformats"));
}

// Each row of the layout, checked on a window of its own.
class Layout : public ::testing::TestWithParam<Row> {};

// Checks one row in one of two ways. Without an ID, the row's rectangle finds the widget and the
// kind chooses what else is compared. With an ID, the number finds the widget and place and width
// are compared here, while the height is left to each kind because a closed list is lower than its
// row says.
TEST_P(Layout, HasItsIdKindTextAndPlace) {
  const Row& row = GetParam();
  PanelHarness panel;
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  const Units units(QApplication::font());

  const QRect px = units.Px(row.dlu);
  if (row.id == 0) {
    switch (row.kind) {
      case kGroup: {
        auto* box = AtRect<QGroupBox>(dialog, px);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), Shown(row.text));
        // A frame that took the focus would be an extra stop for the Tab key.
        EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
        break;
      }
      case kLabel: {
        auto* label = AtRect<QLabel>(dialog, px);
        ASSERT_NE(label, nullptr);
        // A tab in a static text shows as a gap.
        EXPECT_EQ(label->text().trimmed(), Shown(row.text).trimmed());
        // Plain text keeps Qt from guessing at markup in the label's content.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        break;
      }
      // Just the corner comes from the layout. The row's size of 111 x 30 units takes no part in
      // the search, since the label has the size of its pixmap.
      case kPicture: {
        // The logo keeps its own 166 x 49 pixels at the layout's corner.
        auto* picture = AtRect<QLabel>(dialog, QRect(px.topLeft(), QSize(166, 49)));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pixmap().size(), QSize(166, 49));
        break;
      }
      // Groups, labels and the picture are the kinds that may go without an ID. Any other kind
      // with ID 0 is an error in the table and has to fail, or the row would pass unchecked.
      default:
        ADD_FAILURE() << "a control without ID";
    }
    // Ends the test for rows without an ID, as the checks below look the widget up by number.
    return;
  }
  QWidget* widget = ById(dialog, row.id);
  ASSERT_NE(widget, nullptr);
  // Corner and width must be exact for every kind with an ID, so they are compared before the
  // switch.
  EXPECT_EQ(OnClient(dialog, widget).topLeft(), px.topLeft());
  EXPECT_EQ(widget->width(), px.width());
  switch (row.kind) {
    case kCheck:
      ASSERT_NE(qobject_cast<QCheckBox*>(widget), nullptr);
      EXPECT_EQ(qobject_cast<QCheckBox*>(widget)->text(), Shown(row.text));
      EXPECT_EQ(widget->height(), px.height());
      break;
    case kButton:
      ASSERT_NE(qobject_cast<QPushButton*>(widget), nullptr);
      EXPECT_EQ(qobject_cast<QPushButton*>(widget)->text(), Shown(row.text));
      EXPECT_EQ(widget->height(), px.height());
      break;
    case kEdit:
    case kReadOnly:
      ASSERT_NE(qobject_cast<QLineEdit*>(widget), nullptr);
      // Compares in both directions: a field listed as kEdit must accept typing, and one listed as
      // kReadOnly must not.
      EXPECT_EQ(qobject_cast<QLineEdit*>(widget)->isReadOnly(), row.kind == kReadOnly);
      EXPECT_EQ(widget->height(), px.height());
      break;
    case kCombo: {
      auto* combo = qobject_cast<QComboBox*>(widget);
      ASSERT_NE(combo, nullptr);
      EXPECT_FALSE(combo->isEditable());
      // The layout's height includes the opened list; the closed box is one line.
      EXPECT_LT(widget->height(), px.height());
      // Together with the line above it, this bounds the closed box from both sides: at least one
      // line of its font, and less than the row's height. The exact height is left to the style.
      EXPECT_GE(widget->height(), combo->fontMetrics().height());
      break;
    }
    case kSlider: {
      auto* slider = qobject_cast<QSlider*>(widget);
      ASSERT_NE(slider, nullptr);
      EXPECT_EQ(slider->orientation(), Qt::Horizontal);
      EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
      EXPECT_EQ(widget->height(), px.height());
      break;
    }
    // The reverse of the case above: kinds that are not meant to have a number must not appear
    // here with one.
    default:
      ADD_FAILURE() << "a label, group or picture with an ID";
  }
}

// Runs every row of the table. RowName turns a row into a readable suffix, so the AGC check box is
// reported as "AgcFixedBox" and not as an index.
INSTANTIATE_TEST_SUITE_P(MainWindow, Layout, ::testing::ValuesIn(kRows), RowName);

bool IsLabel(const Row& row) { return row.kind == kLabel; }

// The layout's labels.
class LayoutLabel : public ::testing::TestWithParam<Row> {};

// A label's buddy is the widget it describes, and Qt derives the accessible name of a field from
// that link. The label itself has no number and is found by its rectangle.
TEST_P(LayoutLabel, NamesItsControlForScreenReaders) {
  const Row& row = GetParam();
  PanelHarness panel;
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  const Units units(QApplication::font());
  auto* label = AtRect<QLabel>(dialog, units.Px(row.dlu));
  ASSERT_NE(label, nullptr);
  // A row without a buddy must fail before the comparison. ById() would find nothing for 0 and
  // return null, which equals the buddy of a label that has none, and the test would pass without
  // having checked anything.
  ASSERT_NE(row.buddy, 0);
  EXPECT_EQ(label->buddy(), ById(dialog, row.buddy));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, LayoutLabel, ::testing::ValuesIn(RowsWhere(IsLabel)), RowName);

bool HasId(const Row& row) { return row.id != 0; }

// The layout's controls with an ID.
class LayoutControl : public ::testing::TestWithParam<Row> {};

// The panel is not started here, so this is the state right after construction, before any
// start-up step can enable or disable something. isHidden() is used because isVisible() is false
// for every child of a window that has not been shown.
TEST_P(LayoutControl, IsVisibleAndEnabledAtCreation) {
  const Row& row = GetParam();
  PanelHarness panel;
  QWidget* widget = ById(panel.dialog(), row.id);
  ASSERT_NE(widget, nullptr);
  EXPECT_FALSE(widget->isHidden());
  EXPECT_TRUE(widget->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(MainWindow, LayoutControl, ::testing::ValuesIn(RowsWhere(HasId)), RowName);

TEST(MainWindow, EveryTextShowsWhole) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  for (QLabel* label : Client(dialog).findChildren<QLabel*>()) {
    // Skips labels without text, such as one that holds a picture.
    if (label->text().isEmpty()) continue;
    SCOPED_TRACE(label->text().toStdString());
    // The size hint is the room the label needs for its whole text in its present font. A hint
    // larger than the label means that text is cut off.
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_LE(label->sizeHint().height(), label->height());
  }
  for (QCheckBox* box : Client(dialog).findChildren<QCheckBox*>()) {
    SCOPED_TRACE(box->text().toStdString());
    // The hint of a check box includes the box and the gap before the text, not just the text.
    EXPECT_LE(box->sizeHint().width(), box->width());
  }
  for (QPushButton* button : Client(dialog).findChildren<QPushButton*>()) {
    SCOPED_TRACE(button->text().toStdString());
    QStyleOptionButton option;
    option.initFrom(button);
    // A button's size hint includes padding and may have a minimum, so it would say little about
    // clipping. Instead, the style is asked which part of the button it leaves for its contents,
    // and the text is measured against that. The option must first be filled from the button,
    // because the answer depends on its rectangle and state.
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width());
  }
  for (QGroupBox* box : Client(dialog).findChildren<QGroupBox*>()) {
    SCOPED_TRACE(box->title().toStdString());
    // Strictly less, so that at least one pixel of the frame's top edge is left beside the title.
    EXPECT_LT(box->fontMetrics().horizontalAdvance(box->title()), box->width());
  }
}

TEST(MainWindow, CombosHoldTheirItemsInOrder) {
  // The position of an item is its index in the list, so the order matters as much as the wording.
  // The texts are compared exactly as they stand, unusual spellings included.
  const std::map<int, std::vector<QString>> lists = {
      {kWbModeCombo,
       {"AUTO1", "AUTO2", "WB1:Indoor", "WB2:Fluorescentr", "WB3:Outdoor", "Push-to-White"}},
      // Item 7 names shutter code 7, by the project's decision "1/10000" rather than a second
      // "1/1000".
      {kShutterCombo,
       {"1/50(1/60)", "1/120(1/100)FLK", "1/250", "1/500", "1/1000", "1/2000", "1/5000", "1/10000",
        "1/20000", "1/50000", "1/100000", "Auto Limited", "Auto"}},
      {kShutterMinCombo, {"1/50(1/60)", "1/100(1/120)"}},
      {kBlcCombo, {"OFF", "ON: even", "ON: accent center", "ON: only center", "ON: user defined"}},
      {kDayNightCombo, {"B/W without color burst", "B/W with color burst", "Color", "Automatic"}},
  };
  PanelHarness panel;
  for (const auto& [id, items] : lists) {
    SCOPED_TRACE(id);
    auto* combo = qobject_cast<QComboBox*>(ById(panel.dialog(), id));
    ASSERT_NE(combo, nullptr);
    std::vector<QString> shown;
    for (int i = 0; i < combo->count(); ++i) shown.push_back(combo->itemText(i));
    // Compares the complete lists, so an additional, missing or swapped item fails and both lists
    // are printed.
    EXPECT_EQ(shown, items);
  }
}

// Walks Qt's focus chain from the Exit button and collects the numbers of the controls the Tab key
// stops at. The chain is a ring through all widgets of the window, including those that never take
// the focus, so these have to be filtered out. The expected order is that of the layout and not of
// the places on the screen: the weight field, for instance, comes several stops after its slider.
TEST(MainWindow, TabOrderIsTheLayoutsAndFocusStartsOnExit) {
  const std::vector<int> order = {kExitButton,
                                  kAgcFixedBox,
                                  kAgcGainSlider,
                                  kAgcGainField,
                                  kAgcLowerSlider,
                                  kAgcLowerField,
                                  kAgcUpperSlider,
                                  kAgcUpperField,
                                  kWbModeCombo,
                                  kShutterCombo,
                                  kShutterMinCombo,
                                  kShutterMaxSlider,
                                  kShutterMaxField,
                                  kBlcCombo,
                                  kAexTargetSlider,
                                  kAexTargetBlcSlider,
                                  kAexTargetField,
                                  kAexTargetBlcField,
                                  kMirrorBox,
                                  kAwbWeightSlider,
                                  kAwbXSlider,
                                  kAwbYSlider,
                                  kAwbWidthSlider,
                                  kAwbHeightSlider,
                                  kAwbWeightField,
                                  kAwbXField,
                                  kSharpnessDisableBox,
                                  kSharpnessSlider,
                                  kSharpnessField,
                                  kBlemishStartButton,
                                  kAwbYField,
                                  kAwbWidthField,
                                  kAwbHeightField,
                                  kBlemishClearButton,
                                  kConnectButton,
                                  kResetButton,
                                  kVersionField,
                                  kConsoleDeviceField,
                                  kConsoleRegisterField,
                                  kConsoleDataField,
                                  kConsoleRegisterPlusButton,
                                  kConsoleRegisterMinusButton,
                                  kConsoleDataPlusButton,
                                  kConsoleDataMinusButton,
                                  kConsoleReadBox,
                                  kConsoleSendButton,
                                  kSaveButton,
                                  kBlemishResultField,
                                  kCameraTypeField,
                                  kSearchAddressButton,
                                  kBusAddressField,
                                  kRedGainSlider,
                                  kRedGainField,
                                  kBlueGainSlider,
                                  kBlueGainField,
                                  kPushToWhiteButton,
                                  kPushToWhiteStatusField,
                                  kD2nLevelSlider,
                                  kD2nLevelField,
                                  kN2dLevelSlider,
                                  kN2dLevelField,
                                  kN2dDelaySlider,
                                  kN2dDelayField,
                                  kDayNightCombo,
                                  kD2nDelaySlider,
                                  kD2nDelayField,
                                  kBrightnessSlider,
                                  kBrightnessField};
  PanelHarness panel;
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  QWidget* exit = ById(dialog, kExitButton);
  ASSERT_NE(exit, nullptr);

  std::vector<int> chain;
  QWidget* widget = exit;
  do {
    // Keeps widgets that accept the focus from the Tab key and lie below the client. The dialog
    // and the client themselves are in the ring as well but are no stops.
    if ((widget->focusPolicy() & Qt::TabFocus) != 0 && Client(dialog).isAncestorOf(widget)) {
      // A name that is not a number becomes 0, so an unexpected focusable helper shows up as 0 in
      // the list and fails the comparison.
      chain.push_back(widget->objectName().toInt());
    }
    // The loop ends when the ring is back at Exit. The limit on the length ends it as well once
    // the chain holds one more control than expected, which already makes the comparison fail.
    widget = widget->nextInFocusChain();
  } while (widget != exit && chain.size() <= order.size());
  EXPECT_EQ(chain, order);

  panel.Start();
  // The focus is checked only after the start, because showing the window is what settles which
  // widget has it.
  EXPECT_EQ(dialog.focusWidget(), exit);
}

// The controls Enter must leave alone, one of each kind that is no push button.
class EnterKey : public ::testing::TestWithParam<std::tuple<int, Qt::Key>> {};

// Qt dialogs normally press their default button on Enter, which could close the window or start
// an action. The test presses the key on one control and demands that the window, all control
// states and the bus record stay as they were.
TEST_P(EnterKey, ChangesNothingAndLeavesTheWindowOpen) {
  const auto [id, key] = GetParam();
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  QWidget* widget = dialog.Control(id);
  widget->setFocus();
  // Taken after the focus has moved, so that any change the focus itself causes belongs to the
  // starting state. The bus record is emptied for the same reason.
  const std::map<QString, QString> before = Snapshot(dialog);
  panel.Clear();

  QTest::keyClick(widget, key);
  // A combo's close-up would arrive queued.
  QApplication::processEvents();
  // The first pass may itself queue new events, and the second one delivers them before the state
  // is compared.
  QApplication::processEvents();

  EXPECT_TRUE(dialog.isVisible());
  // The result would be 1 after an accepted close. A rejected close also gives 0, so it is the
  // check of visibility above that catches that one.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(Snapshot(dialog), before);
  EXPECT_TRUE(panel.lines().empty());
}

// Combines five controls with two keys, which makes ten cases. Qt::Key_Return is the main key and
// Qt::Key_Enter the one on the keypad, and Qt delivers them as different keys.
INSTANTIATE_TEST_SUITE_P(MainWindow, EnterKey,
                         ::testing::Combine(::testing::Values(kAgcGainField, kAgcFixedBox,
                                                              kAgcGainSlider, kWbModeCombo,
                                                              kBusAddressField),
                                            ::testing::Values(Qt::Key_Return, Qt::Key_Enter)));

// The button must be one whose click produces bus lines, as the test insists on that for its
// reference run.
struct EnterOnButtonCase {
  const char* name;
  int button;
  Qt::Key key;
};

class EnterOnButton : public ::testing::TestWithParam<EnterOnButtonCase> {};

// Enter on a focused push button does on the bus exactly what a click on it does.
TEST_P(EnterOnButton, PressesItAsAClickWould) {
  const EnterOnButtonCase& c = GetParam();
  // Two separate panels go through the same start. The first is clicked and serves as the
  // reference, the second gets the key, so neither run sees state left by the other.
  PanelHarness clicked;
  clicked.Start();
  clicked.Clear();
  clicked.Click(c.button);
  // Without any lines from the click, the comparison below would hold for two empty records and
  // prove nothing.
  ASSERT_FALSE(clicked.lines().empty());

  PanelHarness panel;
  panel.Start();
  panel.Clear();
  QWidget* button = panel.dialog().Control(c.button);
  button->setFocus();
  QTest::keyClick(button, c.key);
  QApplication::processEvents();

  EXPECT_EQ(panel.lines(), clicked.lines());
  // The questions recorded by the sink must agree too, so a button that asks before it acts has to
  // ask in both ways of pressing it.
  EXPECT_EQ(panel.sink().confirmations, clicked.sink().confirmations);
  EXPECT_TRUE(panel.dialog().isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, EnterOnButton,
    ::testing::Values(
        EnterOnButtonCase{.name = "ConnectReturn", .button = kConnectButton, .key = Qt::Key_Return},
        EnterOnButtonCase{.name = "ConnectEnter", .button = kConnectButton, .key = Qt::Key_Enter},
        EnterOnButtonCase{.name = "SaveReturn", .button = kSaveButton, .key = Qt::Key_Return},
        EnterOnButtonCase{.name = "RegisterUpReturn",
                          .button = kConsoleRegisterPlusButton,
                          .key = Qt::Key_Return},
        EnterOnButtonCase{.name = "SendEnter", .button = kConsoleSendButton, .key = Qt::Key_Enter}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnterOnButton, ADisabledButtonStaysUnpressed) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  QWidget* button = panel.dialog().Control(kConnectButton);
  // The focus is given while the button is still enabled, since a disabled widget cannot take it.
  // The key is then sent to the button directly, so the test does not depend on where the focus
  // goes when the button is disabled.
  button->setFocus();
  button->setEnabled(false);
  QTest::keyClick(button, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(panel.lines().empty());
  EXPECT_TRUE(panel.dialog().isVisible());
}

// One way for the user to leave the window. The name becomes the suffix of the test's name.
struct CloseWay {
  const char* name;
  // Called from within the dialog's modal loop, after the start and with an empty bus record. It
  // has to make the dialog close, or exec() in the test does not return.
  std::function<void(PanelHarness&)> act;
};

class Closing : public ::testing::TestWithParam<CloseWay> {};

TEST_P(Closing, EndsTheModalRunWithoutBusTraffic) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  // exec() blocks until the dialog closes, so the action has to be queued beforehand. A timer with
  // zero delay fires as soon as the modal loop handles events.
  QTimer::singleShot(0, [&] { GetParam().act(panel); });
  const int result = panel.dialog().exec();
  // Every way out ends in Rejected, the Exit button included, so a caller of exec() cannot tell
  // them apart.
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(panel.dialog().isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, Closing,
    ::testing::Values(
        CloseWay{.name = "Exit", .act = [](PanelHarness& panel) { panel.Click(kExitButton); }},
        CloseWay{.name = "EnterOnExit",
                 .act =
                     [](PanelHarness& panel) {
                       QWidget* exit = panel.dialog().Control(kExitButton);
                       // Exit needs the focus here, because this case is about Enter pressed on
                       // that button and not on some other control.
                       exit->setFocus();
                       QTest::keyClick(exit, Qt::Key_Return);
                     }},
        CloseWay{.name = "Escape",
                 .act =
                     [](PanelHarness& panel) {
                       QWidget* focus = panel.dialog().focusWidget();
                       // The key goes to the control with the focus, as it would from a keyboard,
                       // so it has to get from there up to the dialog. The dialog itself is the
                       // target just when nothing has the focus.
                       QTest::keyClick(focus != nullptr ? focus : &panel.dialog(), Qt::Key_Escape);
                     }},
        // What the window manager's close box asks of the window.
        CloseWay{.name = "CloseBox",
                 .act = [](PanelHarness& panel) { panel.dialog().windowHandle()->close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The window menu's entries as shown (hidden ones left out), "" for a separator.
std::vector<QString> Entries(QMenu* menu) {
  std::vector<QString> entries;
  for (QAction* action : menu->actions()) {
    if (!action->isVisible()) continue;
    // The text is taken with its ampersand, which marks the mnemonic letter, so the expected lists
    // contain it too.
    entries.push_back(action->isSeparator() ? QString() : action->text());
  }
  return entries;
}

// Runs `open`, and reports the window menu that it opened (then closed), if any.
std::vector<QString> OpenedMenu(const std::function<void()>& open, QPoint* at = nullptr) {
  // Stays empty if no menu opens, or if the popup is something other than a QMenu. Callers rely on
  // this to check that a click opens nothing.
  std::vector<QString> entries;
  // Queued before `open` runs, because a menu may keep its caller waiting in a nested event loop
  // until it is closed. The timer then fires inside that loop, reads the menu and hides it, which
  // lets `open` return.
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      entries = Entries(menu);
      // The position is stored while the menu is still shown. If no menu opened, the caller's
      // point is left as it was.
      if (at != nullptr) *at = menu->pos();
      menu->hide();
    }
  });
  open();
  // Fires the timer if `open` opened no menu and thus handled no events. The callback refers to
  // local variables of this function, so it has to run before the function returns.
  QApplication::processEvents();
  return entries;
}

// The complete menu in order, with the empty string for the separator. The tests compare whole
// lists, so a new entry has to be added here at its place.
const std::vector<QString> kWindowMenu = {"&Close", "&Save Settings to File...",
                                          "&Load Settings from File...", "",
                                          "&About Brelin_Controller..."};

TEST(WindowMenu, AltSpaceOpensItWithAboutLastAfterASeparator) {
  PanelHarness panel;
  panel.Start();
  panel.dialog().activateWindow();
  // Waits until the window system has made the window active, since focus and key handling depend
  // on it. If that does not happen in time, the test stops here and does not report a misleading
  // empty menu.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel.dialog()));
  panel.Clear();
  const std::vector<QString> entries = OpenedMenu(
      [&] { QTest::keyClick(panel.dialog().focusWidget(), Qt::Key_Space, Qt::AltModifier); });
  EXPECT_EQ(entries, kWindowMenu);
  EXPECT_TRUE(panel.dialog().isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

// A right-click somewhere in the window: on its background, or on a control.
struct RightClick {
  const char* name;
  // A function and not a fixed point, because the place follows from the dialog's layout and
  // fonts. It returns a point in the dialog's coordinates.
  std::function<QPoint(CMyBrelin_ControllerDlg&)> at;
  // True where the window menu is expected, false where no menu at all may appear.
  bool opens;
};

class RightClickMenu : public ::testing::TestWithParam<RightClick> {};

TEST_P(RightClickMenu, OpensTheWindowMenuOnlyOnTheBackground) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  const QPoint at = GetParam().at(dialog);
  // childAt() gives the innermost child at the point, or null if the point lies on the bare
  // dialog, in which case the dialog itself is the target.
  QWidget* target = dialog.childAt(at);
  if (target == nullptr) target = &dialog;
  const std::vector<QString> entries = OpenedMenu([&] {
    // The event carries the place twice, in the coordinates of the receiving widget and in those
    // of the screen. Sent through the application, an event that the target ignores moves on to
    // its parents, which is how a click on a label can reach the window.
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(&dialog, at),
                            dialog.mapToGlobal(at));
    QApplication::sendEvent(target, &event);
  });
  // For a control, the expected list is empty, so a menu of the control's own would fail as well.
  EXPECT_EQ(entries, GetParam().opens ? kWindowMenu : std::vector<QString>{});
  EXPECT_TRUE(panel.lines().empty());
}

QPoint CenterOf(CMyBrelin_ControllerDlg& dialog, int id) {
  const QWidget* control = dialog.Control(id);
  return control->mapTo(&dialog, control->rect().center());
}

// Labels have no number, so this one is found by its exact text. If no label matches, the result
// is the point (0, 0).
QPoint LabelCenter(CMyBrelin_ControllerDlg& dialog, const QString& text) {
  for (QLabel* label : Client(dialog).findChildren<QLabel*>()) {
    if (label->text() == text) return label->mapTo(&dialog, label->rect().center());
  }
  return {};
}

// The background point lies 4 pixels from the right edge at half the height. In the layout, the
// controls reach at most 509 of the window's 522 units, so that strip is free. The label stands
// for things that lie on the background without reacting to clicks; the other three cases are
// controls that do.
INSTANTIATE_TEST_SUITE_P(
    WindowMenu, RightClickMenu,
    ::testing::Values(
        RightClick{
            .name = "Background",
            .at = [](CMyBrelin_ControllerDlg& d) { return QPoint(d.width() - 4, d.height() / 2); },
            .opens = true},
        RightClick{.name = "Label",
                   .at =
                       [](CMyBrelin_ControllerDlg& d) {
                         return LabelCenter(d, QStringLiteral("AGC Lower Limitation"));
                       },
                   .opens = true},
        RightClick{.name = "Slider",
                   .at = [](CMyBrelin_ControllerDlg& d) { return CenterOf(d, kAgcLowerSlider); },
                   .opens = false},
        RightClick{.name = "CheckBox",
                   .at = [](CMyBrelin_ControllerDlg& d) { return CenterOf(d, kMirrorBox); },
                   .opens = false},
        RightClick{.name = "Button",
                   .at = [](CMyBrelin_ControllerDlg& d) { return CenterOf(d, kConnectButton); },
                   .opens = false}),
    [](const auto& info) { return std::string(info.param.name); });

// A key that opens the window menu, with the focus on one control of each kind.
struct MenuKey {
  const char* name;
  // Number of the control that gets the focus before the key is pressed.
  int focus;
  // Receives the focused control and sends it a key press or a context menu event.
  std::function<void(QWidget* focused)> press;
};

class MenuKeys : public ::testing::TestWithParam<MenuKey> {};

TEST_P(MenuKeys, OpenTheWindowMenuAtTheFocusedControl) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QWidget* control = dialog.Control(GetParam().focus);
  control->setFocus();
  QApplication::processEvents();
  // Makes sure the focus really moved. Otherwise the position check below could fail for a reason
  // that has nothing to do with the menu.
  ASSERT_EQ(dialog.focusWidget(), control);
  panel.Clear();

  QPoint at;
  const std::vector<QString> entries = OpenedMenu([&] { GetParam().press(control); }, &at);

  EXPECT_EQ(entries, kWindowMenu);
  // The menu opens with its corner at the middle of the focused control, wherever the mouse
  // pointer is. Qt moves a popup that would leave the screen, so this equality also needs room for
  // the menu there.
  EXPECT_EQ(at, control->mapToGlobal(control->rect().center()));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

void ShiftF10(QWidget* focused) { QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier); }
void MenuKeyPress(QWidget* focused) { QTest::keyClick(focused, Qt::Key_Menu); }
// What X11 makes of the Menu key besides the key press.
void KeyboardContextMenu(QWidget* focused) {
  // The position is the widget's centre, given in local and in global coordinates. The reason
  // Keyboard is what sets this event apart from a right-click, which carries Mouse.
  const QPoint center = focused->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, center, focused->mapToGlobal(center));
  QApplication::sendEvent(focused, &event);
}

// Covers a button, a field, a slider, a list and a check box with Shift+F10, and a selection of
// them with the other two ways. The focus number 2 is the Exit button.
INSTANTIATE_TEST_SUITE_P(
    WindowMenu, MenuKeys,
    ::testing::Values(
        MenuKey{.name = "ShiftF10OnExit", .focus = 2, .press = ShiftF10},
        MenuKey{.name = "ShiftF10OnField", .focus = kAgcLowerField, .press = ShiftF10},
        MenuKey{.name = "ShiftF10OnSlider", .focus = kAgcLowerSlider, .press = ShiftF10},
        MenuKey{.name = "ShiftF10OnList", .focus = kWbModeCombo, .press = ShiftF10},
        MenuKey{.name = "ShiftF10OnCheckBox", .focus = kMirrorBox, .press = ShiftF10},
        MenuKey{.name = "MenuKeyOnExit", .focus = 2, .press = MenuKeyPress},
        MenuKey{.name = "MenuKeyOnField", .focus = kConsoleRegisterField, .press = MenuKeyPress},
        MenuKey{.name = "MenuKeyOnList", .focus = kDayNightCombo, .press = MenuKeyPress},
        MenuKey{
            .name = "ContextEventOnField", .focus = kAgcLowerField, .press = KeyboardContextMenu},
        MenuKey{.name = "ContextEventOnSlider",
                .focus = kBrightnessSlider,
                .press = KeyboardContextMenu},
        MenuKey{
            .name = "ContextEventOnButton", .focus = kConnectButton, .press = KeyboardContextMenu}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart to the keyboard cases: a context menu event with the reason Mouse on a text
// field must bring up the field's editing menu and not the window's.
TEST(WindowMenu, TheMouseStillGetsAFieldsOwnMenu) {
  PanelHarness panel;
  panel.Start();
  QLineEdit* field = panel.dialog().Edit(kAgcLowerField);
  std::vector<QString> entries = OpenedMenu([&] {
    const QPoint center = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, center, field->mapToGlobal(center));
    QApplication::sendEvent(field, &event);
  });
  // Needed besides the next check, because an empty list also differs from the window menu and
  // would pass if no menu had opened.
  EXPECT_FALSE(entries.empty());
  EXPECT_NE(entries, kWindowMenu);
}

TEST(AboutBox, OpensWithF1) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  panel.Clear();
  // Stays empty unless the callback meets an About box, so the comparison below also proves that
  // one opened.
  QString caption;
  QTimer::singleShot(0, [&] {
    if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
      caption = about->windowTitle();
      about->accept();
    }
  });
  // The key is sent to a text field and not to the dialog, so it has to work while a control has
  // the focus. The call returns only after the callback has closed the modal box.
  QTest::keyClick(dialog.Control(kAgcLowerField), Qt::Key_F1);
  EXPECT_EQ(caption, "About Brelin_Controller");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

// Follows the user's path: Alt+Space opens the window menu, the letter A chooses About, and a
// click on OK closes the box. Each step blocks the previous one, so the callbacks are nested and
// queued in advance. What they find is stored and compared once everything is closed.
TEST(AboutBox, RunsModallyFromTheWindowMenuWithItsTexts) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();

  // The defaults describe a box that was not seen, so a callback that stops early makes the checks
  // at the end fail.
  struct Seen {
    bool shown = false;
    QString caption, name, adapter;
    bool icon = false, modal = false, blocks_main = false, ok_default = false;
    QSize size;
  } seen;
  QSize expected_size;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // An ASSERT inside a callback leaves just the callback, not the test. The test itself goes on
    // and fails on the values that were not filled in.
    ASSERT_NE(menu, nullptr);
    // Queued before the key press below, as that key opens the modal box and may not return until
    // it is closed. The timer fires in the loop of the box.
    QTimer::singleShot(0, [&] {
      auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(about, nullptr);
      seen.shown = about->isVisible();
      seen.caption = about->windowTitle();
      auto* name = about->findChild<QLabel*>(QStringLiteral("name"));
      auto* adapter = about->findChild<QLabel*>(QStringLiteral("adapter"));
      auto* icon = about->findChild<QLabel*>(QStringLiteral("icon"));
      // The OK button goes by the object name "1".
      auto* ok = about->findChild<QPushButton*>(QStringLiteral("1"));
      ASSERT_TRUE(name != nullptr && adapter != nullptr && icon != nullptr && ok != nullptr);
      seen.name = name->text();
      seen.adapter = adapter->text();
      seen.icon = !icon->pixmap().isNull();
      seen.modal = about->isModal();
      // Being modal is not enough: the box must also be the window that Qt currently treats as the
      // modal one, since that is what keeps input away from the main window.
      seen.blocks_main = about->windowModality() != Qt::NonModal &&
                         QGuiApplication::modalWindow() == about->windowHandle();
      seen.ok_default = ok->isDefault() && ok->text() == "OK";
      seen.size = about->size();
      const Units units(QApplication::font());
      // The size of the box is 170 x 62 dialog units, converted with the same font as the main
      // window.
      expected_size = QSize(units.X(170), units.Y(62));
      // Comes last, because the click ends the loop of the box and its widgets should not be read
      // after that.
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    // The About item's mnemonic.
    QTest::keyClick(menu, Qt::Key_A);
  });
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Space, Qt::AltModifier);
  QApplication::processEvents();

  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.caption, "About Brelin_Controller");
  EXPECT_EQ(seen.name, "Brelin_Controller, Version 1.0");
  // The release the program is, with the bus it talks to.
  EXPECT_EQ(seen.adapter.toStdString(),
            std::string("Release ") + brelin::kVersion + ", simulated camera");
  EXPECT_TRUE(seen.icon);
  EXPECT_TRUE(seen.modal);
  EXPECT_TRUE(seen.blocks_main);
  EXPECT_TRUE(seen.ok_default);
  EXPECT_FALSE(seen.size.isEmpty());
  EXPECT_EQ(seen.size, expected_size);
  // Closed with OK and gone; the main window goes on.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The box must have been destroyed and not just hidden, or each opening would leave another
  // child in the main window.
  EXPECT_TRUE(dialog.findChildren<CAboutDlg*>().isEmpty());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

// The camera behind an adapter that has advice, as a bus that could not be found or opened has.
class AdvisingAdapter : public ForwardingAdapter {
 public:
  // Takes over the camera and hands it to the base class, so this class adds nothing but the
  // advice text.
  AdvisingAdapter(std::unique_ptr<Adapter> camera, std::string advice)
      : ForwardingAdapter(std::move(camera)), advice_(std::move(advice)) {}
  std::string Advice() const override { return advice_; }

 private:
  std::string advice_;
};

// Long enough not to fit into the line's 114 dialog units. The cases that use it depend on the
// line being cut short, and the test checks that it is.
constexpr char kLongAdvice[] =
    "no USB-I2C board found under /sys/class/i2c-dev: plug the board in and load i2c-dev "
    "(sudo modprobe i2c-dev), or name the bus with --device /dev/i2c-N";

// The About box's second line read and copied from the keyboard: Tab from OK to the line, keys
// that select, Ctrl+C; the clipboard then holds the part of the whole line the selection means.
struct AboutCopyCase {
  const char* name;
  const char* advice;  // empty: the bus's name, which fits
  // Pressed one after another on the line after Tab has reached it, and followed by Ctrl+C from
  // the test. An empty list copies without a selection.
  std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
  // What the clipboard holds, given the whole line.
  std::function<QString(const QString& line)> copied;
};

// Prints the case's name in failures, where the default would be the raw bytes of the strings and
// functions.
void PrintTo(const AboutCopyCase& c, std::ostream* out) { *out << c.name; }

class AboutLineTest : public ::testing::TestWithParam<AboutCopyCase> {};

TEST_P(AboutLineTest, TabReachesItAndACopyHoldsTheWholeLine) {
  const AboutCopyCase& c = GetParam();
  const std::string advice = c.advice;
  // The last argument wraps the camera in the adapter with the advice before the panel uses it. An
  // empty advice goes through the same wrapper, so all cases differ in the text alone.
  PanelHarness panel("", "", {0x70}, std::nullopt, [&](std::unique_ptr<Adapter> camera) {
    return std::make_unique<AdvisingAdapter>(std::move(camera), advice);
  });
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  panel.Clear();
  // The full line as it should be known to the box, whether or not it fits. With an empty advice,
  // the name of the bus takes the second place.
  const QString line =
      QStringLiteral("Release %1, %2")
          .arg(QString::fromLatin1(brelin::kVersion),
               advice.empty() ? QStringLiteral("simulated camera") : QString::fromUtf8(c.advice));
  // The clipboard outlives a single case, so it is filled with a known text. A copy that does
  // nothing then leaves "before", and a result of the previous case cannot pass for a new one.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  struct Seen {
    bool opened = false;
    QString shown, tip, description, copied;
    QRect geometry;
    bool ok_first = false, line_by_tab = false, ok_after_line = false, closed_by_enter = false;
  } seen;
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
    auto* label = about == nullptr ? nullptr : about->findChild<QLabel*>(QStringLiteral("adapter"));
    auto* ok = about == nullptr ? nullptr : about->findChild<QPushButton*>(QStringLiteral("1"));
    if (label == nullptr || ok == nullptr) {
      // Closes a box that lacks the expected widgets. Without this, its modal loop would go on and
      // the key press that opened it would not return.
      if (about != nullptr) about->reject();
      return;
    }
    seen.opened = true;
    seen.shown = label->text();
    seen.tip = label->toolTip();
    seen.description = label->accessibleDescription();
    seen.geometry = label->geometry();
    // Recorded before Tab is pressed, because the next check means something only if the focus
    // starts on OK.
    seen.ok_first = about->focusWidget() == ok;
    QTest::keyClick(about->focusWidget(), Qt::Key_Tab);
    seen.line_by_tab = about->focusWidget() == label;
    for (const auto& [key, modifiers] : c.keys) QTest::keyClick(label, key, modifiers);
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    // Read while the box is still open, before Enter closes it.
    seen.copied = QGuiApplication::clipboard()->text();
    // Enter on the line is OK's, as anywhere in the box but on a button.
    QTest::keyClick(label, Qt::Key_Return);
    seen.closed_by_enter = !about->isVisible() && about->result() == QDialog::Accepted;
    // A way out if Enter did not close the box, so that the test fails on its checks and does not
    // hang.
    if (about->isVisible()) about->reject();
  });
  QTest::keyClick(dialog.Control(kAgcLowerField), Qt::Key_F1);

  ASSERT_TRUE(seen.opened);
  // The box looks as before: the line in its place, cut short where it is too long, the whole
  // line in the tip.
  const Units units(QApplication::font());
  // The line's rectangle in the box, in dialog units like the main layout. It is the same for a
  // short and a long text.
  EXPECT_EQ(seen.geometry, units.Px(QRect(42, 26, 114, 8)));
  // The expected shortening has to be computed with the font the line is drawn in, since another
  // font would put the ellipsis at another letter.
  const QFontMetrics metrics(brelin::DialogUnits::TextFont(QApplication::font()));
  EXPECT_EQ(seen.shown.toStdString(),
            metrics.elidedText(line, Qt::ElideRight, seen.geometry.width()).toStdString());
  // Holds in both directions: without advice the line must be shown whole, and with advice it must
  // be cut, or the copy cases would not test anything beyond the visible text.
  EXPECT_EQ(seen.shown == line, advice.empty()) << seen.shown.toStdString();
  EXPECT_EQ(seen.tip.toStdString(), line.toStdString());
  // A screen reader has the whole line as the label's description.
  EXPECT_EQ(seen.description.toStdString(), line.toStdString());
  EXPECT_TRUE(seen.ok_first);
  EXPECT_TRUE(seen.line_by_tab);
  // Each case derives its expected text from the full line, so a copy that held just the visible
  // part with its ellipsis would fail.
  EXPECT_EQ(seen.copied.toStdString(), c.copied(line).toStdString());
  EXPECT_TRUE(seen.closed_by_enter);
  EXPECT_TRUE(dialog.isVisible());
  // Nothing went to the camera.
  EXPECT_TRUE(panel.lines().empty());
}

// The part of the line before the advice. Its length tells how often the cursor has to move right:
// for a version of five characters, 8 + 5 + 2 makes 15 steps.
const QString kReleaseHead = QStringLiteral("Release %1, ").arg(brelin::kVersion);

// The cases differ in where the selection ends. One that includes the ellipsis must bring the
// hidden rest of the line with it, while one that ends earlier must bring exactly the visible
// letters. Seven presses of Shift+Right select the seven letters of "Release".
INSTANTIATE_TEST_SUITE_P(
    AboutBox, AboutLineTest,
    ::testing::Values(
        AboutCopyCase{.name = "AllOfALineThatFits",
                      .advice = "",
                      .keys = {{Qt::Key_A, Qt::ControlModifier}},
                      .copied = [](const QString& line) { return line; }},
        AboutCopyCase{.name = "AllOfTheAdviceBehindTheEllipsis",
                      .advice = kLongAdvice,
                      .keys = {{Qt::Key_A, Qt::ControlModifier}},
                      .copied = [](const QString& line) { return line; }},
        // From after "Release X, " to the end: the advice alone, all of it.
        AboutCopyCase{.name = "TheAdviceFromTheCursorToTheEnd",
                      .advice = kLongAdvice,
                      .keys =
                          [] {
                            // Home puts the cursor at the start without a selection, so the steps
                            // to the right count from a known place.
                            std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
                                {Qt::Key_Home, Qt::NoModifier}};
                            for (qsizetype i = 0; i < kReleaseHead.size(); ++i)
                              keys.push_back({Qt::Key_Right, Qt::NoModifier});
                            // Extends the selection from the start of the advice to the end of the
                            // visible line, ellipsis included. The copy must then hold the full
                            // advice, although most of it is not shown.
                            keys.push_back({Qt::Key_End, Qt::ShiftModifier});
                            return keys;
                          }(),
                      .copied = [](const QString&) { return QString::fromUtf8(kLongAdvice); }},
        // A selection short of the ellipsis is what it shows.
        AboutCopyCase{.name = "AWordBeforeTheEllipsis",
                      .advice = kLongAdvice,
                      .keys = {{Qt::Key_Home, Qt::NoModifier},
                               {Qt::Key_Right, Qt::ShiftModifier},
                               {Qt::Key_Right, Qt::ShiftModifier},
                               {Qt::Key_Right, Qt::ShiftModifier},
                               {Qt::Key_Right, Qt::ShiftModifier},
                               {Qt::Key_Right, Qt::ShiftModifier},
                               {Qt::Key_Right, Qt::ShiftModifier},
                               {Qt::Key_Right, Qt::ShiftModifier}},
                      .copied = [](const QString&) { return QStringLiteral("Release"); }},
        // Nothing selected, nothing copied: the clipboard keeps what it had.
        AboutCopyCase{.name = "NothingWithoutASelection",
                      .advice = kLongAdvice,
                      .keys = {},
                      .copied = [](const QString&) { return QStringLiteral("before"); }}),
    [](const ::testing::TestParamInfo<AboutCopyCase>& info) { return info.param.name; });

// The line's own menu (the menu key, or a right click) selects it all and copies the whole line,
// not the one cut short.
TEST(AboutBox, TheLinesMenuSelectsAllAndCopiesTheWholeLine) {
  PanelHarness panel("", "", {0x70}, std::nullopt, [](std::unique_ptr<Adapter> camera) {
    return std::make_unique<AdvisingAdapter>(std::move(camera), kLongAdvice);
  });
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  // Each opening of the menu: its items as "text enabled", then the item chosen.
  std::vector<std::vector<std::string>> menus;
  // Arms a timer for the next menu that opens, so it must be called before the event that opens
  // it. The callback records all items and then triggers the one with the given text.
  const auto choose = [&](const QString& item) {
    // The item's text is captured by value because the callback runs after choose() has returned,
    // while the list of menus lives in the test and is captured by reference.
    QTimer::singleShot(0, [&menus, item] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      std::vector<std::string> entries;
      QAction* chosen = nullptr;
      for (QAction* action : menu->actions()) {
        // Adds the enabled state to the text, as in "&Copy off", so one comparison covers the
        // wording, the order and the state of the items.
        entries.push_back(action->text().toStdString() + (action->isEnabled() ? " on" : " off"));
        if (action->text() == item) chosen = action;
      }
      menus.push_back(entries);
      // The menu is closed before the action is triggered, which frees the caller that opened it.
      // The entries have been read by then.
      menu->close();
      if (chosen != nullptr) chosen->trigger();
    });
  };
  bool opened = false;
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
    auto* label = about == nullptr ? nullptr : about->findChild<QLabel*>(QStringLiteral("adapter"));
    if (label == nullptr) return;
    opened = true;
    QTest::keyClick(about->focusWidget(), Qt::Key_Tab);
    // The order matters: nothing is selected at first, so Copy becomes available only through
    // Select All. The second opening shows this by listing Copy as enabled.
    for (const QString& item : {QStringLiteral("Select All"), QStringLiteral("&Copy")}) {
      choose(item);
      const QPoint center = label->rect().center();
      QContextMenuEvent event(QContextMenuEvent::Keyboard, center, label->mapToGlobal(center));
      QApplication::sendEvent(label, &event);
    }
    // Ends the modal loop, and with it the key press that opened the box.
    about->accept();
  });
  QTest::keyClick(dialog.Control(kAgcLowerField), Qt::Key_F1);

  ASSERT_TRUE(opened);
  const std::vector<std::vector<std::string>> expected = {{"&Copy off", "Select All on"},
                                                          {"&Copy on", "Select All on"}};
  EXPECT_EQ(menus, expected);
  // The clipboard must hold the whole line with the full advice, though the label shows a
  // shortened one.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "Release " + std::string(brelin::kVersion) + ", " + kLongAdvice);
}

// One message box of the message sink, and how the user closes it.
struct BoxCase {
  const char* name;
  // Chooses the call: true asks a question with OK and Cancel, false shows a warning with OK
  // alone.
  bool confirm;
  // Closes the box from within its modal loop, by a click or a key.
  std::function<void(QMessageBox*)> answer;
  // Read just for questions. ShowWarning's result is not looked at, so the warning cases carry a
  // value that has no effect.
  bool expected_answer;
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxes, AreModalWarningsCaptionedWithTheProgramsName) {
  const BoxCase& c = GetParam();
  MessageBoxSink sink;
  struct Seen {
    bool found = false, modal = false;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  } seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Leaves `found` false if the active modal widget is no message box, and the test then stops
    // at its first assertion.
    if (box == nullptr) return;
    seen.found = true;
    seen.modal = box->isModal();
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    // defaultButton() gives a pointer, and standardButton() turns it into the enum value, which
    // can still be compared after the box is gone.
    seen.default_button = box->standardButton(box->defaultButton());
    // Must come last in the callback, since it closes the box whose properties are read above.
    c.answer(box);
  });
  bool answer = true;
  if (c.confirm) {
    answer = sink.Confirm("Store the settings?");
  } else {
    sink.ShowWarning("error: USB_I2C_NACK");
  }

  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.modal);
  // The test program's file is dialog_test.
  EXPECT_EQ(seen.caption, "dialog_test");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  if (c.confirm) {
    EXPECT_EQ(seen.text, "Store the settings?");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(seen.default_button, QMessageBox::Ok);
    EXPECT_EQ(answer, c.expected_answer);
  } else {
    EXPECT_EQ(seen.text, "error: USB_I2C_NACK");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  }
  // No box may remain open, or it would be in the way of the next case.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Uses a real mouse click and not accept() or reject(), so the wiring of the button is tested as
// well. The button must be one that the box offers.
void Press(QMessageBox* box, QMessageBox::StandardButton which) {
  QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// Enter goes to the box itself and not to a button, so it works through the default button, which
// is OK. Escape must count as Cancel and therefore answer false.
INSTANTIATE_TEST_SUITE_P(
    MessageBoxSink, MessageBoxes,
    ::testing::Values(BoxCase{.name = "WarningOk",
                              .confirm = false,
                              .answer = [](QMessageBox* b) { Press(b, QMessageBox::Ok); },
                              .expected_answer = true},
                      BoxCase{.name = "WarningEnter",
                              .confirm = false,
                              .answer = [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); },
                              .expected_answer = true},
                      BoxCase{.name = "ConfirmOk",
                              .confirm = true,
                              .answer = [](QMessageBox* b) { Press(b, QMessageBox::Ok); },
                              .expected_answer = true},
                      BoxCase{.name = "ConfirmCancel",
                              .confirm = true,
                              .answer = [](QMessageBox* b) { Press(b, QMessageBox::Cancel); },
                              .expected_answer = false},
                      BoxCase{.name = "ConfirmEnterTakesTheDefault",
                              .confirm = true,
                              .answer = [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); },
                              .expected_answer = true},
                      BoxCase{.name = "ConfirmEscapeCancels",
                              .confirm = true,
                              .answer = [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
                              .expected_answer = false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxSink, AdviceShowsBehindTheDetailsButton) {
  MessageBoxSink sink;
  struct Seen {
    bool found = false;
    QString caption, text, details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
  } seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // The values are assigned in the order in which Seen declares its members, so a new or moved
    // member has to be matched here.
    seen = {true,        box->windowTitle(),    box->text(), box->detailedText(),
            box->icon(), box->standardButtons()};
    box->accept();
  });
  sink.ShowWarningWithDetails("error USB_DEVICE_NOT_FOUND", "sudo modprobe i2c-dev");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, "dialog_test");
  EXPECT_EQ(seen.text, "error USB_DEVICE_NOT_FOUND");
  EXPECT_EQ(seen.details, "sudo modprobe i2c-dev");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  // The button that unfolds the details is not one of the standard buttons, so OK is the only one
  // reported.
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(MessageBoxSink, BoxesOfAShownWindowBelongToIt) {
  PanelHarness panel;
  panel.Start();
  MessageBoxSink sink;
  // The sink is given the window before the box opens, as the box takes its parent when it is
  // made.
  sink.set_parent(&panel.dialog());
  QWidget* parent = nullptr;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    parent = box->parentWidget();
    box->accept();
  });
  sink.ShowWarning("init error");
  // The pointer is null until the callback has seen a box, so a box without a parent and a box
  // that did not open both fail here.
  EXPECT_EQ(parent, &panel.dialog());
}

// Values move between the bound variables and the controls in bulk. Setting a control normally
// resembles user input and could start the rule attached to it, so the test replaces those rules
// with recorders and demands that a push leaves the record empty.
TEST(DataExchange, PushDeliversBoundValuesAndRunsNoRule) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  std::vector<std::string> ran;
  // Every write of a field that a change would trigger now adds an entry here in place of its
  // normal effect. The value is ignored, as any entry is already a failure.
  dialog.ReplaceFieldWrites(
      [&](int field, unsigned) { ran.push_back("write " + std::to_string(field)); });
  dialog.SetClickRule(kMirrorBox, [&] { ran.push_back("click 1018"); });
  const bool mirror = panel.Checked(kMirrorBox);
  panel.Clear();

  dialog.SetBoundText(kAgcLowerField, QStringLiteral("3c"));
  dialog.SetBoundText(kCameraTypeField, QStringLiteral("typed"));
  // The opposite of the present state, so that the push has to change the box. With the same
  // value, neither the delivery nor a click rule run by mistake would show.
  dialog.SetBoundCheck(kMirrorBox, mirror ? 0 : 1);
  dialog.Push();

  EXPECT_EQ(panel.Text(kAgcLowerField), "3c");
  EXPECT_EQ(panel.Text(kCameraTypeField), "typed");
  EXPECT_EQ(panel.Checked(kMirrorBox), !mirror);
  // Checked after the texts and the box have been found changed, so an empty record cannot come
  // from a push that did nothing.
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(panel.lines().empty());
}

// The opposite direction to the push: user changes are made first, then a pull must bring them
// into the bound values while the controls and the bus stay untouched.
TEST(DataExchange, PullTakesShownValuesAndChangesNoControl) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  panel.ClearField(kCameraTypeField);
  panel.Type(kCameraTypeField, QStringLiteral("abc"));
  // An incomplete hex text is not taken by the change rule, only by a pull.
  panel.ClearField(kAexTargetField);
  panel.Type(kAexTargetField, QStringLiteral("7"));
  QCheckBox* read = dialog.CheckBox(kConsoleReadBox);
  // setChecked() emits no clicked signal, so the box changes its state without counting as a click
  // of the user.
  read->setChecked(!read->isChecked());
  // Taken after all the edits and before the pull, so any difference later is the doing of the
  // pull.
  const std::map<QString, QString> before = Snapshot(dialog);
  panel.Clear();

  dialog.Pull();

  EXPECT_EQ(dialog.BoundText(kCameraTypeField), "abc");
  EXPECT_EQ(dialog.BoundText(kAexTargetField), "7");
  // A bound check is a number, 1 for checked and 0 for not, while the widget answers with a bool.
  EXPECT_EQ(dialog.BoundCheck(kConsoleReadBox), read->isChecked() ? 1 : 0);
  EXPECT_EQ(Snapshot(dialog), before);
  EXPECT_TRUE(panel.lines().empty());
  // A push now shows what was pulled.
  dialog.Push();
  // The bound values now equal what is shown, so writing them back must leave each control as it
  // is. A value that the pull had missed would appear here as a control falling back to an older
  // state.
  EXPECT_EQ(Snapshot(dialog), before);
}

}  // namespace
}  // namespace brelin::testing
