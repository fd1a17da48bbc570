// The verbs on settings profiles: export, apply and diff.
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "camera/profile.h"
#include "camera/settings.h"
#include "cli/command_set.h"
#include "cli/session.h"
#include "link/camera_link.h"
#include "link/register_map.h"

namespace brelin::ctl {
namespace {

constexpr char kStdin[] = "-";
constexpr char kStdinName[] = "<stdin>";

struct ExportOptions {
  std::string file;
};

struct ApplyOptions {
  std::string file;
  bool force = false;
  bool no_backup = false;
};

struct DiffOptions {
  std::string file;
};

// What one full read of the camera pauses, for the progress line.
int FullReadMs() {
  int total = 0;
  for (const RegisterDescriptor& row : kRegisterMap) {
    total += kReadAllRowMs + (row.readable != 0 ? kReadRequestMs + kReadReceiveMs : 0);
  }
  return total;
}

camera::ProfileOrigin Origin(Session& session) {
  return {.program = std::string(kProgramName) + " " + BRELIN_VERSION,
          .device = session.adapter().Describe(),
          .address = session.bus_address()};
}

bool ReadCamera(Session& session, camera::RegisterBytes& bytes) {
  Session::Progress progress(session, "reading the camera", FullReadMs());
  return camera::ReadCamera(session.slots(), bytes) == 0;
}

// The profile FILE names (standard input for -). A file that cannot be read or is no valid
// profile throws UsageError before anything is sent.
camera::Profile ReadProfileArgument(const std::string& file) {
  camera::Profile profile;
  camera::ProfileError error;
  bool read = false;
  if (file == kStdin) {
    std::string text;
    char buffer[4096];
    while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
      text.append(buffer, static_cast<std::size_t>(std::cin.gcount()));
      if (text.size() > camera::kMaxProfileBytes) {
        throw UsageError(std::string(kStdinName) + ": larger than a profile can be");
      }
    }
    read = camera::ParseProfile(text, kStdinName, profile, error);
  } else {
    read = camera::ReadProfileFile(file, profile, error);
  }
  if (!read) throw UsageError(error.Message());
  return profile;
}

// "NAME.backup-20250101-120000.toml" beside the profile (in the working directory for a profile
// from standard input), never one that exists already.
std::string BackupPath(const std::string& profile) {
  namespace fs = std::filesystem;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  fs::path base = profile == kStdin ? fs::path("brelin-camera") : fs::path(profile);
  const fs::path dir = base.parent_path();
  const std::string stem = base.stem().string() + ".backup-" + stamp;
  for (int n = 1;; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".toml";
    const fs::path path = dir.empty() ? fs::path(name) : dir / name;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return path.string();
  }
}

nlohmann::ordered_json Names(const std::vector<camera::Id>& ids) {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  for (camera::Id id : ids) names.push_back(std::string(camera::Get(id).name));
  return names;
}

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
  }
  return "";
}

int Export(Session& session, const ExportOptions& options) {
  camera::RegisterBytes bytes{};
  if (!ReadCamera(session, bytes)) {
    session.Error("export: the camera could not be read; no profile was written");
    return kExitFailure;
  }
  const camera::Profile profile = camera::ProfileFromBytes(bytes);
  if (options.file.empty() || options.file == kStdin) {
    session.out() << camera::FormatProfile(profile, Origin(session));
    return kExitOk;
  }
  std::string error;
  if (!camera::WriteProfileFile(options.file, profile, Origin(session), error)) {
    session.Error("export: " + error);
    return kExitFailure;
  }
  if (session.json()) {
    session.PrintJson({{"file", options.file}});
  } else if (!session.quiet()) {
    session.out() << "Wrote " << options.file << "\n";
  }
  return kExitOk;
}

