// The verbs on named settings: list, get, set and info.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/operations.h"
#include "camera/settings.h"
#include "cli/command_set.h"
#include "cli/readback.h"
#include "cli/session.h"

namespace brelin::ctl {
namespace {

// Implements the verbs that show and change named settings, from argument check to printed result.
// RegisterSettingCommands ties each verb to its function, which takes the session and returns the
// exit status. Get and Set resolve all their arguments before they first ask for the slots,
// because that call opens the adapter; a usage error therefore leaves the bus alone. List takes
// its values from the cache after a full read, Get and Info read setting by setting, and Settings
// prints the static table alone.
const camera::Setting& SettingNamed(const std::string& name) {
  const camera::Setting* setting = camera::FindSetting(name);
  if (setting == nullptr) {
    throw UsageError("'" + name + "' is no setting; brelin-ctl list shows them all");
  }
  return *setting;
}

// These words go into the JSON of list and settings, so changing one changes what scripts see. The
// switch has no default; a value outside the four kinds gives the empty text at the end.
const char* KindText(camera::Kind kind) {
  switch (kind) {
    case camera::Kind::kNumber:
      return "number";
    case camera::Kind::kChoice:
      return "choice";
    case camera::Kind::kOnOff:
      return "on-off";
    case camera::Kind::kText:
      return "text";
  }
  return "";
}

// One setting's row of list and settings, in JSON; `value` is left out offline.
nlohmann::ordered_json SettingRow(const camera::Setting& setting,
                                  const std::optional<nlohmann::ordered_json>& value) {
  nlohmann::ordered_json row = {{"name", setting.name}};
  // An absent optional leaves the key out, while an optional holding JSON null writes the key with
  // null. Settings passes the first, List the second for a setting that was not read.
  if (value) row["value"] = *value;
  row["kind"] = KindText(setting.kind);
  row["writable"] = setting.rule != camera::Rule::kReadOnly;
  row["values"] = camera::AcceptedValues(setting);
  row["register"] = camera::RegisterText(setting);
  nlohmann::ordered_json registers = nlohmann::ordered_json::array();
  // A setting can lie in two registers. kNoSlot marks a missing one and must be skipped before the
  // slot is used as an index into kRegisterMap.
  for (int slot : {setting.slot, setting.second_slot}) {
    if (slot != camera::kNoSlot) {
      registers.push_back(kRegisterMap[static_cast<std::size_t>(slot)].register_address);
    }
  }
  row["registers"] = registers;
  row["summary"] = setting.summary;
  // The tokens appear for a choice and the limits for a number, so a reader of the JSON looks at
  // kind before expecting either.
  if (setting.kind == camera::Kind::kChoice) {
    nlohmann::ordered_json tokens = nlohmann::ordered_json::array();
    for (const camera::Item& item : setting.items) tokens.push_back(item.token);
    row["tokens"] = tokens;
  }
  if (setting.kind == camera::Kind::kNumber) {
    row["minimum"] = setting.minimum;
    row["maximum"] = setting.maximum;
  }
  return row;
}

// Every setting, its register and bits and its values, without a camera.
int Settings(Session& session) {
  if (session.json()) {
    nlohmann::ordered_json settings = nlohmann::ordered_json::array();
    for (const camera::Setting& setting : camera::kSettings) {
      settings.push_back(SettingRow(setting, std::nullopt));
    }
    session.PrintJson({{"settings", settings}});
    return kExitOk;
  }
  std::vector<std::vector<std::string>> table = {{"NAME", "REGISTER", "VALUES"}};
  for (const camera::Setting& setting : camera::kSettings) {
    table.push_back({std::string(setting.name), camera::RegisterText(setting),
                     camera::AcceptedValues(setting)});
  }
  PrintTable(session.out(), table);
  return kExitOk;
}

int List(Session& session) {
  // This has to run before any value is taken: in a new session the cache holds defaults, which
  // would pass for the camera's own values.
  const std::vector<int> failed = ReadEveryRegister(session, "list");
  const RegisterSlots& slots = session.slots();
  // A setting one of whose registers was not read has no value: XX.
  auto unread = [&failed](const camera::Setting& setting) {
    // The second register counts only under kFixedGain. Such a setting is shown as unread when
    // either of its two slots is in the failed list, even if the other was read.
    return std::find(failed.begin(), failed.end(), setting.slot) != failed.end() ||
           (setting.rule == camera::Rule::kFixedGain &&
            std::find(failed.begin(), failed.end(), setting.second_slot) != failed.end());
  };
  // One failed register is enough for exit status 1, yet the whole list is still printed, with the
  // values that did arrive.
  const int status = failed.empty() ? kExitOk : kExitFailure;
  if (session.json()) {
    nlohmann::ordered_json settings = nlohmann::ordered_json::array();
    for (const camera::Setting& setting : camera::kSettings) {
      // An unread setting keeps its row with a null value, where the table shows kUnreadByte, so
      // the old cache byte is never printed as current.
      settings.push_back(SettingRow(
          setting, unread(setting) ? nlohmann::ordered_json(nullptr)
                                   : JsonValue(setting, camera::ValueIn(slots.cache(), setting))));
    }
    session.PrintJson({{"settings", settings}});
    return status;
  }
  // The values last: the choice lists are long.
  std::vector<std::vector<std::string>> table = {{"NAME", "VALUE", "REGISTER", "VALUES"}};
  for (const camera::Setting& setting : camera::kSettings) {
    table.push_back({std::string(setting.name),
                     unread(setting)
                         ? std::string(kUnreadByte)
                         : camera::FormatValue(setting, camera::ValueIn(slots.cache(), setting)),
                     camera::RegisterText(setting), camera::AcceptedValues(setting)});
  }
  PrintTable(session.out(), table);
  return status;
}

struct GetOptions {
  std::vector<std::string> names;
};

// Works in three passes: resolve the names, read the values, print. A read that fails in the
// second pass returns before the third, so standard output gets no partial result.
int Get(Session& session, const GetOptions& options) {
  std::vector<const camera::Setting*> settings;
  for (const std::string& name : options.names) settings.push_back(&SettingNamed(name));
  RegisterSlots& slots = session.slots();
  std::vector<std::pair<const camera::Setting*, unsigned>> values;
  for (const camera::Setting* setting : settings) {
    unsigned value = 0;
    if (camera::ReadSetting(slots, *setting, value) != 0) {
      session.Error("get: " + std::string(setting->name) + " was not read");
      return kExitFailure;
    }
    values.emplace_back(setting, value);
  }
  if (session.json()) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [setting, value] : values) {
      // A name given twice is read twice and gives two NAME=VALUE lines, but a single key here,
      // holding the later reading.
      object[std::string(setting->name)] = JsonValue(*setting, value);
    }
    session.PrintJson(object);
  } else {
    for (const auto& [setting, value] : values) {
      session.out() << setting->name << '=' << camera::FormatValue(*setting, value) << '\n';
    }
  }
  return kExitOk;
}

