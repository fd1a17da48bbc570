// The fixed texts of the camera's maintenance commands, shared by the panel and brelin-ctl.
#pragma once

#include <cstdint>
#include <string>

namespace brelin::camera {

// The questions SAVE and RESET ask before they send their command.
inline constexpr const char* kSaveQuestion = "Are you sure to save the Current settings";
inline constexpr const char* kResetQuestion =
    "Are you sure to load the Default settings\n Next repower and do a Connect";

// "OK:%x" or "FAIL:%x" for the byte the camera leaves in its blemish register after a start.
std::string BlemishResultText(std::uint8_t result);

}  // namespace brelin::camera
