// The verbs that act on the camera as a whole: save, reset, blemish and push-to-white.
#include <memory>
#include <string>

#include "camera/operations.h"
#include "camera/settings.h"
#include "camera/texts.h"
#include "cli/command_set.h"
#include "cli/readback.h"
#include "cli/session.h"
#include "link/camera_link.h"
#include "link/hex_byte.h"
#include "link/register_map.h"

namespace brelin::ctl {
namespace {

// Runs one camera-wide operation per call and turns its result into text, JSON and an exit status.
// The registration at the end ties each verb to a handler, which gets the session once the command
// line has been parsed. Save and reset share one path: the question first, then a progress line
// around a single command. Blemish start and push-to-white tell a run that did not start from one
// whose result was not read. A failed operation is reported through the session and gives a
// failure status, while a question nobody can answer is thrown as a usage error.
struct ConfirmOptions {
  bool yes = false;
};

// Asks the panel's question on a terminal; without one, only --yes goes ahead. Throws before
// anything is sent; false when the user answered Cancel.
bool Confirmed(Session& session, const ConfirmOptions& options, const std::string& verb,
               const char* question) {
  // Tested before the terminal, so that a script with --yes gets through where nobody can answer.
  if (options.yes) return true;
  if (!session.CanAsk()) {
    throw UsageError(verb + ": no terminal to ask on; add --yes to " + verb + " without asking");
  }
  return session.link().Confirm(question);
}

// Save and reset alike: the panel's question, then one system command with its pause shown. False,
// after saying why, when the user cancelled or the command was not sent. The progress line is
// gone before the caller prints what the camera did.
bool ConfirmedSystemCommand(Session& session, const ConfirmOptions& options,
                            const std::string& verb, const char* question,
                            const char* progress_label, std::uint8_t (*command)(CameraLink&)) {
  if (!Confirmed(session, options, verb, question)) {
    session.Error(verb + ": cancelled; nothing was sent");
    return false;
  }
  // Created after the answer, so the progress line covers the command's own pause and does not run
  // while the user is still deciding.
  Session::Progress progress(session, progress_label, kSystemCommandMs);
  if (command(session.link()) != 0) {
    session.Error(verb + ": the command was not sent to the camera");
    return false;
  }
  return true;
}

int Save(Session& session, const ConfirmOptions& options) {
  if (!ConfirmedSystemCommand(session, options, "save", camera::kSaveQuestion, "saving",
                              camera::SaveSettings)) {
    return kExitFailure;
  }
  // JSON is tested first, so --json with --quiet still prints the object; --quiet silences the
  // sentence alone.
  if (session.json()) {
    session.PrintJson({{"saved", true}});
  } else if (!session.quiet()) {
    session.out() << "The camera keeps its current settings over a power cycle.\n";
  }
  return kExitOk;
}

int Reset(Session& session, const ConfirmOptions& options) {
  if (!ConfirmedSystemCommand(session, options, "reset", camera::kResetQuestion,
                              "loading the defaults", camera::LoadDefaultSettings)) {
    return kExitFailure;
  }
  // What the camera loaded, read back as the panel's refresh after RESET does.
  if (!ReadWholeCamera(session, "reset")) {
    // The command has already gone through here and the message says so. The status is still a
    // failure, because the values this verb prints are not known.
    session.Error("reset: the camera loaded its defaults, but they were not read back");
    return kExitFailure;
  }
  PrintSettingValues(session);
  return kExitOk;
}

// Gives the two-digit hex address that messages show. The argument is a row of the register map,
// such as BlemishCommand, and not a bus address; it must be a valid row, as it goes straight into
// the table.
std::string RegisterOf(int slot) {
  return Hex2(kRegisterMap[static_cast<std::size_t>(slot)].register_address);
}

int BlemishStart(Session& session) {
  std::uint8_t byte = 0;
  camera::CommandRun run = camera::CommandRun::kDone;
  {
    // The inner block ends the progress line before a result or an error is printed; run and byte
    // live outside it because the tests below need them.
    Session::Progress progress(session, "blemish correction", kBlemishRunMs);
    run = camera::StartBlemishCorrection(session.slots(), byte);
  }
  if (run == camera::CommandRun::kNotStarted) {
    session.Error("blemish start: register " + RegisterOf(BlemishCommand) +
                  " was not written; the correction was not started");
    return kExitFailure;
  }
  if (run == camera::CommandRun::kNoResult) {
    session.Error("blemish start: the result in register " + RegisterOf(BlemishCommand) +
                  " was not read");
    return kExitFailure;
  }
  // Both unsuccessful runs have returned by now, so byte is the camera's own report. The decoded
  // fields and the text are made from that same byte.
  const camera::BlemishResult result = camera::DecodeBlemishResult(byte);
  const std::string text = camera::BlemishResultText(byte);
  if (session.json()) {
    session.PrintJson({{"result", text}, {"ok", result.ok}, {"count", result.count}});
  } else {
    session.out() << text << '\n';
  }
  // A correction the camera reports as failed is a camera failure for a script.
  return result.ok ? kExitOk : kExitFailure;
}

// A nonzero return counts as not sent. In plain mode success prints nothing, even without --quiet,
// and the exit status is the answer.
int BlemishClear(Session& session) {
  if (camera::ClearBlemishes(session.slots()) != 0) {
    session.Error("blemish clear: the command was not sent to the camera");
    return kExitFailure;
  }
  if (session.json()) session.PrintJson({{"cleared", true}});
  return kExitOk;
}

int PushToWhite(Session& session) {
  camera::PushToWhiteGains gains;
  camera::CommandRun run = camera::CommandRun::kDone;
  {
    // Steps times the pause of one step is the expected run time in milliseconds, the wait the
    // help text gives as 7 s.
    Session::Progress progress(session, "push-to-white", kPushToWhiteSteps * kPushToWhiteStepMs);
    // The step callback does nothing, since the progress object shows the wait; the gains come
    // back through the last argument.
    run = camera::PushToWhite(
        session.slots(), camera::Basis::kFresh, [](int) {}, gains);
  }
  if (run == camera::CommandRun::kNotStarted) {
    session.Error("push-to-white: register " + RegisterOf(camera::Get(camera::Id::kWb).slot) +
                  " was not read or written; the measurement was not started");
    return kExitFailure;
  }
  if (run == camera::CommandRun::kNoResult) {
    session.Error("push-to-white: the gains it found (registers " +
                  RegisterOf(camera::kPushToWhiteGains.red) + " and " +
                  RegisterOf(camera::kPushToWhiteGains.blue) + ") were not read");
    return kExitFailure;
  }
  const camera::Setting& red = camera::Get(camera::Id::kWbRed1);
  const camera::Setting& blue = camera::Get(camera::Id::kWbBlue1);
  const std::string red_text = camera::FormatValue(red, gains.red);
  const std::string blue_text = camera::FormatValue(blue, gains.blue);
  // JSON carries the gains as they were read, plain output the text FormatValue makes of them.
  // Both use the setting's name as the key.
  if (session.json()) {
    session.PrintJson({{std::string(red.name), gains.red}, {std::string(blue.name), gains.blue}});
  } else {
    session.out() << red.name << '=' << red_text << '\n' << blue.name << '=' << blue_text << '\n';
  }
  return kExitOk;
}

}  // namespace

void RegisterMaintenanceCommands(CommandSet& commands) {
  CLI::App& root = commands.root();

  // Shared, because CLI11 keeps a reference to the flag and writes it during parsing, after this
  // function has returned. The handler's copy of the pointer keeps the object alive until then.
  auto save = std::make_shared<ConfirmOptions>();
  CLI::App* save_command = commands.Add(
      root, "save", "Make the camera keep its current settings over a power cycle (asks first)",
      [save](Session& session) { return Save(session, *save); });
  save_command->add_flag("-y,--yes", save->yes, "do not ask (needed without a terminal)");

  auto reset = std::make_shared<ConfirmOptions>();
  CLI::App* reset_command = commands.Add(
      root, "reset", "Make the camera load its default settings and print them (asks first)",
      [reset](Session& session) { return Reset(session, *reset); });
  reset_command->add_flag("-y,--yes", reset->yes, "do not ask (needed without a terminal)");

  CLI::App* blemish = commands.AddGroup(root, "blemish", "The camera's blemish correction");
  commands.Add(*blemish, "start", "Run the correction (5 s) and print OK:n or FAIL:n",
               BlemishStart);
  commands.Add(*blemish, "clear", "Clear what the correction found", BlemishClear);

  commands.Add(root, "push-to-white",
               "Let the camera measure a white card (7 s) and print the gains it found",
               PushToWhite);
}

}  // namespace brelin::ctl
