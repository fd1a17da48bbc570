// The subcommands of brelin-ctl: each group registers its verbs and what they do.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brelin::ctl {

class Session;

// What a subcommand does once the whole command line has parsed; returns the exit status.
using Action = std::function<int(Session& session)>;

// The command tree: CLI11 parses, and the action of the subcommand that was chosen runs after
// parsing, so that a usage error anywhere on the line stops the run before the bus is touched.
class CommandSet {
 public:
  explicit CommandSet(CLI::App& root) : root_(root) {}

  CLI::App& root() { return root_; }
  // A verb below parent (the root, or a group such as "blemish") whose action runs when chosen.
  CLI::App* Add(CLI::App& parent, const std::string& name, const std::string& description,
                Action action);
  // A verb that only groups others ("blemish start", "blemish clear").
  CLI::App* AddGroup(CLI::App& parent, const std::string& name, const std::string& description);

  // The action of the subcommand the parsed line chose, or null when none was chosen.
  const Action* Chosen() const;
  // Its name, with its group's ("blemish start"), or "".
  std::string ChosenName() const;

 private:
  CLI::App& root_;
  std::vector<std::pair<CLI::App*, Action>> actions_;
};

// Each group lives in its own source file. A new group adds its Register function here and to
// kCommandGroups in main.cpp.
void RegisterBusCommands(CommandSet& commands);          // scan, dump, read, write
void RegisterSettingCommands(CommandSet& commands);      // info, list, get, set
void RegisterMaintenanceCommands(CommandSet& commands);  // save, reset, blemish, push-to-white
void RegisterProfileCommands(CommandSet& commands);      // export, apply, diff

}  // namespace brelin::ctl
