// brelin-ctl export, apply and diff: the real program on the simulated camera, files on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ctl_runner.h"
#include "tests/support/camera_traffic.h"
#include "tests/support/temp_dir.h"

namespace brelin::ctl::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using brelin::testing::FileContents;
using brelin::testing::RegisterWrite;
using brelin::testing::TempDir;
using brelin::testing::W;

// The register writes the camera took, in order.
std::vector<RegisterWrite> Writes(const std::vector<std::string>& trace) {
  // Only completed writes are kept, so a write that fails on the bus leaves no entry here: with
  // the fault on register 04 below, the list ends at 1c and holds no 04.
  return brelin::testing::CompletedWrites(brelin::testing::BusRecords(trace));
}

// A camera unlike the defaults in a few settings that share bytes and in a few that do not.
const std::map<std::string, std::string> kSetUp = {
    {"BRELIN_SIM_REGISTERS", "02=2b,1d=34,1e=08,04=f2,05=a0,1c=40,7b=03,8b=1a"}};
// What putting its profile on a camera with defaults writes, in this order.
const std::vector<RegisterWrite> kSetUpWrites = {W(0x02, 0x2b), W(0x1d, 0x34), W(0x1e, 0x08),
                                                 W(0x1c, 0x40), W(0x04, 0xf2), W(0x05, 0xa0),
                                                 W(0x7b, 0xd3), W(0x8b, 0x1a)};

// Googletest builds a new fixture object for each test, so dir_ is constructed anew each time. The
// tests rely on the directory holding just what they or the program put there, since they detect a
// backup by looking at the files beside the profile.
class CtlProfileTest : public ::testing::Test {
 protected:
  // The files of the directory other than `except`.
  std::vector<std::string> Others(const std::string& except) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      // `except` is compared with the bare file name, while the names returned are full paths.
      // directory_iterator gives no particular order, so callers use the size, or element 0 after
      // asserting that there is just one.
      if (entry.path().filename() != except) names.push_back(entry.path().string());
    }
    return names;
  }

  TempDir dir_{"brelin-ctl-profile"};
};

// Each RunCtl starts from a camera with defaults or with the registers given in its environment.
// Writes of one run are not seen by the next, which is why the later steps pass kSetUp again to
// stand for the camera after the apply.
TEST_F(CtlProfileTest, ExportApplyOntoDefaultsAndExportAgainGiveTheSameFile) {
  const std::string first = dir_.Path("camera.toml");
  CtlRun exported = RunCtl({"export", first}, {.env = kSetUp});
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  EXPECT_EQ(exported.out, "Wrote " + first + "\n");
  EXPECT_THAT(Writes(exported.trace), IsEmpty());
  // Standard output carries the same file.
  EXPECT_EQ(RunCtl({"export"}, {.env = kSetUp}).out, FileContents(first));

  CtlRun applied = RunCtl({"apply", first});
  EXPECT_EQ(applied.exit_status, 0) << applied.err;
  // The profile carries settings, not whole bytes. The exported camera had 7b=03 and the default
  // is d0; sharpening owns just the low two bits, so the write is d3, with the high bits of the
  // receiving camera kept.
  EXPECT_THAT(Writes(applied.trace), ElementsAreArray(kSetUpWrites));
  const std::vector<std::string> backups = Others("camera.toml");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_THAT(backups[0], StartsWith(dir_.Path("camera.backup-")));
  // Ten settings make eight registers: agc-gain takes two (1d and 1e), while shutter, mirror and
  // wb share 04, and shutter-min and shutter-max share 05. A shared register is written once, with
  // all its new bits together.
  EXPECT_EQ(applied.out,
            "Backup of the settings as they were: " + backups[0] + "\n" + first +
                ": set agc, agc-gain, agc-lower, shutter, shutter-min, shutter-max, mirror, wb, "
                "sharpening, brightness (8 registers)\n");
  EXPECT_TRUE(applied.err.empty()) << applied.err;
  // The backup is the camera with defaults, as export writes it, and every register's byte.
  const std::string backup = FileContents(backups[0]);
  // The export here runs on a fresh camera with defaults, so the match also shows that the backup
  // was read before the apply changed anything.
  EXPECT_THAT(backup, StartsWith(RunCtl({"export"}).out + "\n[registers]"));
  // This is the whole byte, including the bits of 7b that no setting names and that the [settings]
  // part therefore cannot carry.
  EXPECT_THAT(backup, HasSubstr("\n7b = 0xd0\n"));

  // The profile now matches a camera set up the same way.
  CtlRun same = RunCtl({"diff", first}, {.env = kSetUp});
  EXPECT_EQ(same.exit_status, 0);
  EXPECT_EQ(same.out, "");
  CtlRun again = RunCtl({"apply", "--no-backup", first}, {.env = kSetUp});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_THAT(Writes(again.trace), IsEmpty());
  EXPECT_EQ(again.out, first + ": the camera already holds these settings\n");
  // Still the one backup from the first apply: the second ran with --no-backup.
  EXPECT_EQ(Others("camera.toml").size(), 1u);
}

