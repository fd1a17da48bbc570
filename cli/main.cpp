// brelin-ctl: the camera from the command line, for scripts, test benches and production lines.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "brelin_version.h"
#include "cli/boards.h"
#include "cli/command_set.h"
#include "cli/output.h"
#include "cli/session.h"
#include "link/device.h"
#include "link/program_name.h"

namespace {

using brelin::ctl::CommandSet;

// Every group of verbs, each in its own source file.
constexpr void (*kCommandGroups[])(CommandSet&) = {
    brelin::ctl::RegisterBusCommands,
    brelin::ctl::RegisterSettingCommands,
    brelin::ctl::RegisterMaintenanceCommands,
    brelin::ctl::RegisterProfileCommands,
};

constexpr char kFooter[] =
    "Environment: BRELIN_I2C_DEVICE (the default of --device), BRELIN_I2C_TRACE (the default of\n"
    "--trace), BRELIN_SIM_ADDRESS, BRELIN_SIM_REGISTERS, BRELIN_SIM_FAULTS, BRELIN_SIM_BLEMISH "
    "and\n"
    "BRELIN_SIM_PAUSES (the simulated camera).\n"
    "Exit status: 0 success, 1 the bus or the camera failed (or standard output could not be\n"
    "written), 2 a usage error (nothing was sent), 130/143 stopped by SIGINT/SIGTERM.\n"
    "See brelin-ctl(1).";

int Run(int argc, char** argv, std::ostream& out) {
  using namespace brelin::ctl;
  // The link's advice about the bus then speaks as brelin-ctl.
  brelin::SetProgramName(kProgramName);
  CLI::App app("Reads and sets the Brelin camera over its I2C bus.", kProgramName);
  app.set_version_flag("--version", std::string(kProgramName) + " " + brelin::kVersion);
  app.require_subcommand(1);
  // The global options may also follow the verb: brelin-ctl get brightness --json.
  app.fallthrough();
  app.footer(kFooter);

  GlobalOptions options;
  app.add_option("-d,--device", options.devices,
                 "the bus: " + brelin::DeviceNamesHelp() +
                     "; auto unless BRELIN_I2C_DEVICE is set; given more than once, or all "
                     "(every USB-I2C board), apply, verify, export, diff and get run on every "
                     "board at once")
      ->type_name(brelin::DeviceNamesUsage() + "|all")
      ->allow_extra_args(false);
  app.add_option("-a,--address", options.address, "the camera's 8-bit bus address in hex")
      ->type_name("AA")
      ->capture_default_str();
  app.add_option("--trace", options.trace, "append the bus trace to FILE (as BRELIN_I2C_TRACE)")
      ->type_name("FILE");
  app.add_option("--log", options.log,
                 "append one JSON line per command and camera to FILE (shared by several runs)")
      ->type_name("FILE");
  app.add_flag("--json", options.json, "machine-readable output");
  app.add_flag("-q,--quiet", options.quiet, "no progress and no confirmations of success");

  CommandSet commands(app);
  for (auto add_group : kCommandGroups) add_group(commands);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, out, std::cerr);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, std::cerr);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, std::cerr);
  } catch (const CLI::ParseError& e) {
    std::string problem = e.what();
    // CLI11 says only that a subcommand is required when the first word is none.
    if (app.get_subcommands().empty() && !app.remaining().empty()) {
      problem = "'" + app.remaining().front() + "' is no command; the commands are";
      for (const CLI::App* command : app.get_subcommands({})) problem += " " + command->get_name();
    } else if (!app.get_subcommands().empty()) {
      // Below a group ("blemish foo"), name the word that is no verb of it.
      const CLI::App* group = app.get_subcommands().front();
      std::vector<std::string> rest = group->remaining();
      if (rest.empty()) rest = app.remaining();
      if (!group->get_subcommands({}).empty() && group->get_subcommands().empty() &&
          !rest.empty()) {
        problem = "'" + rest.front() + "' is no verb of " + group->get_name() + "; they are";
        for (const CLI::App* verb : group->get_subcommands({})) problem += " " + verb->get_name();
      }
    }
    std::cerr << kProgramName << ": " << problem << "\n"
              << "Run with --help for more information." << std::endl;
    return kExitUsage;
  }
  const Action* action = commands.Chosen();
  if (action == nullptr) {
    std::cerr << kProgramName << ": no command given; run with --help" << std::endl;
    return kExitUsage;
  }
  InstallStopSignals();
  return RunOnBoards(options, commands.ChosenName(), *action, out, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard output must stay closed for the output, and
  // never become the trace.
  brelin::ctl::ReserveStandardDescriptors();
  brelin::ctl::FdOutput buffer(1);
  std::ostream out(&buffer);
  int status = Run(argc, argv, out);
  out.flush();
  if (buffer.error() != 0) {
    // As cat: output that did not arrive is a failure.
    std::cerr << brelin::ctl::kProgramName << ": write error: " << std::strerror(buffer.error())
              << std::endl;
    if (status == brelin::ctl::kExitOk) status = brelin::ctl::kExitFailure;
  }
  return status;
}