int Apply(Session& session, const ApplyOptions& options) {
  const camera::Profile profile = ReadProfileArgument(options.file);
  const std::string name = options.file == kStdin ? kStdinName : options.file;
  std::string backup;
  bool refused_without_terminal = false;

  camera::ApplyHooks hooks;
  hooks.confirm = [&](const std::string& question) {
    if (options.force) return true;
    // Standard input that carried the profile cannot also carry the answer.
    if (options.file == kStdin || !session.CanAsk()) {
      session.Error("apply: " + question.substr(0, question.rfind(". ") + 1) +
                    " Add --force to apply it anyway.");
      refused_without_terminal = true;
      return false;
    }
    return session.link().Confirm(question);
  };
  std::optional<Session::Progress> reading;
  std::optional<Session::Progress> writing;
  reading.emplace(session, "reading the camera", FullReadMs());
  hooks.keep = [&](const camera::RegisterBytes& before, const std::vector<camera::Id>&) {
    reading.reset();
    if (!options.no_backup) {
      backup = BackupPath(options.file);
      std::string error;
      if (!camera::WriteProfileFile(backup, camera::ProfileFromBytes(before), Origin(session),
                                    error)) {
        session.Error("apply: no backup (" + error +
                      "); nothing was written. --no-backup applies without one");
        backup.clear();
        return false;
      }
      if (!session.json())
        session.out() << "Backup of the settings as they were: " << backup << "\n";
    }
    const int writes = static_cast<int>(camera::PlanApply(before, profile).size());
    writing.emplace(session, "applying",
                    writes * (kWriteRequestMs + kWriteDataMs + kAfterSlotMs + kReadRequestMs +
                              kReadReceiveMs + kAfterSlotMs));
    return true;
  };
  const camera::ApplyReport report = camera::ApplyProfile(session.slots(), profile, hooks);
  reading.reset();
  writing.reset();

  if (session.json()) {
    nlohmann::ordered_json mismatches = nlohmann::ordered_json::array();
    for (const camera::Mismatch& mismatch : report.mismatches) {
      mismatches.push_back({{"register", Hex2(kRegisterMap[mismatch.slot].register_address)},
                            {"written", Hex2(mismatch.written)},
                            {"read", Hex2(mismatch.read)}});
    }
    session.PrintJson(
        {{"outcome", OutcomeName(report.outcome)},
         {"backup", backup.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(backup)},
         {"written", Names(report.written)},
         {"not_written", Names(report.not_written)},
         {"mismatches", mismatches}});
  }
  switch (report.outcome) {
    case camera::ApplyOutcome::kApplied:
      if (!session.json() && !session.quiet()) {
        session.out() << camera::DescribeApply(report, name) << "\n";
      }
      return kExitOk;
    case camera::ApplyOutcome::kRefused:
      if (!refused_without_terminal && report.not_written.empty()) {
        session.Error("apply: cancelled; nothing was written");
      }
      return kExitFailure;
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
constexpr int kDiffTrouble = 2;

int Diff(Session& session, const DiffOptions& options) {
  const camera::Profile profile = ReadProfileArgument(options.file);
  camera::RegisterBytes bytes{};
  if (!ReadCamera(session, bytes)) {
    session.Error("diff: the camera could not be read");
    return kDiffTrouble;
  }
  if (const auto question = camera::OtherCameraQuestion(bytes, profile)) {
    session.Error("diff: note: " + question->substr(0, question->rfind(". ") + 1));
  }
  const std::vector<camera::Difference> differences = camera::CompareWithCamera(bytes, profile);
  if (session.json()) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const camera::Difference& difference : differences) {
      rows.push_back({{"setting", std::string(camera::Get(difference.id).name)},
                      {"camera", difference.camera},
                      {"profile", difference.profile}});
    }
    session.PrintJson({{"differences", rows}});
  } else if (!differences.empty()) {
    std::vector<std::vector<std::string>> rows = {{"SETTING", "CAMERA", "PROFILE"}};
    for (const camera::Difference& difference : differences) {
      rows.push_back(
          {std::string(camera::Get(difference.id).name), difference.camera, difference.profile});
    }
    PrintTable(session.out(), rows);
  }
  return differences.empty() ? kDiffSame : kDiffDiffer;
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
  export_command->add_option("file", export_options->file, "the profile to write")
      ->type_name("FILE");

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

  auto diff_options = std::make_shared<DiffOptions>();
  CLI::App* diff_command = commands.Add(
      root, "diff",
      "The settings where camera and profile differ; exit 0 when equal, 1 when they differ, "
      "2 for trouble",
      [diff_options](Session& session) { return Diff(session, *diff_options); });
  diff_command->add_option("file", diff_options->file, "the profile, - for standard input")
      ->type_name("FILE")
      ->required();
}

}  // namespace brelin::ctl
