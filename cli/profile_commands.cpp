// The verbs on settings profiles: export, apply, diff and verify.
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "camera/profile.h"
#include "camera/settings.h"
#include "cli/boards.h"
#include "cli/command_set.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/sha256.h"
#include "link/camera_link.h"
#include "link/register_map.h"

namespace brelin::ctl {
namespace {

// Moves settings between a camera's registers and a TOML profile, and compares the two. Apply,
// diff and verify check the profile first, so a bad one is thrown as a usage error before the
// camera is read. Each verb then reads the full set of registers into one image and works from
// that. Apply plans its writes from the image, keeps a backup, writes and reads back; diff and
// verify share one comparison and differ in wording and exit status. The handlers fill the
// session's log entry as they go, so a new early return has to set its outcome first.
constexpr char kStdin[] = "-";
// Stands for the dash in messages and in the log, where a bare "-" would say little.
constexpr char kStdinName[] = "<stdin>";

// An empty file, the state when no FILE was given, means standard output, and so does a dash.
// no_clobber picks the mode in which a file is created, so it changes nothing for standard output.
struct ExportOptions {
  std::string file;
  bool no_clobber = false;
};

// force skips the question about another camera and nothing else. no_backup skips the copy taken
// before writing. dry_run ends the run after the plan, ahead of both backup and writes. An empty
// backup_dir puts the backup beside the profile.
struct ApplyOptions {
  std::string file;
  bool force = false;
  bool no_backup = false;
  bool dry_run = false;
  std::string backup_dir;
};

struct CompareOptions {
  std::string file;
};

// What one full read of the camera pauses, for the progress line.
int FullReadMs() {
  int total = 0;
  for (const RegisterDescriptor& row : kRegisterMap) {
    // Every row costs its fixed pause, and a readable one adds a request and a receive. Three rows
    // of which two are readable give three row pauses plus two of request and receive. The sum
    // feeds the progress line and limits nothing.
    total += kReadAllRowMs + (row.readable != 0 ? kReadRequestMs + kReadReceiveMs : 0);
  }
  return total;
}

// Says where a written profile came from: program and version, adapter, and bus address. Export
// and the backup both use it, so the two kinds of file describe their source alike.
camera::ProfileOrigin Origin(Session& session) {
  return {.program = std::string(kProgramName) + " " + BRELIN_VERSION,
          .device = session.adapter().Describe(),
          .address = session.bus_address()};
}

// Reads the whole camera; the log learns its type and version.
bool ReadCamera(Session& session, camera::RegisterBytes& bytes) {
  Session::Progress progress(session, "reading the camera", FullReadMs());
  if (camera::ReadCamera(session.slots(), bytes) != 0) return false;
  // Set only after a complete read; after a failed one the bytes could not be taken for the
  // camera's type and version.
  session.log_entry().camera_type = camera::CameraTypeText(bytes[CameraIdent]);
  session.log_entry().software_version = camera::VersionText(bytes[SoftwareVersion]);
  return true;
}

// The profile FILE names (standard input for -, a pipe or a FIFO too). A file that cannot be read
// or is no valid profile throws UsageError before anything is sent.
camera::Profile ReadProfileArgument(Session& session, const std::string& verb,
                                    const std::string& file) {
  if (file.empty()) throw UsageError(verb + ": the profile's path is empty");
  camera::Profile profile;
  camera::ProfileError error;
  std::string text;
  // A dash reads the open descriptor, anything else goes by path. Both calls also hand back the
  // text, which the hash below needs.
  const bool read = file == kStdin ? camera::ReadProfileDescriptor(STDIN_FILENO, kStdinName,
                                                                   profile, error, &text)
                                   : camera::ReadProfileFile(file, profile, error, &text);
  // Name and hash are stored before a failure is thrown, so the entry identifies a rejected
  // profile too. The hash covers the text and not the settings: the same values with another
  // layout or comment give another hash.
  session.log_entry().profile = file == kStdin ? kStdinName : file;
  session.log_entry().profile_sha256 = Sha256Hex(text);
  if (!read) throw UsageError(error.Message());
  return profile;
}

// The name a profile written for one of several boards gets: camera.toml on sim:2 is
// camera-sim-2.toml.
std::string PerBoard(Session& session, const std::string& file) {
  // With a single board the name stays exactly as the user typed it.
  return session.one_of_several() ? BoardFile(file, session.device()) : file;
}

// Writes the backup under a name nobody has: "NAME.backup-20250101-120000.toml" beside the
// profile (in the working directory for standard input, in DIR with --backup-dir), else with -2,
// -3, ... after it. The name is claimed by link(2), so that two applies at the same second never
// replace each other's backup. Empty, with `error` set, when it could not be written.
std::string WriteBackup(Session& session, const ApplyOptions& options,
                        const camera::RegisterBytes& before, std::string& error) {
  namespace fs = std::filesystem;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills this function's own struct. The static one behind localtime would be shared
  // between boards that are applied at once.
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // Standard input has no path, so a fixed name takes its place; its parent path is empty, which
  // leads to the working directory. For profiles/camera.toml the directory is profiles and the
  // stem camera, which gives profiles/camera.backup-20250101-120000.toml.
  const fs::path base = options.file == kStdin ? fs::path("brelin-camera") : fs::path(options.file);
  const fs::path dir =
      options.backup_dir.empty() ? base.parent_path() : fs::path(options.backup_dir);
  std::string stem = base.stem().string() + ".backup-";
  // Boards applied together share the profile and often the second, so the device in the name
  // shows which backup belongs to which board.
  if (session.one_of_several()) stem += BoardFileName(session.device()) + "-";
  stem += stamp;
  const camera::Profile backup = camera::BackupFromBytes(before);
  for (int n = 1; n < 1000; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".toml";
    const std::string path = (dir.empty() ? fs::path(name) : dir / name).string();
    int code = 0;
    if (camera::WriteProfileFile(path, backup, Origin(session), error, camera::FileMode::kNew,
                                 &code)) {
      return path;
    }
    // A taken name is the one error worth another try, with the suffixes -2 to -999. Any other
    // error, such as a missing directory, would meet the next name as well, so the loop ends and
    // error keeps the reason.
    if (code != EEXIST) return {};
  }
  error = "no free backup name";
  return {};
}

// Starts from array(), so that an empty list prints as [] and not as null. The names keep the
// order of the ids.
nlohmann::ordered_json Names(const std::vector<camera::Id>& ids) {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  for (camera::Id id : ids) names.push_back(std::string(camera::Get(id).name));
  return names;
}

// Translates map rows into bus addresses, so that the output carries no internal index. JSON has
// them as numbers: address 2A, as the plain table prints it, appears here as 42.
nlohmann::ordered_json Registers(const std::vector<int>& slots) {
  nlohmann::ordered_json registers = nlohmann::ordered_json::array();
  for (int slot : slots) registers.push_back(kRegisterMap[slot].register_address);
  return registers;
}

// These words go into the log and the JSON output, so changing one changes what scripts read.
// Without a default label a compiler can warn about a new outcome that has no word here.
const char* OutcomeName(camera::ApplyOutcome outcome) {
  switch (outcome) {
    case camera::ApplyOutcome::kApplied:
      return "applied";
    case camera::ApplyOutcome::kMismatch:
      return "mismatch";
    case camera::ApplyOutcome::kReadFailed:
      return "read-failed";
    case camera::ApplyOutcome::kRefused:
      return "refused";
    case camera::ApplyOutcome::kBusFailure:
      return "bus-failure";
    case camera::ApplyOutcome::kInterrupted:
      return "interrupted";
  }
  return "";
}

int Export(Session& session, const ExportOptions& options) {
  const bool to_stdout = options.file.empty() || options.file == kStdin;
  // Checked before the camera is read: profiles of several boards on one stream would run into
  // each other.
  if (to_stdout && session.one_of_several()) {
    throw UsageError("export: several boards need a FILE, written once per board");
  }
  camera::RegisterBytes bytes{};
  if (!ReadCamera(session, bytes)) {
    session.Error("export: the camera could not be read; no profile was written");
    return kExitFailure;
  }
  const camera::Profile profile = camera::ProfileFromBytes(bytes);
  if (to_stdout) {
    // TOML even with --json, since the profile itself is the output here. A JSON object around or
    // after it would spoil the file it is redirected to.
    session.out() << camera::FormatProfile(profile, Origin(session));
    return kExitOk;
  }
  const std::string file = PerBoard(session, options.file);
  // The name after the board's part was added, so each board's log entry points to its own file.
  session.log_entry().profile = file;
  std::string error;
  if (!camera::WriteProfileFile(
          file, profile, Origin(session), error,
          options.no_clobber ? camera::FileMode::kNew : camera::FileMode::kReplace)) {
    session.Error("export: " + error);
    return kExitFailure;
  }
  if (session.json()) {
    session.PrintJson({{"file", file}});
  } else if (!session.quiet()) {
    session.out() << "Wrote " << file << "\n";
  }
  return kExitOk;
}

// The other camera's question, answered by --force, the terminal or nobody (false).
bool AnotherCameraAccepted(Session& session, const ApplyOptions& options,
                           const camera::RegisterBytes& before, const camera::Profile& profile,
                           bool& said_why) {
  // No question means nothing to accept, and apply goes on without a word. With a question,
  // --force answers it before the terminal is considered.
  const auto question = camera::OtherCameraQuestion(before, profile);
  if (!question || options.force) return true;
  // Standard input that carried the profile cannot also carry the answer.
  if (options.file == kStdin || !session.CanAsk()) {
    // Cuts the closing question off, as nobody can answer it, and keeps the statements before it.
    // In "X differs. Apply it?" the last ". " is at 9, so the first 10 characters remain: "X
    // differs."
    session.Error("apply: " + question->substr(0, question->rfind(". ") + 1) +
                  " Add --force to apply it anyway.");
    // Tells the caller that the reason is already printed. After a Cancel at the terminal it stays
    // false, and the caller reports the cancellation itself.
    said_why = true;
    return false;
  }
  return session.link().Confirm(*question);
}

// The plan, as --dry-run shows it: what would be written, nothing sent.
int PrintPlan(Session& session, const std::vector<camera::PlannedWrite>& plan,
              const std::vector<camera::Id>& changed, const std::string& name) {
  // JSON comes before the test for an empty plan, so a script gets the same object either way,
  // with an empty list of writes when there is nothing to do.
  if (session.json()) {
    nlohmann::ordered_json writes = nlohmann::ordered_json::array();
    for (const camera::PlannedWrite& write : plan) {
      writes.push_back({{"register", kRegisterMap[write.slot].register_address},
                        {"before", write.before},
                        {"byte", write.byte}});
    }
    session.PrintJson({{"outcome", "dry-run"}, {"changed", Names(changed)}, {"writes", writes}});
    return kExitOk;
  }
  if (plan.empty()) {
    session.out() << name
                  << ": the camera already holds these settings; nothing would be written\n";
    return kExitOk;
  }
  std::vector<std::vector<std::string>> rows = {{"REG", "NOW", "WRITE", "SETTINGS"}};
  for (const camera::PlannedWrite& write : plan) {
    std::string settings = camera::RegisterNames({write.slot});
    // Keeps what stands between the brackets, because the address has a column of its own: a text
    // like "2A (x, y)" becomes "x, y" once the closing bracket is popped.
    settings = settings.substr(settings.find('(') + 1);
    settings.pop_back();
    rows.push_back({Hex2(kRegisterMap[write.slot].register_address), Hex2(write.before),
                    Hex2(write.byte), settings});
  }
  PrintTable(session.out(), rows);
  return kExitOk;
}

// Read, plan, keep a backup, write, read back: each step on its own, each report after it.
int Apply(Session& session, const ApplyOptions& options) {
  const camera::Profile profile = ReadProfileArgument(session, "apply", options.file);
  const std::string name = options.file == kStdin ? kStdinName : options.file;
  // Gathers the whole run: the image before, the changed settings, and what writing and reading
  // back add. The log, the JSON object and the messages are drawn from it.
  camera::ApplyReport report;

  // Read.
  if (!ReadCamera(session, report.before)) {
    report.outcome = camera::ApplyOutcome::kReadFailed;
    session.log_entry().outcome = OutcomeName(report.outcome);
    session.Error("apply: " + camera::DescribeApply(report, name));
    return kExitFailure;
  }
  bool said_why = false;
  if (!AnotherCameraAccepted(session, options, report.before, profile, said_why)) {
    session.log_entry().outcome = OutcomeName(camera::ApplyOutcome::kRefused);
    if (!said_why) session.Error("apply: cancelled; nothing was written");
    return kExitFailure;
  }

  // Plan.
  const std::vector<camera::PlannedWrite> plan =
      camera::PlanApply(report.before, profile, &report.changed);
  // Comes after the read and the question about another camera, so a dry run can still fail or be
  // refused there. It must stay ahead of the backup and the writes.
  if (options.dry_run) {
    session.log_entry().outcome = "dry-run";
    return PrintPlan(session, plan, report.changed, name);
  }

  // Keep what was there; the line naming the backup is out before the first write.
  std::string backup;
  // An empty plan changes nothing on the camera, so there is nothing to restore and no backup file
  // is left behind.
  if (!plan.empty() && !options.no_backup) {
    std::string error;
    backup = WriteBackup(session, options, report.before, error);
    // An empty path means that no backup exists. Stopping here leaves the camera unchanged; going
    // on would overwrite settings nobody has a copy of.
    if (backup.empty()) {
      session.log_entry().outcome = OutcomeName(camera::ApplyOutcome::kRefused);
      session.Error("apply: no backup (" + error +
                    "); nothing was written. --no-backup applies without one");
      return kExitFailure;
    }
    // Shown even with --quiet, because the path is what the user needs to go back. With --json it
    // is in the backup field instead.
    if (!session.json()) {
      session.out() << "Backup of the settings as they were: " << backup << "\n";
    }
    // Output is buffered, so a process ended during the writes would otherwise take the name of
    // the backup with it.
    session.out().flush();
  }

  // Write, then read back, each stopping after the access under way when a signal came.
  const camera::StopFunction stop = [] { return StopSignal() != 0; };
  {
    // Counts one write and one read back per planned register, each followed by its own slot
    // pause, hence kAfterSlotMs twice. Two registers take twice the sum in brackets, an empty plan
    // 0.
    Session::Progress writing(
        session, "applying",
        static_cast<int>(plan.size()) * (kWriteRequestMs + kWriteDataMs + kAfterSlotMs +
                                         kReadRequestMs + kReadReceiveMs + kAfterSlotMs));
    // Reading back follows only when WritePlan returns true. Otherwise it is skipped, and the
    // report goes on as WritePlan left it.
    if (camera::WritePlan(session.slots(), plan, stop, report)) {
      camera::ReadBack(session.slots(), stop, report);
    }
  }
  if (report.outcome == camera::ApplyOutcome::kBusFailure) {
    // What the camera holds now is not what the cache says: read it all again (a failure here
    // has been shown too).
    camera::RegisterBytes after{};
    // The bytes in after are not used; the read is made for its effect on the cache. The outcome
    // stays a bus failure whether it works or not.
    camera::ReadCamera(session.slots(), after);
  }
  // Taken from what was written and not from the plan, so the log is also right for a run that
  // broke off halfway.
  for (int slot : report.written_slots) {
    session.log_entry().registers.push_back(kRegisterMap[slot].register_address);
  }
  session.log_entry().outcome = OutcomeName(report.outcome);

  if (session.json()) {
    nlohmann::ordered_json mismatches = nlohmann::ordered_json::array();
    for (const camera::Mismatch& mismatch : report.mismatches) {
      mismatches.push_back({{"register", kRegisterMap[mismatch.slot].register_address},
                            {"written", mismatch.written},
                            {"read", mismatch.read}});
    }
    // Printed for every outcome that gets this far, before the switch adds its message. backup is
    // null, not an empty string, when the plan was empty or --no-backup was given.
    session.PrintJson(
        {{"outcome", OutcomeName(report.outcome)},
         {"backup", backup.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(backup)},
         {"written", Names(report.written)},
         {"not-written", Names(report.not_written)},
         {"registers-written", Registers(report.written_slots)},
         {"registers-not-read-back", Registers(report.unverified_slots)},
         {"mismatches", mismatches}});
  }
  switch (report.outcome) {
    case camera::ApplyOutcome::kApplied:
      if (!session.json() && !session.quiet()) {
        session.out() << camera::DescribeApply(report, name) << "\n";
      }
      return kExitOk;
    case camera::ApplyOutcome::kInterrupted:
      session.Error("apply: stopped by " + SignalName(StopSignal()) + ": " +
                    camera::DescribeApply(report, name));
      // The shell's convention of 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM
      // is 15 and gives 143, as the program's help lists them.
      return kExitSignalBase + StopSignal();
    case camera::ApplyOutcome::kRefused:
    case camera::ApplyOutcome::kReadFailed:
    case camera::ApplyOutcome::kMismatch:
    case camera::ApplyOutcome::kBusFailure:
      session.Error("apply: " + camera::DescribeApply(report, name));
      return kExitFailure;
  }
  return kExitFailure;
}

// As diff(1): 0 when camera and profile agree, 1 when they differ, 2 for trouble.
constexpr int kDiffSame = 0;
constexpr int kDiffDiffer = 1;
// Not the 1 that other verbs return for an unreadable camera, since 1 already means that the two
// differ. A bad profile ends with 2 as well, as a usage error.
constexpr int kDiffTrouble = 2;

// One difference, already as text, so that type, settings and raw registers fit the same table and
// JSON list. Callers take an empty list as agreement, so a row may stand only for a real
// difference.
struct Row {
  std::string name;
  std::string camera;
  std::string profile;
};

// Where camera and profile differ: the camera's type and version where the profile names others,
// every setting the profile names, and the raw registers a backup restores.
std::vector<Row> Compare(const camera::RegisterBytes& bytes, const camera::Profile& profile) {
  std::vector<Row> rows;
  const std::string type = camera::CameraTypeText(bytes[CameraIdent]);
  const std::string version = camera::VersionText(bytes[SoftwareVersion]);
  // A profile that leaves out the type is not held to it, and the version below is treated the
  // same way.
  if (profile.camera_type && *profile.camera_type != type) {
    rows.push_back({"camera-type", type, *profile.camera_type});
  }
  if (profile.software_version && *profile.software_version != version) {
    rows.push_back({"software-version", version, *profile.software_version});
  }
  for (const camera::Difference& difference : camera::CompareWithCamera(bytes, profile)) {
    rows.push_back(
        {std::string(camera::Get(difference.id).name), difference.camera, difference.profile});
  }
  for (int slot = 0; slot < kMapRows; ++slot) {
    const auto& byte = profile.registers[static_cast<std::size_t>(slot)];
    // A raw register counts only if it can be restored, the profile has a byte for it and the
    // camera holds another. With 10 on the camera and 12 in the profile for address 2A, the row
    // reads "register 2A", "10", "12".
    if (camera::Restorable(slot) && byte && *byte != bytes[slot]) {
      rows.push_back({"register " + Hex2(kRegisterMap[slot].register_address), Hex2(bytes[slot]),
                      Hex2(*byte)});
    }
  }
  return rows;
}

void PrintComparison(Session& session, const std::vector<Row>& rows,
                     const camera::RegisterBytes& bytes, const camera::Profile& profile,
                     const char* outcome) {
  if (session.json()) {
    // Turns a type or version the profile does not name into null, which a script can tell from an
    // empty text.
    auto optional = [](const std::optional<std::string>& text) {
      return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json differences = nlohmann::ordered_json::array();
    for (const Row& row : rows) {
      differences.push_back(
          {{"setting", row.name}, {"camera", row.camera}, {"profile", row.profile}});
    }
    session.PrintJson({{"outcome", outcome},
                       {"camera",
                        {{"camera-type", camera::CameraTypeText(bytes[CameraIdent])},
                         {"software-version", camera::VersionText(bytes[SoftwareVersion])}}},
                       {"profile",
                        {{"camera-type", optional(profile.camera_type)},
                         {"software-version", optional(profile.software_version)}}},
                       {"differences", differences}});
    return;
  }
  // Agreement prints no table, not even its heading, so diff stays silent then, as diff(1) does.
  // The JSON form above prints its object in both cases.
  if (rows.empty()) return;
  std::vector<std::vector<std::string>> table = {{"SETTING", "CAMERA", "PROFILE"}};
  for (const Row& row : rows) table.push_back({row.name, row.camera, row.profile});
  PrintTable(session.out(), table);
}

int Diff(Session& session, const CompareOptions& options) {
  const camera::Profile profile = ReadProfileArgument(session, "diff", options.file);
  camera::RegisterBytes bytes{};
  if (!ReadCamera(session, bytes)) {
    session.Error("diff: the camera could not be read");
    session.log_entry().outcome = "read-failed";
    return kDiffTrouble;
  }
  const std::vector<Row> rows = Compare(bytes, profile);
  // Log, output and exit status all follow from whether rows is empty, so the three agree.
  session.log_entry().outcome = rows.empty() ? "same" : "differ";
  PrintComparison(session, rows, bytes, profile, rows.empty() ? "same" : "differ");
  return rows.empty() ? kDiffSame : kDiffDiffer;
}

// The line's pass/fail step: 0 only when the camera is the profile's type and version and holds
// every setting (and register) it names.
int Verify(Session& session, const CompareOptions& options) {
  const camera::Profile profile = ReadProfileArgument(session, "verify", options.file);
  const std::string name = options.file == kStdin ? kStdinName : options.file;
  camera::RegisterBytes bytes{};
  if (!ReadCamera(session, bytes)) {
    // A camera that could not be read ends with the same status as a failed comparison, so a
    // production line treats it as not passed. The message and the logged outcome keep the two
    // cases apart.
    session.Error("verify: " + name + ": the camera could not be read; not verified");
    session.log_entry().outcome = "read-failed";
    return kExitFailure;
  }
  const std::vector<Row> rows = Compare(bytes, profile);
  session.log_entry().outcome = rows.empty() ? "pass" : "fail";
  PrintComparison(session, rows, bytes, profile, rows.empty() ? "pass" : "fail");
  if (!session.json()) {
    if (rows.empty() && !session.quiet()) session.out() << name << ": pass\n";
    // --quiet drops the pass line above but not this one, since a failure is no confirmation of
    // success.
    if (!rows.empty()) session.out() << name << ": fail\n";
  }
  return rows.empty() ? kExitOk : kExitFailure;
}

}  // namespace

void RegisterProfileCommands(CommandSet& commands) {
  CLI::App& root = commands.root();

  auto export_options = std::make_shared<ExportOptions>();
  CLI::App* export_command = commands.Add(
      root, "export",
      "Write the camera's settings as a TOML profile (standard output without FILE; --json "
      "reports the file written, the profile stays TOML)",
      [export_options](Session& session) { return Export(session, *export_options); });
  // Not required, unlike the file of the other verbs here: without it the profile goes to standard
  // output.
  export_command->add_option("file", export_options->file, "the profile to write")
      ->type_name("FILE");
  export_command->add_flag("-n,--no-clobber", export_options->no_clobber,
                           "never replace an existing file (exit 1 instead)");

  auto apply_options = std::make_shared<ApplyOptions>();
  CLI::App* apply_command = commands.Add(
      root, "apply",
      "Put a profile's settings on the camera: only the registers that differ are written, "
      "then read back",
      [apply_options](Session& session) { return Apply(session, *apply_options); });
  apply_command->add_option("file", apply_options->file, "the profile, - for standard input")
      ->type_name("FILE")
      ->required();
  apply_command->add_flag("--force", apply_options->force,
                          "apply a profile of another camera type or software version without "
                          "asking");
  apply_command->add_flag("--no-backup", apply_options->no_backup,
                          "keep no backup of the settings as they were");
  apply_command->add_flag("--dry-run", apply_options->dry_run,
                          "print the registers and bytes it would write; send nothing");
  apply_command
      ->add_option("--backup-dir", apply_options->backup_dir,
                   "write the backup into DIR instead of beside the profile")
      ->type_name("DIR");

  // Diff and verify use the same type but an object each, because CLI11 binds every file option to
  // the variable it was given.
  auto diff_options = std::make_shared<CompareOptions>();
  CLI::App* diff_command = commands.Add(
      root, "diff",
      "The settings where camera and profile differ (a camera of another type or version "
      "differs too)",
      [diff_options](Session& session) { return Diff(session, *diff_options); });
  diff_command->add_option("file", diff_options->file, "the profile, - for standard input")
      ->type_name("FILE")
      ->required();
  // Has a footer of its own because 1 and 2 mean something else here than in the program's general
  // help; keep it in step with the kDiff constants.
  diff_command->footer(
      "Exit status: 0 camera and profile agree, 1 they differ, 2 trouble (a bad profile, a "
      "camera that could not be read).");

  auto verify_options = std::make_shared<CompareOptions>();
  CLI::App* verify_command = commands.Add(
      root, "verify",
      "Pass (exit 0) only when the camera is the profile's type and version and holds every "
      "setting it names",
      [verify_options](Session& session) { return Verify(session, *verify_options); });
  verify_command->add_option("file", verify_options->file, "the profile, - for standard input")
      ->type_name("FILE")
      ->required();
  // An unreadable camera is 1 here and 2 for diff, so the two footers cannot be shared.
  verify_command->footer(
      "Exit status: 0 pass, 1 fail (a difference, or a camera that could not be read), 2 a bad "
      "profile or command line.");
}

}  // namespace brelin::ctl