TEST_F(CtlProfileTest, DiffListsNameCameraValueAndProfileValueAndExitsAsDiffDoes) {
  // The brightness equals the camera's 0x10, so it must be missing from the table below; only
  // mirror and wb differ.
  const std::string profile = dir_.File(
      "p.toml", "format = 1\n[settings]\nmirror = true\nbrightness = 0x10\nwb = \"outdoor\"\n");
  CtlRun run = RunCtl({"diff", profile});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out,
            "SETTING  CAMERA  PROFILE\n"
            "mirror   off     on\n"
            "wb       auto1   outdoor\n");
  EXPECT_THAT(Writes(run.trace), IsEmpty());

  CtlRun json = RunCtl({"--json", "diff", profile});
  EXPECT_EQ(json.exit_status, 1);
  EXPECT_THAT(json.out, HasSubstr("\"setting\": \"mirror\""));

  // The profile is checked before the bus is used, so a bad one ends with 2 and without a single
  // adapter call.
  CtlRun bad = RunCtl({"diff", dir_.File("bad.toml", "format = 1\n[settings]\nzoom = 1\n")});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_THAT(AdapterCalls(bad.trace), IsEmpty());

  // A camera that cannot be read is 2, which keeps 1 for a real difference, as with diff(1).
  CtlRun no_camera = RunCtl({"diff", profile}, {.env = {{"BRELIN_SIM_ADDRESS", ""}}});
  EXPECT_EQ(no_camera.exit_status, 2);
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores.
struct BadProfile {
  const char* name;
  const char* text;
  const char* error;  // after "brelin-ctl: FILE:"
};

// The fixture is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CtlBadProfileTest : public CtlProfileTest,
                          public ::testing::WithParamInterface<BadProfile> {};

