// Writes brelin-ctl's bash completion from its template, with the settings table's names and
// tokens filled in, so that the completion never lists a name the program does not know.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "camera/settings.h"

namespace {

void Replace(std::string& text, const std::string& key, const std::string& value) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: completion_gen TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();

  using brelin::camera::Kind;
  std::string settings, writable, values;
  for (const brelin::camera::Setting& setting : brelin::camera::kSettings) {
    const std::string name(setting.name);
    settings += (settings.empty() ? "" : " ") + name;
    if (setting.kind == Kind::kText) continue;
    writable += (writable.empty() ? "" : " ") + name;
    std::string tokens;
    if (setting.kind == Kind::kOnOff) tokens = "on off";
    for (const brelin::camera::Item& item : setting.items) {
      tokens += (tokens.empty() ? "" : " ") + std::string(item.token);
    }
    if (!tokens.empty()) values += "    " + name + ") echo \"" + tokens + "\" ;;\n";
  }
  if (!values.empty()) values.pop_back();
  Replace(text, "@BRELIN_SETTINGS@", settings);
  Replace(text, "@BRELIN_WRITABLE@", writable);
  Replace(text, "@BRELIN_VALUES@", values);

  std::ofstream out(argv[2]);
  out << text;
  return out ? 0 : 1;
}
