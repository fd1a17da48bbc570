// The texts of the maintenance commands that are composed from what the camera reports.
#include "camera/texts.h"

#include <cstdio>

#include "camera/operations.h"

namespace brelin::camera {

std::string BlemishResultText(std::uint8_t result) {
  // The same 80-character buffer every fixed text of the panel is composed in.
  char text[80];
  const BlemishResult decoded = DecodeBlemishResult(result);
  std::snprintf(text, sizeof text, "%s:%x", decoded.ok ? "OK" : "FAIL", decoded.count);
  return text;
}

}  // namespace brelin::camera