TEST_P(CtlBadProfileTest, ApplyRefusesItNamingLineAndKeyAndSendsNothing) {
  const std::string path = dir_.File("bad.toml", GetParam().text);
  CtlRun run = RunCtl({"apply", path});
  EXPECT_EQ(run.exit_status, 2);
  // The whole of standard error is compared, so a second message, or one worded differently, fails
  // the case.
  EXPECT_EQ(run.err, "brelin-ctl: " + path + ":" + GetParam().error + "\n");
  EXPECT_THAT(AdapterCalls(run.trace), IsEmpty());
  EXPECT_THAT(Others("bad.toml"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CtlBadProfileTest,
    ::testing::Values(
        BadProfile{.name = "UnknownKey",
                   .text = "format = 1\n[settings]\nzoom = 1\n",
                   .error = "3: zoom: unknown setting (brelin-ctl list shows them all)"},
        BadProfile{.name = "OutOfRange",
                   .text = "format = 1\n[settings]\nbrightness = 0x20\n",
                   .error = "3: brightness: 0x20 is out of range 0x00..0x1f"},
        BadProfile{.name = "WrongType",
                   .text = "format = 1\n[settings]\nmirror = 1\n",
                   .error = "3: mirror: is an integer, not true or false"},
        BadProfile{
            .name = "Duplicate",
            .text = "format = 1\n[settings]\nblc = \"off\"\nblc = \"even\"\n",
            .error = "4: blc: Error while parsing key-value pair: cannot redefine existing string "
                     "'blc'"},
        BadProfile{.name = "UnknownFormat",
                   .text = "format = 7\n",
                   .error = "1: format: unknown format 7; this program reads format 1"},
        BadProfile{.name = "UnknownToken",
                   .text = "format = 1\n[settings]\nday-night = \"dusk\"\n",
                   .error = "3: day-night: \"dusk\" is none of bw, bw-burst, color, auto"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CtlProfileTest, ApplyReadsStandardInputForDash) {
  CtlRun run = RunCtl({"apply", "-"}, {.input = "format = 1\n[settings]\nmirror = true\n"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Register 04 also holds shutter and wb. Its default 78 becomes f8: mirror sets the top bit and
  // the other seven stay.
  EXPECT_THAT(Writes(run.trace), ElementsAre(W(0x04, 0xf8)));
  EXPECT_THAT(run.out, HasSubstr("<stdin>: set mirror (1 register)\n"));
  // The backup of a profile from standard input goes to the working directory: clean it up.
  const std::string prefix = "Backup of the settings as they were: ";
  ASSERT_THAT(run.out, StartsWith(prefix));
  // The path runs from the end of the prefix to the first newline. The assertion above must come
  // first, as the length is computed from the prefix being there.
  const std::string backup = run.out.substr(prefix.size(), run.out.find('\n') - prefix.size());
  EXPECT_THAT(backup, StartsWith("brelin-camera.backup-"));
  EXPECT_TRUE(std::filesystem::exists(backup));
  std::filesystem::remove(backup);

  // The key stands before any [settings] heading, so it is a top-level key and is refused even
  // though mirror is a valid setting.
  CtlRun bad = RunCtl({"apply", "-"}, {.input = "format = 1\nmirror = true\n"});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_EQ(bad.err,
            "brelin-ctl: <stdin>:2: mirror: unknown key; a profile holds format, [camera], "
            "[settings] and [registers]\n");
}

TEST_F(CtlProfileTest, AnotherCameraTypeNeedsForceOrAnOkOnTheTerminal) {
  const std::string profile = dir_.File(
      "other.toml", "format = 1\n[camera]\ntype = \"QFWPJJNUM\"\n[settings]\nmirror = true\n");
  // Without a terminal there is nobody to ask, so the apply refuses. It does so before the backup,
  // and the directory stays as it was.
  CtlRun refused = RunCtl({"apply", profile});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err,
            "brelin-ctl: apply: The profile was read from a camera QFWPJJNUM, this camera is "
            "QEMTJJ V0.0. Add --force to apply it anyway.\n");
  EXPECT_THAT(Writes(refused.trace), IsEmpty());
  EXPECT_THAT(Others("other.toml"), IsEmpty());

  CtlRun forced = RunCtl({"apply", "--force", "--no-backup", profile});
  EXPECT_EQ(forced.exit_status, 0) << forced.err;
  EXPECT_THAT(Writes(forced.trace), ElementsAre(W(0x04, 0xf8)));
  EXPECT_THAT(Others("other.toml"), IsEmpty());

  // The prompt goes to standard error, and the terminal turns its newline into \r\n, hence the \r
  // in the expected text.
  CtlRun asked = RunCtl({"apply", "--no-backup", profile}, {.input = "ok\n", .terminal = true});
  EXPECT_EQ(asked.exit_status, 0) << asked.err;
  EXPECT_THAT(asked.err, HasSubstr("Apply it anyway?\r\n[OK/Cancel] "));
  EXPECT_THAT(Writes(asked.trace), ElementsAre(W(0x04, 0xf8)));

  // A bare Enter is not an OK: the default answer cancels.
  CtlRun cancelled = RunCtl({"apply", profile}, {.input = "\n", .terminal = true});
  EXPECT_EQ(cancelled.exit_status, 1);
  EXPECT_THAT(cancelled.err, HasSubstr("apply: cancelled; nothing was written"));
  EXPECT_THAT(Writes(cancelled.trace), IsEmpty());
}

TEST_F(CtlProfileTest, ABusFailureMidwaySaysWhatWasWrittenAndWhatNot) {
  const std::string profile = dir_.Path("camera.toml");
  ASSERT_EQ(RunCtl({"export", profile}, {.env = kSetUp}).exit_status, 0);
  // The fault hits sends to register 04, the fifth in the order of kSetUpWrites. The apply stops
  // there and does not go on to 05, 7b and 8b, so the settings of those registers are reported as
  // not written too.
  CtlRun run = RunCtl({"apply", profile}, {.env = {{"BRELIN_SIM_FAULTS", "send:04=14"}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(Writes(run.trace),
              ElementsAre(W(0x02, 0x2b), W(0x1d, 0x34), W(0x1e, 0x08), W(0x1c, 0x40)));
  EXPECT_THAT(run.err, HasSubstr("brelin-ctl: error: USB_I2C_NACK\n"));
  EXPECT_THAT(run.err, HasSubstr("brelin-ctl: apply: " + profile +
                                 ": stopped at a bus failure\n"
                                 "written: agc, agc-gain, agc-lower\n"
                                 "not written: shutter, shutter-min, shutter-max, mirror, wb, "
                                 "sharpening, brightness\n"));
  // The backup was written before the first write.
  EXPECT_EQ(Others("camera.toml").size(), 1u);
}

TEST_F(CtlProfileTest, NoBackupWhereItCannotBeWrittenAndThenNothingIsWritten) {
  const std::string profile = dir_.File("p.toml", "format = 1\n[settings]\nmirror = true\n");
  // Read and execute still let the program find and open the profile; without the write bit it
  // cannot create the backup beside it.
  std::filesystem::permissions(
      dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  CtlRun run = RunCtl({"apply", profile});
  // The permissions come back before any check, because GTEST_SKIP returns from the test and the
  // directory must be writable again for its files to be removed.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
  // Permission bits do not stop root, so there the backup succeeds and the expectations below
  // would not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(run.err, HasSubstr("apply: no backup ("));
  EXPECT_THAT(Writes(run.trace), IsEmpty());
}

}  // namespace
}  // namespace brelin::ctl::testing
