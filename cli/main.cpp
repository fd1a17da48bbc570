// brelin-ctl: the camera from the command line, for scripts, test benches and production lines.
#include <CLI/CLI.hpp>
#include <iostream>

#include "brelin_version.h"
#include "cli/command_set.h"
#include "cli/session.h"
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
    "Exit status: 0 success, 1 the bus or the camera failed, 2 a usage error (nothing was sent).\n"
    "See brelin-ctl(1).";

int Run(int argc, char** argv) {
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
  app.add_option("-d,--device", options.device,
                 "the bus: /dev/i2c-N, sim (the simulated camera) or auto (the first USB-I2C "
                 "board; default unless BRELIN_I2C_DEVICE is set)")
      ->type_name("PATH|sim|auto");
  app.add_option("-a,--address", options.address, "the camera's 8-bit bus address in hex")
      ->type_name("AA")
      ->capture_default_str();
  app.add_option("--trace", options.trace, "append the bus trace to FILE (as BRELIN_I2C_TRACE)")
      ->type_name("FILE");
  app.add_flag("--json", options.json, "machine-readable output");
  app.add_flag("-q,--quiet", options.quiet, "no progress and no confirmations of success");

  CommandSet commands(app);
  for (auto add_group : kCommandGroups) add_group(commands);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string problem = e.what();
    // CLI11 says only that a subcommand is required when the first word is none.
    if (app.get_subcommands().empty() && !app.remaining().empty()) {
      problem = "'" + app.remaining().front() + "' is no command; the commands are";
      for (const CLI::App* command : app.get_subcommands({})) problem += " " + command->get_name();
    }
    std::cerr << kProgramName << ": " << problem << "\n"
              << "Run with --help for more information." << std::endl;
    return kExitUsage;
  }
  options.device_given = app.get_option("--device")->count() > 0;

  Session session(options, std::cout, std::cerr);
  try {
    session.CheckOptions();
    const Action* action = commands.Chosen();
    if (action == nullptr) throw UsageError("no command given; run with --help");
    const int status = (*action)(session);
    // An operation that goes on after a failed transfer (as the panel's blemish start and
    // push-to-white do) has still failed for a script.
    return status == kExitOk && session.messages_shown() > 0 ? kExitFailure : status;
  } catch (const UsageError& e) {
    session.Error(e.what());
    return kExitUsage;
  }
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
