// Fills a template of brelin-ctl's from the settings table: the bash completion (names and tokens)
// and the manual page (its SETTINGS section), so that neither lists a name, a register or a value
// the program does not know.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "camera/settings.h"

namespace {

void Replace(std::string& text, const std::string& key, const std::string& value) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
}

// Text as one roff line: backslashes and hyphens escaped, and no control character at its start.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// One tagged paragraph a setting: its name, then its values and register, then what it does.
std::string ManualEntries() {
  std::string text;
  for (const brelin::camera::Setting& setting : brelin::camera::kSettings) {
    const bool read_only = setting.kind == brelin::camera::Kind::kText;
    text += ".TP\n.B " + Roff(setting.name) + "\n";
    text += Roff((read_only ? std::string("read-only") : brelin::camera::AcceptedValues(setting)) +
                 "; register " + brelin::camera::RegisterText(setting) + ".") +
            "\n";
    text += Roff(std::string(setting.summary)) + "\n";
  }
  if (!text.empty()) text.pop_back();
  return text;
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
  Replace(text, "@BRELIN_SETTINGS_MANUAL@", ManualEntries());

  std::ofstream out(argv[2]);
  out << text;
  return out ? 0 : 1;
}
