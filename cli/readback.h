// Reading the whole camera, shared by the verbs that show it: dump, list and reset.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "camera/settings.h"

namespace brelin::ctl {

class Session;

// Reads every readable row of the register map into the cache, in map order and with the pauses
// of the panel's Connect. A row that fails (its bus error shown) does not stop the others, as
// i2cdump goes on past an XX; returns the failed rows' slots, and names them on stderr.
std::vector<int> ReadEveryRegister(Session& session, const std::string& verb);
// ReadEveryRegister, true when every row was read.
bool ReadWholeCamera(Session& session, const std::string& verb);
// What a row that could not be read shows instead of its byte.
inline constexpr char kUnreadByte[] = "XX";

// Prints every named setting from the cache as NAME=VALUE lines (or one JSON object keyed by
// name), the form `get` prints and `set` takes.
void PrintSettingValues(Session& session);

// A setting's value in JSON: numbers as integers, choices as their tokens, on/off as "on" or "off",
// the read-only texts as texts (a choice code without a token as FormatValue writes it).
nlohmann::ordered_json JsonValue(const camera::Setting& setting, unsigned value);

// The name a row of the register map has in the code ("AgcUpperLimit").
const char* SlotName(int slot);

}  // namespace brelin::ctl
