// Settings profiles: a camera's settings in a TOML file, compared with a camera, put on a camera.
#pragma once

// A profile is a file people read, edit, diff and keep in version control:
//
//   # brelin camera profile, written by brelin-ctl 1.4.0 from /dev/i2c-7 at 70
//   format = 1
//   [camera]                      # what it was read from; checked, never written
//   type = "QFWPJJNUM"
//   software-version = "V1.4"
//   [settings]                    # the model's names and values
//   shutter = "auto-limited"
//   shutter-max = 0x20
//   mirror = false
//
// [settings] holds any subset of the writable settings of camera/settings.h, by name: choices as
// their tokens (TOML strings), numbers as TOML integers (written in hex, read in any base), on/off
// settings as TOML booleans. Reading is strict: anything else is an error naming the file, the
// line and the key, and nothing reaches the camera. No Qt: brelin-ctl and the panel share this.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/settings.h"
#include "link/register_map.h"

namespace brelin::camera {

// The one format number this program reads and writes.
inline constexpr int kProfileFormat = 1;
// A profile is a few kilobytes; anything much larger is no profile (a device node, a video).
inline constexpr std::size_t kMaxProfileBytes = 1 << 20;

struct Profile {
  int format = kProfileFormat;
  // [camera]: the camera the profile was read from, if the file says.
  std::optional<std::string> camera_type;
  std::optional<std::string> software_version;
  // [settings], by Id; a setting the file does not name is nullopt. Values are valid (IsValid).
  std::array<std::optional<unsigned>, kSettingCount> values{};
  // The line each setting stands on in the file (0 for a profile not read from a file).
  std::array<int, kSettingCount> lines{};
  // [registers], by slot: the raw bytes a backup keeps of every readable register. Applying puts
  // back those a write may change (Restorable) byte for byte, under the settings above.
  std::array<std::optional<std::uint8_t>, kMapRows> registers{};

  bool Has(Id id) const { return values[static_cast<std::size_t>(id)].has_value(); }
  unsigned Value(Id id) const { return *values[static_cast<std::size_t>(id)]; }
  void Set(Id id, unsigned value) { values[static_cast<std::size_t>(id)] = value; }
};

// Where a file is wrong. `line` is 0 where no line applies (a file that cannot be opened), `key`
// empty where no key does (a syntax error between keys).
struct ProfileError {
  // A key that names no setting, or no readable register: each program says where its user
  // finds the names.
  enum class Unknown { kNone, kSetting, kRegister };