struct SetOptions {
  std::vector<std::string> assignments;
};

// The value is the raw number ParseValue produced; it needs its setting beside it to be turned
// back into text by FormatValue.
struct Assignment {
  const camera::Setting* setting;
  unsigned value;
};

// Builds the end of Set's error message. Writes made before a failure are not undone, so the user
// has to learn which ones the camera already took, for example "written before it: a=1, b=2".
std::string Written(const std::vector<Assignment>& done) {
  if (done.empty()) return "nothing was written before it";
  std::string text = "written before it: ";
  for (std::size_t i = 0; i < done.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::string(done[i].setting->name) + "=" +
            camera::FormatValue(*done[i].setting, done[i].value);
  }
  return text;
}

int Set(Session& session, const SetOptions& options) {
  // Every assignment is checked before the first one goes out.
  std::vector<Assignment> assignments;
  for (const std::string& text : options.assignments) {
    // The split is at the first equals sign, so a=b=c names the setting a and hands b=c to
    // ParseValue as its value.
    const auto equals = text.find('=');
    if (equals == std::string::npos) {
      throw UsageError("set: '" + text + "' is no NAME=VALUE");
    }
    const camera::Setting& setting = SettingNamed(text.substr(0, equals));
    unsigned value = 0;
    std::string error;
    if (!camera::ParseValue(setting, text.substr(equals + 1), value, error)) {
      throw UsageError("set: " + error);
    }
    assignments.push_back({&setting, value});
  }
  // The link is opened here at the earliest, after the loop above has accepted every assignment.
  RegisterSlots& slots = session.slots();
  std::vector<Assignment> done;
  // Writes go out in command-line order, and a setting named twice is written twice, the later
  // value last.
  for (const Assignment& assignment : assignments) {
    // Read first where the setting shares its byte: the other bits stay as the camera has them.
    if (camera::WriteSetting(slots, *assignment.setting, assignment.value, camera::Basis::kFresh) !=
        0) {
      // The failed assignment is not yet in done, so the message lists only writes that returned
      // success. The remaining assignments are not tried.
      session.Error("set: " + std::string(assignment.setting->name) + " failed; " + Written(done));
      return kExitFailure;
    }
    done.push_back(assignment);
  }
  // Without --json a successful set prints nothing. The object holds the values that were asked
  // for; they are not read back from the camera here.
  if (session.json()) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Assignment& assignment : done) {
      object[std::string(assignment.setting->name)] =
          JsonValue(*assignment.setting, assignment.value);
    }
    session.PrintJson(object);
  }
  return kExitOk;
}

