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
    {1000, K::kCheckBox, "AGC fixed", 167, 21, 48, 10, C, kNoId},
    {kNoId, K::kLabel, "Fixed AGC Gain", 187, 37, 50, 8, kUnbound, 1002},
    {1001, K::kSlider, "", 161, 47, 100, 15, O, kNoId},
    {1002, K::kEdit, "", 263, 47, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "AGC Lower Limitation", 183, 64, 68, 8, kUnbound, 1005},
    {1004, K::kSlider, "", 161, 73, 100, 15, O, kNoId},
    {1005, K::kEdit, "", 263, 73, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "AGC Upper Limitation", 183, 89, 68, 8, kUnbound, 1007},
    {1006, K::kSlider, "", 161, 98, 100, 15, O, kNoId},
    {1007, K::kEdit, "", 263, 98, 20, 14, OT, kNoId},
    // Shutter control
    {kNoId, K::kGroupBox, "Shutter control", 15, 11, 137, 68, kUnbound, kNoId},
    {kNoId, K::kLabel, "Shutter Selection", 22, 20, 56, 8, kUnbound, 1009},
    {1009, K::kCombo, "", 20, 31, 66, 148, O, kNoId},
    {kNoId, K::kLabel, "Minimum Shutter", 95, 20, 54, 8, kUnbound, 1010},
    {1010, K::kCombo, "", 93, 31, 53, 59, O, kNoId},
    {kNoId, K::kLabel, "Maxium Shutter", 51, 49, 51, 8, kUnbound, 1012},
    {1011, K::kSlider, "", 21, 59, 100, 15, O, kNoId},
    {1012, K::kEdit, "", 119, 59, 21, 14, OT, kNoId},
    // Backlight compensation
    {kNoId, K::kGroupBox, "Backlight compensation (BLC)", 14, 81, 140, 37, kUnbound, kNoId},
    {1013, K::kCombo, "", 56, 96, 64, 81, O, kNoId},
    // Auto exposure target
    {kNoId, K::kGroupBox, "Auto Exposure Target Point (AEX)", 14, 121, 179, 48, kUnbound, kNoId},
    {kNoId, K::kLabel, "BLC=OFF:", 20, 135, 34, 8, kUnbound, 1016},
    {1014, K::kSlider, "", 51, 131, 100, 15, O, kNoId},
    {1016, K::kEdit, "", 149, 131, 21, 14, OT, kNoId},
    {kNoId, K::kLabel, "BLC=ON:", 20, 153, 31, 8, kUnbound, 1017},
    {1015, K::kSlider, "", 51, 149, 100, 15, O, kNoId},
    {1017, K::kEdit, "", 149, 150, 21, 14, OT, kNoId},
    // Sharpness
    {kNoId, K::kGroupBox, "Sharpness", 14, 170, 210, 32, kUnbound, kNoId},
    {kNoId, K::kLabel, "Level\t", 20, 183, 19, 8, kUnbound, 1028},
    {1027, K::kSlider, "", 40, 180, 104, 15, O, kNoId},
    {1028, K::kEdit, "", 142, 180, 19, 14, OT, kNoId},
    {1026, K::kCheckBox, "Disable", 177, 182, 39, 10, C, kNoId},
    // Day/night
    {kNoId, K::kGroupBox, "Day/night", 13, 203, 152, 101, kUnbound, kNoId},
    {kNoId, K::kLabel, "Mode", 19, 217, 21, 10, kUnbound, 1063},
    {1063, K::kCombo, "", 41, 215, 97, 81, O, kNoId},
    {kNoId, K::kLabel, "D->N", 17, 234, 22, 10, kUnbound, 1057},
    {1003, K::kSlider, "", 39, 232, 100, 15, O, kNoId},
    {1057, K::kEdit, "", 141, 232, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "N->D", 17, 253, 24, 10, kUnbound, 1059},
    {1058, K::kSlider, "", 39, 250, 100, 15, O, kNoId},
    {1059, K::kEdit, "", 141, 250, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "D->N delay", 18, 272, 40, 10, kUnbound, 1065},
    {1064, K::kSlider, "", 56, 268, 83, 15, O, kNoId},
    {1065, K::kEdit, "", 142, 268, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "N->D delay", 18, 290, 40, 10, kUnbound, 1061},
    {1060, K::kSlider, "", 56, 286, 83, 15, O, kNoId},
    {1061, K::kEdit, "", 141, 286, 20, 14, OT, kNoId},
    // Blemish correction
    {kNoId, K::kGroupBox, "Blemish Correction", 197, 121, 93, 48, kUnbound, kNoId},
    {1029, K::kPushButton, "Start", 206, 131, 32, 14, kUnbound, kNoId},
    {1050, K::kEditReadOnly, "", 243, 132, 40, 14, T, kNoId},
    {1033, K::kPushButton, "Clear All", 234, 149, 50, 14, kUnbound, kNoId},
    // I2C console
    {kNoId, K::kGroupBox, "I2C Control", 175, 207, 114, 97, kUnbound, kNoId},
    {kNoId, K::kLabel, "Device addr.", 180, 222, 42, 8, kUnbound, 1038},
    {1038, K::kEdit, "", 221, 219, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "Register", 194, 242, 28, 8, kUnbound, 1039},
    {1039, K::kEdit, "", 221, 239, 20, 14, OT, kNoId},
    {1041, K::kPushButton, "+", 245, 239, 18, 14, kUnbound, kNoId},
    {1042, K::kPushButton, "-", 267, 239, 18, 14, kUnbound, kNoId},
    {kNoId, K::kLabel, "Data", 205, 261, 16, 8, kUnbound, 1040},
    {1040, K::kEdit, "", 221, 259, 20, 14, OT, kNoId},
    {1043, K::kPushButton, "+", 245, 259, 18, 14, kUnbound, kNoId},
    {1044, K::kPushButton, "-", 267, 259, 18, 14, kUnbound, kNoId},
    {1045, K::kCheckBox, "Read", 194, 284, 33, 10, C, kNoId},
    {1046, K::kPushButton, "Send", 235, 282, 50, 14, kUnbound, kNoId},
    // White balance
    {kNoId, K::kGroupBox, "White Balance control", 295, 11, 143, 215, kUnbound, kNoId},
    {kNoId, K::kLabel, "Mode", 303, 27, 18, 8, kUnbound, 1008},
    {1008, K::kCombo, "", 326, 26, 83, 90, O, kNoId},
    {kNoId, K::kLabel, "R-gain", 300, 50, 22, 8, kUnbound, 1048},
    {1036, K::kSlider, "", 321, 47, 92, 15, O, kNoId},
    {1048, K::kEdit, "", 410, 47, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "B-gain", 301, 70, 19, 8, kUnbound, 1054},
    {1049, K::kSlider, "", 321, 67, 92, 15, O, kNoId},
    {1054, K::kEdit, "", 410, 67, 20, 14, OT, kNoId},
    {1055, K::kPushButton, "PUSH-TO-WHITE", 300, 89, 64, 14, kUnbound, kNoId},
    {1056, K::kEditReadOnly, "", 367, 90, 66, 14, OT, kNoId},
    {kNoId, K::kLabel, "AWB Window Weight Factor", 317, 112, 91, 8, kUnbound, 1024},
    {1019, K::kSlider, "", 313, 120, 100, 15, O, kNoId},
    {1024, K::kEdit, "", 410, 120, 20, 14, OT, kNoId},
    {kNoId, K::kLabel, "Window X-Pos.", 306, 150, 49, 8, kUnbound, 1025},
    {1020, K::kSlider, "", 354, 146, 58, 15, O, kNoId},
    {1025, K::kEditReadOnly, "", 410, 146, 20, 14, T, kNoId},
    {kNoId, K::kLabel, "Window Y-Pos.", 306, 170, 49, 8, kUnbound, 1030},
    {1021, K::kSlider, "", 354, 166, 58, 15, O, kNoId},
    {1030, K::kEditReadOnly, "", 410, 166, 20, 14, T, kNoId},
    {kNoId, K::kLabel, "Window X-Size", 307, 188, 48, 8, kUnbound, 1031},
    {1022, K::kSlider, "", 354, 185, 58, 15, O, kNoId},
    {1031, K::kEditReadOnly, "", 410, 185, 20, 14, T, kNoId},
    {kNoId, K::kLabel, "Window Y-Size", 307, 208, 48, 8, kUnbound, 1032},
    {1023, K::kSlider, "", 354, 205, 58, 15, O, kNoId},
    {1032, K::kEditReadOnly, "", 410, 204, 20, 14, T, kNoId},
    // Analog output
    {kNoId, K::kGroupBox, "Analog output", 295, 228, 141, 29, kUnbound, kNoId},
    {kNoId, K::kLabel, "Brightness", 304, 241, 34, 10, kUnbound, 1067},
    {1066, K::kSlider, "", 344, 238, 67, 15, O, kNoId},
    {1067, K::kEdit, "", 410, 238, 20, 14, OT, kNoId},
    // Camera info
    {kNoId, K::kGroupBox, "Camera info", 445, 162, 60, 65, kUnbound, kNoId},
    {kNoId, K::kLabel, "Type", 449, 172, 17, 8, kUnbound, 1051},
    {1051, K::kEditDoubleBorder, "", 449, 183, 47, 14, T, kNoId},
    {kNoId, K::kLabel, "Software Version", 448, 199, 56, 8, kUnbound, 1037},
    {1037, K::kEditDoubleBorder, "", 449, 210, 40, 14, T, kNoId},
    // Outside any group
    {1034, K::kPushButton, "Connect", 451, 16, 50, 14, kUnbound, kNoId},
    {1047, K::kPushButton, "SAVE", 451, 46, 50, 14, kUnbound, kNoId},
    {kNoId, K::kLabel, "I2C Camera\rAddress", 442, 95, 41, 18, kUnbound, 1053},
    {1053, K::kEditReadOnly, "", 487, 97, 21, 14, OT, kNoId},
    {1052, K::kPushButton, "Search I2C Address", 442, 114, 67, 14, kUnbound, kNoId},
    {1018, K::kCheckBox, "Mirror", 245, 183, 35, 10, C, kNoId},
    {1035, K::kPushButton, "RESET", 451, 241, 50, 14, kUnbound, kNoId},
    {kNoId, K::kPicture, "", 313, 261, 111, 30, kUnbound, kNoId},
    {kExitId, K::kPushButton, "Exit", 451, 270, 50, 14, kUnbound, kNoId},
};

constexpr int kTabOrderIds[] = {
    2,    1000, 1001, 1002, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013,
    1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027,
    1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1037, 1038, 1039, 1040, 1041, 1042,
    1043, 1044, 1045, 1046, 1047, 1050, 1051, 1052, 1053, 1036, 1048, 1049, 1054, 1055,
    1056, 1003, 1057, 1058, 1059, 1060, 1061, 1063, 1064, 1065, 1066, 1067,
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