  std::string file;
  int line = 0;
  std::string key;
  std::string text;
  Unknown unknown = Unknown::kNone;
  // "FILE:LINE: KEY: TEXT", leaving out what is unknown; for an unknown name, TEXT is followed by
  // the brelin-ctl command that lists the names.
  std::string Message() const;
  // The same with the caller's own words on where the names are listed (" (...)" after TEXT,
  // nothing when empty).
  std::string Message(std::string_view settings_listed, std::string_view registers_listed) const;
};

// Parses a profile's text; `file` names it in errors. False with `error` set on the first fault.
bool ParseProfile(std::string_view text, const std::string& file, Profile& profile,
                  ProfileError& error);
// Reads and parses a regular file, a pipe or a FIFO of at most kMaxProfileBytes.
bool ReadProfileFile(const std::string& path, Profile& profile, ProfileError& error,
                     std::string* text = nullptr);
// Reads the same without parsing it: what ReadProfileFile parses, with the same errors.
bool ReadProfileText(const std::string& path, std::string& text, ProfileError& error);
// True for a text that begins as every profile does: the first line that is neither blank nor a
// comment sets the format ("format = 1"). TOML puts a file's top-level keys before its first
// table, and format is a profile's only one, so a text this refuses is no profile; one it takes
// may still be a bad one, which parsing tells.
bool BeginsLikeProfile(std::string_view text);
// The file-name suffix of profiles, without the dot.
inline constexpr std::string_view kProfileSuffix = "toml";
// The same from an open descriptor (standard input), named `file` in errors; a read error (a
// directory given as standard input) is reported with errno's text.
// `text`, when given, gets the bytes read (also for a file that did not parse).
bool ReadProfileDescriptor(int fd, const std::string& file, Profile& profile, ProfileError& error,
                           std::string* text = nullptr);

// True for the registers [registers] puts back: every readable and writable register a setting
// owns bits of. The camera's own bus address (31), the blemish command (81) and the read-only
// identity and version are kept in a backup for the record, and never written.
bool Restorable(int slot);

// Who wrote a profile, for its header comment.
struct ProfileOrigin {
  std::string program;  // "brelin-ctl 1.4.0"
  std::string device;   // what the adapter says it is ("/dev/i2c-7", "simulated camera")
  std::uint8_t address = kDefaultBusAddress;
};

// The profile's text: the header comment, format, [camera] when known, then [settings] in table
// order with what each accepts as a comment. A setting whose value no write accepts (a camera
// value outside the write range, a choice code without a token) is written as a comment only, so
// that the file stays readable and applying it leaves that setting alone.
std::string FormatProfile(const Profile& profile, const ProfileOrigin& origin);
// How a file is written: over what stands there (through a symbolic link, to its target), or
// only where no file of that name exists (a backup, --no-clobber).
enum class FileMode { kReplace, kNew };
// Writes `text` to `path` through an unnamed file in the target's directory (O_TMPFILE), which is
// given its name only once it is complete: a failure or a kill leaves no half file and no
// temporary one. kNew claims the name atomically (link(2)): an existing file is never replaced,
// and the result is then EEXIST. 0 on success, else errno.
int WriteTextFile(const std::string& path, std::string_view text, FileMode mode);
// Writes FormatProfile to `path` with WriteTextFile. False with `error` ("PATH: errno's text")
// otherwise; `code` gets the errno (EEXIST for a name taken in kNew) when given.
bool WriteProfileFile(const std::string& path, const Profile& profile, const ProfileOrigin& origin,
                      std::string& error, FileMode mode = FileMode::kReplace, int* code = nullptr);

// The bytes of the mapped registers as one read of the camera left them, by slot: the cache's type.
using RegisterBytes = RegisterCache;

// Every writable setting's value, [camera] from the identity and version registers.
Profile ProfileFromBytes(const RegisterBytes& bytes);
// A backup: ProfileFromBytes and, in [registers], every readable register's byte, so that
// applying it restores the camera byte for byte.
Profile BackupFromBytes(const RegisterBytes& bytes);
// True when writing `value` would change a register: the value differs from what the bytes hold,
// or, for sharpness, either of its two copies differs.
bool Differs(const RegisterBytes& bytes, const Setting& setting, unsigned value);
// The camera's value as the diff shows it ("0x17", "0x17 (second copy 0x10)").
std::string CameraValueText(const RegisterBytes& bytes, const Setting& setting);

// The register accesses of one full read of the camera: every readable register once.
inline constexpr int kReadAccesses = [] {
  int readable = 0;
  for (const RegisterDescriptor& row : kRegisterMap) readable += row.readable != 0 ? 1 : 0;
  return readable;
}();

// Told how far a camera operation is: the register accesses done and those planned so far.
using ProgressFunction = std::function<void(int done, int planned)>;

// Reads every readable register into the cache, as a refresh does, and into `bytes`; a failed
// read stops at once (its bus error has been shown) and returns 1. `progress` is told (0,
// kReadAccesses) first and then after each register read.
std::uint8_t ReadCamera(RegisterSlots& slots, RegisterBytes& bytes,
                        const ProgressFunction& progress = {});

// The settings where camera and profile differ, in table order.
struct Difference {
  Id id;
  std::string camera;   // the camera's value, as CameraValueText
  std::string profile;  // the profile's value, as FormatValue
};
std::vector<Difference> CompareWithCamera(const RegisterBytes& bytes, const Profile& profile);

// "QFWPJJNUM V1.4": the camera type and version a profile names, or the camera's.
std::string CameraDescription(const RegisterBytes& bytes);

// The question asked before a profile of another camera type or software version is applied, or
// nullopt when the profile names none or the same.
std::optional<std::string> OtherCameraQuestion(const RegisterBytes& bytes, const Profile& profile);

// One register write of an apply.
struct PlannedWrite {
  int slot;
  std::uint8_t before;  // what the camera held
  std::uint8_t byte;    // what the apply writes
};

// What applying a profile onto these bytes writes: one write per register whose byte differs, in
// the order they go out. That order is the settings table's (its modes stand before their values:
// agc before agc-gain, shutter before shutter-min and shutter-max, blc before the exposure targets,
// wb before its gains, sharpening before sharpness, day-night before its levels and delays); a
// register shared by several settings is written once, where its first setting stands, with the
// bits of all of them composed onto the byte read. `changed` gets the settings that change, in
// the same order.
std::vector<PlannedWrite> PlanApply(const RegisterBytes& bytes, const Profile& profile,
                                    std::vector<Id>* changed = nullptr);

enum class ApplyOutcome {
  kApplied,      // everything written and read back as written (or nothing to write)
  kMismatch,     // written, but some register reads back otherwise (see `mismatches`)
  kReadFailed,   // the first read failed: nothing was written
  kRefused,      // another camera, not confirmed; or the settings as they were could not be kept
  kBusFailure,   // a write or a read-back failed: stopped there (see written / not_written)
  kInterrupted,  // stopped (a signal) after the register access under way
};

struct Mismatch {
  int slot;
  std::uint8_t written;
  std::uint8_t read;
};

struct ApplyReport {
  ApplyOutcome outcome = ApplyOutcome::kApplied;
  // The camera as it was before anything was written (valid unless kReadFailed).
  RegisterBytes before{};
  // The settings the profile changes, in write order; of them, those whose registers were all
  // written, and those that were not (a bus failure stops the apply midway).
  std::vector<Id> changed;
  std::vector<Id> written;
  std::vector<Id> not_written;
  std::vector<Mismatch> mismatches;
  int writes = 0;  // register writes that went out
  // The registers written, in order; of them, those not read back (a read-back failed or the
  // apply was stopped before it).
  std::vector<int> written_slots;
  std::vector<int> unverified_slots;
};

// Asked before each register access of the write and read-back steps; true stops there.
using StopFunction = std::function<bool()>;

// The steps of an apply, for callers that take them one by one (PlanApply is the plan):
// WritePlan writes the planned registers in order and fills `written_slots`, `writes`, `written`
// and `not_written` (of report.changed); it stops at a failed write (kBusFailure) or when `stop`
// says so (kInterrupted), and returns false then. ReadBack reads every written register back and
// compares (mismatches; a failed read or a stop leaves the rest in `unverified_slots`).
// `after_access` runs after each write or read-back that succeeded.
bool WritePlan(RegisterSlots& slots, const std::vector<PlannedWrite>& plan,
               const StopFunction& stop, ApplyReport& report,
               const std::function<void()>& after_access = {});
bool ReadBack(RegisterSlots& slots, const StopFunction& stop, ApplyReport& report,
              const std::function<void()>& after_access = {});

struct ApplyHooks {
  // Asked when the profile names another camera type or software version; false (or no
  // function) leaves the camera alone.
  std::function<bool(const std::string& question)> confirm;
  // Called once after the first read and before the first write, with the camera's bytes; false
  // leaves the camera alone (brelin-ctl keeps them in a backup file here).
  std::function<bool(const RegisterBytes& before, const std::vector<Id>& changed)> keep;
  // Told (0, kReadAccesses) first, then after each register access. What is planned grows by the
  // writes and read-backs once the plan is known, and by another full read after a bus failure;
  // the last call has done == planned.
  ProgressFunction progress;
  // Asked before each write and read-back; true stops the apply there (kInterrupted).
  StopFunction stop;
};

// Applies the profile: reads the camera, asks about another camera, plans, keeps the settings as
// they were, writes the registers that differ in the planned order, reads each written register
// back and compares. A bus failure stops at once; the camera is then read again, so that the cache
// holds the truth. The cache follows every read and write (the link's slot rules).
ApplyReport ApplyProfile(RegisterSlots& slots, const Profile& profile, const ApplyHooks& hooks);

// The profile that undoes an apply: the settings it changed, at the values they had before. A
// value outside the write range is kept as it was (undo puts back what the camera held).
Profile UndoProfile(const ApplyReport& report);

// Names for messages: "agc, agc-gain" (or "none").
std::string SettingNames(const std::vector<Id>& ids);
// "8b (brightness), 04 (shutter, mirror, wb)" (or "none").
std::string RegisterNames(const std::vector<int>& slots);
// What happened, for people: one line per fact, no trailing newline. `profile` names the file.
std::string DescribeApply(const ApplyReport& report, const std::string& profile);

}  // namespace brelin::camera
