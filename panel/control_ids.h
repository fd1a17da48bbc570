// The main dialog's control IDs, each named once; a control's objectName is its number as text.
#pragma once

namespace brelin {

// Labels, group boxes and the logo have no ID.
inline constexpr int kNoId = -1;

// The numbers are the dialog's own (its tests and accessibility tools find a control by them);
// the names say what each control is for. Grouped as the dialog shows them. A control that no
// rule of the code names (a hex field that the data exchange alone writes and shows) needs no
// name here: its layout rows state its number.
enum ControlId : int {
  kExitButton = 2,
  kConnectButton = 1034,
  kSaveButton = 1047,
  kResetButton = 1035,
  kBusAddressField = 1053,
  kSearchAddressButton = 1052,

  // Gain control
  kAgcFixedBox = 1000,
  kAgcGainSlider = 1001,
  kAgcGainField = 1002,
  kAgcLowerSlider = 1004,
  kAgcLowerField = 1005,
  kAgcUpperSlider = 1006,
  kAgcUpperField = 1007,

  // Shutter control, backlight compensation, exposure targets, mirror
  kShutterCombo = 1009,
  kShutterMinCombo = 1010,
  kShutterMaxSlider = 1011,
  kShutterMaxField = 1012,
  kBlcCombo = 1013,
  kAexTargetSlider = 1014,  // BLC=OFF
  kAexTargetField = 1016,
  kAexTargetBlcSlider = 1015,  // BLC=ON
  kAexTargetBlcField = 1017,
  kMirrorBox = 1018,

  // White Balance control
  kWbModeCombo = 1008,
  kRedGainSlider = 1036,
  kRedGainField = 1048,
  kBlueGainSlider = 1049,
  kBlueGainField = 1054,
  kPushToWhiteButton = 1055,
  kPushToWhiteStatusField = 1056,
  kAwbWeightSlider = 1019,
  kAwbWeightField = 1024,
  kAwbXSlider = 1020,
  kAwbXField = 1025,
  kAwbYSlider = 1021,
  kAwbYField = 1030,
  kAwbWidthSlider = 1022,
  kAwbWidthField = 1031,
  kAwbHeightSlider = 1023,
  kAwbHeightField = 1032,

  // Sharpness
  kSharpnessDisableBox = 1026,
  kSharpnessSlider = 1027,
  kSharpnessField = 1028,

  // Day/night
  kDayNightCombo = 1063,
  kD2nLevelSlider = 1003,
  kD2nLevelField = 1057,
  kN2dLevelSlider = 1058,
  kN2dLevelField = 1059,
  kD2nDelaySlider = 1064,
  kD2nDelayField = 1065,
  kN2dDelaySlider = 1060,
  kN2dDelayField = 1061,

  // Analog output
  kBrightnessSlider = 1066,
  kBrightnessField = 1067,

  // Blemish Correction
  kBlemishStartButton = 1029,
  kBlemishResultField = 1050,
  kBlemishClearButton = 1033,

  // I2C Control (the register console)
  kConsoleDeviceField = 1038,
  kConsoleRegisterField = 1039,
  kConsoleDataField = 1040,
  kConsoleRegisterPlusButton = 1041,
  kConsoleRegisterMinusButton = 1042,
  kConsoleDataPlusButton = 1043,
  kConsoleDataMinusButton = 1044,
  kConsoleReadBox = 1045,
  kConsoleSendButton = 1046,

  // Camera info
  kCameraTypeField = 1051,
  kVersionField = 1037,
};

}  // namespace brelin
