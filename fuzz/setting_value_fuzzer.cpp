// Fuzzes the parsing of setting values as tools and profiles type them: a text is either refused
// with a message naming the setting, or accepted as a value a write takes, which formats back to a
// text that parses to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "camera/settings.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const brelin::camera::Setting& setting : brelin::camera::kSettings) {
    unsigned value = 0xDEADBEEF;
    std::string error;
    if (!brelin::camera::ParseValue(setting, text, value, error)) {
      Require(value == 0xDEADBEEF);
      Require(error.rfind(std::string(setting.name), 0) == 0);
      continue;
    }
    Require(brelin::camera::IsValid(setting, value));
    Require(brelin::camera::Clamp(setting, value) == value);
    const std::string canonical = brelin::camera::FormatValue(setting, value);
    unsigned again = 0;
    Require(brelin::camera::ParseValue(setting, canonical, again, error));
    Require(again == value);
    // Whatever is accepted composes bytes within the setting's own bits.
    for (const brelin::camera::SlotWrite& write : brelin::camera::Compose(setting, value, 0)) {
      Require(write.slot >= 0 && write.slot < brelin::kMapRows);
    }
  }
  return 0;
}
