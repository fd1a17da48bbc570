// Reading the whole camera into the cache, and printing the named settings from it.
#include "cli/readback.h"

#include "camera/operations.h"
#include "camera/settings.h"
#include "cli/session.h"
#include "link/camera_link.h"
#include "link/register_map.h"

namespace brelin::ctl {
bool ReadWholeCamera(Session& session, const std::string& verb) {
  // ReadAllSlots would end in the panel's "default values displayed", which is no word for a
  // tool that displays nothing it did not read: this one names the register instead.
  const int failed = session.slots().ReadMappedRows();
  if (failed == kNoFailedRow) return true;
  session.Error(verb + ": register " +
                Hex2(kRegisterMap[static_cast<std::size_t>(failed)].register_address) + " (" +
                std::string(kRegisterMap[static_cast<std::size_t>(failed)].name) +
                ") was not read; stopped there");
  return false;
}

void PrintSettingValues(Session& session) {
  const RegisterSlots& slots = session.slots();
  if (session.json()) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const camera::Setting& setting : camera::kSettings) {
      values[std::string(setting.name)] =
          camera::FormatValue(setting, camera::ValueIn(slots.cache(), setting));
    }
    session.PrintJson(values);
    return;
  }
  for (const camera::Setting& setting : camera::kSettings) {
    session.out() << setting.name << '='
                  << camera::FormatValue(setting, camera::ValueIn(slots.cache(), setting)) << '\n';
  }
}

}  // namespace brelin::ctl
