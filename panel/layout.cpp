// The rows of the main dialog's layout, its tab order and its combo items.
#include "panel/layout.h"

#include <algorithm>

namespace brelin {
namespace {

using K = ControlKind;
constexpr unsigned O = kObject;
constexpr unsigned T = kText;
constexpr unsigned C = kCheck;
constexpr unsigned OT = kObject | kText;

constexpr ControlRow kLayout[] = {
    // Gain control
    {kNoId, K::kGroupBox, "Gain control", 158, 11, 132, 107, kUnbound, kNoId},
    {kAgcFixedBox, K::kCheckBox, "AGC fixed", 167, 21, 48, 10, C, kNoId},
    {kNoId, K::kLabel, "Fixed AGC Gain", 187, 37, 50, 8, kUnbound, kAgcGainField},
    {kAgcGainSlider, K::kSlider, "", 161, 47, 100, 15, O, kNoId},
    {kAgcGainField, K::kEdit, "", 263, 47, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "AGC Lower Limitation", 183, 64, 68, 8, kUnbound, kAgcLowerField},
    {kAgcLowerSlider, K::kSlider, "", 161, 73, 100, 15, O, kNoId},
    {kAgcLowerField, K::kEdit, "", 263, 73, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "AGC Upper Limitation", 183, 89, 68, 8, kUnbound, kAgcUpperField},
    {kAgcUpperSlider, K::kSlider, "", 161, 98, 100, 15, O, kNoId},
    {kAgcUpperField, K::kEdit, "", 263, 98, 20, 14, OT, kNoId},
    // Shutter control
    {kNoId, K::kGroupBox, "Shutter control", 15, 11, 137, 68, kUnbound, kNoId},
    {kNoId, K::kLabel, "Shutter Selection", 22, 20, 56, 8, kUnbound, kShutterCombo},
    {kShutterCombo, K::kCombo, "", 20, 31, 66, 148, O, kNoId},
    {kNoId, K::kLabel, "Minimum Shutter", 95, 20, 54, 8, kUnbound, kShutterMinCombo},
    {kShutterMinCombo, K::kCombo, "", 93, 31, 53, 59, O, kNoId},
    {kNoId, K::kLabel, "Maxium Shutter", 51, 49, 51, 8, kUnbound, kShutterMaxField},
    {kShutterMaxSlider, K::kSlider, "", 21, 59, 100, 15, O, kNoId},
    {kShutterMaxField, K::kEdit, "", 119, 59, 21, 14, OT, kNoId},
    // Backlight compensation
    {kNoId, K::kGroupBox, "Backlight compensation (BLC)", 14, 81, 140, 37, kUnbound, kNoId},
    {kBlcCombo, K::kCombo, "", 56, 96, 64, 81, O, kNoId},
    // Auto exposure target
    {kNoId, K::kGroupBox, "Auto Exposure Target Point (AEX)", 14, 121, 179, 48, kUnbound, kNoId},
    {kNoId, K::kLabel, "BLC=OFF:", 20, 135, 34, 8, kUnbound, kAexTargetField},
    {kAexTargetSlider, K::kSlider, "", 51, 131, 100, 15, O, kNoId},
    {kAexTargetField, K::kEdit, "", 149, 131, 21, 14, OT, kNoId},
    {kNoId, K::kLabel, "BLC=ON:", 20, 153, 31, 8, kUnbound, kAexTargetBlcField},
    {kAexTargetBlcSlider, K::kSlider, "", 51, 149, 100, 15, O, kNoId},
    {kAexTargetBlcField, K::kEdit, "", 149, 150, 21, 14, OT, kNoId},
    // Sharpness
    {kNoId, K::kGroupBox, "Sharpness", 14, 170, 210, 32, kUnbound, kNoId},
    {kNoId, K::kLabel, "Level\t", 20, 183, 19, 8, kUnbound, kSharpnessField},
    {kSharpnessSlider, K::kSlider, "", 40, 180, 104, 15, O, kNoId},
    {kSharpnessField, K::kEdit, "", 142, 180, 19, 14, OT, kNoId},
    {kSharpnessDisableBox, K::kCheckBox, "Disable", 177, 182, 39, 10, C, kNoId},
    // Day/night
    {kNoId, K::kGroupBox, "Day/night", 13, 203, 152, 101, kUnbound, kNoId},
    {kNoId, K::kLabel, "Mode", 19, 217, 21, 10, kUnbound, kDayNightCombo},
    {kDayNightCombo, K::kCombo, "", 41, 215, 97, 81, O, kNoId},
    {kNoId, K::kLabel, "D->N", 17, 234, 22, 10, kUnbound, kD2nLevelField},
    {kD2nLevelSlider, K::kSlider, "", 39, 232, 100, 15, O, kNoId},
    {kD2nLevelField, K::kEdit, "", 141, 232, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "N->D", 17, 253, 24, 10, kUnbound, kN2dLevelField},
    {kN2dLevelSlider, K::kSlider, "", 39, 250, 100, 15, O, kNoId},
    {kN2dLevelField, K::kEdit, "", 141, 250, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "D->N delay", 18, 272, 40, 10, kUnbound, kD2nDelayField},
    {kD2nDelaySlider, K::kSlider, "", 56, 268, 83, 15, O, kNoId},
    {kD2nDelayField, K::kEdit, "", 142, 268, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "N->D delay", 18, 290, 40, 10, kUnbound, kN2dDelayField},
    {kN2dDelaySlider, K::kSlider, "", 56, 286, 83, 15, O, kNoId},
    {kN2dDelayField, K::kEdit, "", 141, 286, 20, 14, OT, kNoId},
    // Blemish correction
    {kNoId, K::kGroupBox, "Blemish Correction", 197, 121, 93, 48, kUnbound, kNoId},
    {kBlemishStartButton, K::kPushButton, "Start", 206, 131, 32, 14, kUnbound, kNoId},
    {kBlemishResultField, K::kEditReadOnly, "", 243, 132, 40, 14, T, kNoId},
    {kBlemishClearButton, K::kPushButton, "Clear All", 234, 149, 50, 14, kUnbound, kNoId},
    // I2C console
    {kNoId, K::kGroupBox, "I2C Control", 175, 207, 114, 97, kUnbound, kNoId},
    {kNoId, K::kLabel, "Device addr.", 180, 222, 42, 8, kUnbound, kConsoleDeviceField},
    {kConsoleDeviceField, K::kEdit, "", 221, 219, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "Register", 194, 242, 28, 8, kUnbound, kConsoleRegisterField},
    {kConsoleRegisterField, K::kEdit, "", 221, 239, 20, 14, OT, kNoId},
    {kConsoleRegisterPlusButton, K::kPushButton, "+", 245, 239, 18, 14, kUnbound, kNoId},
    {kConsoleRegisterMinusButton, K::kPushButton, "-", 267, 239, 18, 14, kUnbound, kNoId},
    {kNoId, K::kLabel, "Data", 205, 261, 16, 8, kUnbound, kConsoleDataField},
    {kConsoleDataField, K::kEdit, "", 221, 259, 20, 14, OT, kNoId},
    {kConsoleDataPlusButton, K::kPushButton, "+", 245, 259, 18, 14, kUnbound, kNoId},
    {kConsoleDataMinusButton, K::kPushButton, "-", 267, 259, 18, 14, kUnbound, kNoId},
    {kConsoleReadBox, K::kCheckBox, "Read", 194, 284, 33, 10, C, kNoId},
    {kConsoleSendButton, K::kPushButton, "Send", 235, 282, 50, 14, kUnbound, kNoId},
    // White balance
    {kNoId, K::kGroupBox, "White Balance control", 295, 11, 143, 215, kUnbound, kNoId},
    {kNoId, K::kLabel, "Mode", 303, 27, 18, 8, kUnbound, kWbModeCombo},
    {kWbModeCombo, K::kCombo, "", 326, 26, 83, 90, O, kNoId},
    {kNoId, K::kLabel, "R-gain", 300, 50, 22, 8, kUnbound, kRedGainField},
    {kRedGainSlider, K::kSlider, "", 321, 47, 92, 15, O, kNoId},
    {kRedGainField, K::kEdit, "", 410, 47, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "B-gain", 301, 70, 19, 8, kUnbound, kBlueGainField},
    {kBlueGainSlider, K::kSlider, "", 321, 67, 92, 15, O, kNoId},
    {kBlueGainField, K::kEdit, "", 410, 67, 20, 14, OT, kNoId},
    {kPushToWhiteButton, K::kPushButton, "PUSH-TO-WHITE", 300, 89, 64, 14, kUnbound, kNoId},
    {kPushToWhiteStatusField, K::kEditReadOnly, "", 367, 90, 66, 14, OT, kNoId},
    {kNoId, K::kLabel, "AWB Window Weight Factor", 317, 112, 91, 8, kUnbound, kAwbWeightField},
    {kAwbWeightSlider, K::kSlider, "", 313, 120, 100, 15, O, kNoId},
    {kAwbWeightField, K::kEdit, "", 410, 120, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "Window X-Pos.", 306, 150, 49, 8, kUnbound, kAwbXField},
    {kAwbXSlider, K::kSlider, "", 354, 146, 58, 15, O, kNoId},
    {kAwbXField, K::kEditReadOnly, "", 410, 146, 20, 14, T, kNoId},
    {kNoId, K::kLabel, "Window Y-Pos.", 306, 170, 49, 8, kUnbound, kAwbYField},
    {kAwbYSlider, K::kSlider, "", 354, 166, 58, 15, O, kNoId},
    {kAwbYField, K::kEditReadOnly, "", 410, 166, 20, 14, T, kNoId},
    {kNoId, K::kLabel, "Window X-Size", 307, 188, 48, 8, kUnbound, kAwbWidthField},
    {kAwbWidthSlider, K::kSlider, "", 354, 185, 58, 15, O, kNoId},
    {kAwbWidthField, K::kEditReadOnly, "", 410, 185, 20, 14, T, kNoId},
    {kNoId, K::kLabel, "Window Y-Size", 307, 208, 48, 8, kUnbound, kAwbHeightField},
    {kAwbHeightSlider, K::kSlider, "", 354, 205, 58, 15, O, kNoId},
    {kAwbHeightField, K::kEditReadOnly, "", 410, 204, 20, 14, T, kNoId},
    // Analog output
    {kNoId, K::kGroupBox, "Analog output", 295, 228, 141, 29, kUnbound, kNoId},
    {kNoId, K::kLabel, "Brightness", 304, 241, 34, 10, kUnbound, kBrightnessField},
    {kBrightnessSlider, K::kSlider, "", 344, 238, 67, 15, O, kNoId},
    {kBrightnessField, K::kEdit, "", 410, 238, 20, 14, OT, kNoId},
    // Camera info
    {kNoId, K::kGroupBox, "Camera info", 445, 162, 60, 65, kUnbound, kNoId},
    {kNoId, K::kLabel, "Type", 449, 172, 17, 8, kUnbound, kCameraTypeField},
    {kCameraTypeField, K::kEditDoubleBorder, "", 449, 183, 47, 14, T, kNoId},
    {kNoId, K::kLabel, "Software Version", 448, 199, 56, 8, kUnbound, kVersionField},
    {kVersionField, K::kEditDoubleBorder, "", 449, 210, 40, 14, T, kNoId},
    // Outside any group
    {kConnectButton, K::kPushButton, "Connect", 451, 16, 50, 14, kUnbound, kNoId},
    {kSaveButton, K::kPushButton, "SAVE", 451, 46, 50, 14, kUnbound, kNoId},
    {kNoId, K::kLabel, "I2C Camera\rAddress", 442, 95, 41, 18, kUnbound, kBusAddressField},
    {kBusAddressField, K::kEditReadOnly, "", 487, 97, 21, 14, OT, kNoId},
    {kSearchAddressButton, K::kPushButton, "Search I2C Address", 442, 114, 67, 14, kUnbound, kNoId},
    {kMirrorBox, K::kCheckBox, "Mirror", 245, 183, 35, 10, C, kNoId},
    {kResetButton, K::kPushButton, "RESET", 451, 241, 50, 14, kUnbound, kNoId},
    {kNoId, K::kPicture, "", 313, 261, 111, 30, kUnbound, kNoId},
    {kExitButton, K::kPushButton, "Exit", 451, 270, 50, 14, kUnbound, kNoId},
};

constexpr int kTabOrderIds[] = {
    kExitButton,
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
    kBrightnessField,
};

constexpr int CountIdentified() {
  int n = 0;
  for (const ControlRow& row : kLayout) n += row.id != kNoId ? 1 : 0;
  return n;
}
static_assert(CountIdentified() == std::size(kTabOrderIds),
              "every control with an ID is a tab stop exactly once");

}  // namespace

std::span<const ControlRow> DialogLayout() { return kLayout; }

const ControlRow* FindControlRow(int id) {
  for (const ControlRow& row : kLayout) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

std::span<const int> TabOrder() { return kTabOrderIds; }

}  // namespace brelin
