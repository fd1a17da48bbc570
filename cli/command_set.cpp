// The command tree's bookkeeping: which parsed subcommand has which action.
#include "cli/command_set.h"

namespace brelin::ctl {

CLI::App* CommandSet::Add(CLI::App& parent, const std::string& name, const std::string& description,
                          Action action) {
  CLI::App* command = parent.add_subcommand(name, description);
  actions_.emplace_back(command, std::move(action));
  return command;
}

CLI::App* CommandSet::AddGroup(CLI::App& parent, const std::string& name,
                               const std::string& description) {
  CLI::App* group = parent.add_subcommand(name, description);
  group->require_subcommand(1);
  return group;
}

const Action* CommandSet::Chosen() const {
  // Only leaves have actions, and at most one leaf of the tree is parsed per run.
  for (const auto& [command, action] : actions_) {
    if (command->parsed()) return &action;
  }
  return nullptr;
}

std::string CommandSet::ChosenName() const {
  for (const auto& [command, action] : actions_) {
    if (!command->parsed()) continue;
    const CLI::App* parent = command->get_parent();
    return parent != nullptr && parent != &root_ ? parent->get_name() + " " + command->get_name()
                                                 : command->get_name();
  }
  return {};
}

}  // namespace brelin::ctl
