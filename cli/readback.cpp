// Reading the whole camera into the cache, and printing the named settings from it.
#include "cli/readback.h"

#include "camera/operations.h"
#include "camera/settings.h"
#include "cli/session.h"
#include "link/camera_link.h"
#include "link/register_map.h"

namespace brelin::ctl {
// Reads the register map row by row into the session's cache and turns cached bytes into named
// values, as text or JSON. ReadEveryRegister goes on past a failed row and returns the failed
// slots, which ReadWholeCamera reduces to a yes or no. PrintSettingValues reads no register
// itself, so a caller fills the cache first; until then it holds the defaults loaded when the link
// was opened.
const char* SlotName(int slot) {
  return slot >= 0 && slot < kMapRows ? kRegisterMap[static_cast<std::size_t>(slot)].name.data()
                                      : "?";
}

std::vector<int> ReadEveryRegister(Session& session, const std::string& verb) {
  // ReadAllSlots would stop at the first failure and end in the panel's "default values
  // displayed", which is no word for a tool that displays nothing it did not read.
  RegisterSlots& slots = session.slots();
  CameraLink& link = session.link();
  std::vector<int> failed;
  for (const RegisterDescriptor& row : kRegisterMap) {
    std::uint8_t value = 0;
    bool read = true;
    // A row that is not readable sends nothing and counts as read, so its slot becomes 0 and it is
    // not reported.
    if (row.readable != 0) {
      read = link.ReadCameraRegister(kTargetByte, row.register_address, value) == 0;
    }
    link.Pause(kReadAllRowMs);
    if (read) {
      // Only a failed row leaves its slot as it was, so the returned list is the one sign that
      // this byte is old.
      slots.cache()[static_cast<std::size_t>(row.slot)] = value;
    } else {
      failed.push_back(row.slot);
    }
  }
  if (!failed.empty()) {
    std::string names;
    for (int slot : failed) {
      names += (names.empty() ? "" : ", ") +
               Hex2(kRegisterMap[static_cast<std::size_t>(slot)].register_address) + " (" +
               SlotName(slot) + ")";
    }
    // All failed rows share one message, sent after the last row was tried.
    session.Error(verb + (failed.size() == 1 ? ": register " : ": registers ") + names +
                  (failed.size() == 1 ? " was" : " were") + " not read (" + kUnreadByte + ")");
  }
  return failed;
}

bool ReadWholeCamera(Session& session, const std::string& verb) {
  return ReadEveryRegister(session, verb).empty();
}

nlohmann::ordered_json JsonValue(const camera::Setting& setting, unsigned value) {
  // A number stays a JSON number; the other kinds become the text FormatValue gives.
  if (setting.kind == camera::Kind::kNumber) return value;
  return camera::FormatValue(setting, value);
}

void PrintSettingValues(Session& session) {
  const RegisterSlots& slots = session.slots();
  if (session.json()) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const camera::Setting& setting : camera::kSettings) {
      values[std::string(setting.name)] =
          JsonValue(setting, camera::ValueIn(slots.cache(), setting));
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
