// Reading the whole camera, shared by the verbs that show it: dump, list and reset.
#pragma once

#include <string>

namespace brelin::ctl {

class Session;

// Reads every readable row of the register map into the cache, in map order and with the pauses
// of the panel's Connect. On a failed row: says which register on stderr (after the bus error)
// and returns false; the rows after it are not read.
bool ReadWholeCamera(Session& session, const std::string& verb);

// Prints every named setting from the cache as NAME=VALUE lines (or one JSON object keyed by
// name), the form `get` prints and `set` takes.
void PrintSettingValues(Session& session);

}  // namespace brelin::ctl
