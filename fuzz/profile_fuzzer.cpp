// Fuzzes the profile reader: a text is refused with an error that names the file, or accepted as
// valid values that write back to a profile reading to the same values, and plan writes within
// the register map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "camera/profile.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brelin::camera;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Profile profile;
  ProfileError error;
  if (!ParseProfile(text, "fuzz.toml", profile, error)) {
    Require(error.file == "fuzz.toml");
    Require(!error.text.empty() && error.line >= 0);
    Require(error.Message().find('\n') == std::string::npos);
    return 0;
  }
  for (const Setting& setting : kSettings) {
    if (profile.Has(setting.id)) Require(IsValid(setting, profile.Value(setting.id)));
  }
  const std::string written = FormatProfile(profile, {.program = "fuzz", .device = "fuzz"});
  Profile again;
  Require(ParseProfile(written, "again.toml", again, error));
  Require(again.values == profile.values);
  Require(again.camera_type == profile.camera_type);
  Require(again.software_version == profile.software_version);
  RegisterBytes defaults{};
  for (const brelin::RegisterDescriptor& row : brelin::kRegisterMap) {
    defaults[row.slot] = row.default_value;
  }
  for (const PlannedWrite& write : PlanApply(defaults, profile)) {
    Require(write.slot >= 0 && write.slot < brelin::kMapRows);
    Require(brelin::kRegisterMap[write.slot].writable != 0);
    Require(write.byte != write.before);
  }
  return 0;
}