int Info(Session& session) {
  RegisterSlots& slots = session.slots();
  std::vector<std::pair<std::string, std::string>> rows = {
      {"bus", session.adapter().Describe()},
      {"address", Hex2(session.bus_address())},
  };
  for (camera::Id id : {camera::Id::kCameraType, camera::Id::kSoftwareVersion}) {
    const camera::Setting& setting = camera::Get(id);
    unsigned value = 0;
    // Rows are only collected in this loop, so a failed read returns before anything reaches
    // standard output.
    if (camera::ReadSetting(slots, setting, value) != 0) {
      session.Error("info: " + std::string(setting.name) + " was not read");
      return kExitFailure;
    }
    rows.emplace_back(setting.name, camera::FormatValue(setting, value));
  }
  if (session.json()) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : rows) object[key] = value;
    // The loop has just stored the address as hex text; this replaces it with a number under the
    // same key. Address 70 in hex thus appears as 112 in JSON, while the table below keeps the hex
    // form.
    object["address"] = session.bus_address();
    session.PrintJson(object);
    return kExitOk;
  }
  // There is no heading row: PrintTable treats its rows alike and just aligns the columns.
  std::vector<std::vector<std::string>> table;
  for (const auto& [key, value] : rows) table.push_back({key, value});
  PrintTable(session.out(), table);
  return kExitOk;
}

}  // namespace

void RegisterSettingCommands(CommandSet& commands) {
  CLI::App& root = commands.root();

  commands.Add(root, "info", "The bus, the camera's address, its type and software version", Info);

  commands.Add(root, "list",
               "Every named setting with its current value, its values and its register", List);

  commands.Add(root, "settings",
               "Every named setting with its register and bits and its values, without a camera",
               Settings);

  // CLI11 keeps a reference to the names vector and fills it while parsing, after this function
  // has returned. The handler's copy of the shared pointer keeps the vector alive until then; a
  // local struct would leave the reference dangling.
  auto get = std::make_shared<GetOptions>();
  CLI::App* get_command =
      commands.Add(root, "get", "Read settings fresh from the camera, printed as NAME=VALUE",
                   [get](Session& session) { return Get(session, *get); });
  // Required makes the parser refuse a bare get, so Get has at least one name to work on.
  get_command->add_option("NAME", get->names, "setting names (see list)")->required();

  // The set verb needs the same shared ownership for its assignments, which Set splits and checks
  // itself; the parser passes them on as plain strings.
  auto set = std::make_shared<SetOptions>();
  CLI::App* set_command = commands.Add(
      root, "set", "Write settings in the order given; the other bits of a shared register stay",
      [set](Session& session) { return Set(session, *set); });
  set_command->add_option("NAME=VALUE", set->assignments, "settings and their new values")
      ->required();
}

}  // namespace brelin::ctl
