// brelin-ctl on a production line: output that cannot be written, backups that never replace each
// other and restore byte for byte, bits kept, stop signals, a failed read-back, several boards,
// verify, the log. The real program on the simulated camera.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/sha256.h"
#include "tests/cli/ctl_runner.h"
#include "tests/support/camera_traffic.h"

namespace brelin::ctl::testing {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

using brelin::testing::RegisterWrite;
using brelin::testing::W;

// The register writes the camera took, in order.
std::vector<RegisterWrite> Writes(const std::vector<std::string>& trace) {
  return brelin::testing::CompletedWrites(brelin::testing::BusRecords(trace));
}

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("brelin-ctl-line-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string File(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name)) << text;
    return Path(name);
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;
};

// ---- Output that cannot be written is a failure, as for cat ----------------------------------

struct OutputErrorCase {
  const char* name;
  std::vector<std::string> args;
};

class OutputErrorTest : public ::testing::TestWithParam<OutputErrorCase> {};

TEST_P(OutputErrorTest, AFullDiskIsExitOneWithTheReason) {
  CtlRun run = RunCtl(GetParam().args, {.out_file = "/dev/full"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(run.err, EndsWith("brelin-ctl: write error: No space left on device\n"));
}

TEST_P(OutputErrorTest, AClosedStandardOutputIsExitOne) {
  CtlRun run = RunCtl(GetParam().args, {.close_out = true});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(run.err, EndsWith("brelin-ctl: write error: Bad file descriptor\n"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPrintingCommand, OutputErrorTest,
    ::testing::Values(OutputErrorCase{.name = "Export", .args = {"export"}},
                      OutputErrorCase{.name = "List", .args = {"list"}},
                      OutputErrorCase{.name = "Dump", .args = {"dump"}},
                      OutputErrorCase{.name = "Get", .args = {"get", "agc"}},
                      OutputErrorCase{.name = "Info", .args = {"info"}},
                      OutputErrorCase{.name = "Reset", .args = {"reset", "--yes"}},
                      OutputErrorCase{.name = "Settings", .args = {"settings"}},
                      OutputErrorCase{.name = "Help", .args = {"--help"}},
                      OutputErrorCase{.name = "Version", .args = {"--version"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A trace opened while standard output or error is closed never takes descriptor 1 or 2.
TEST_F(LineTest, TheTraceNeverTakesOverAClosedStandardOutputOrError) {
  const std::string trace = Path("t.txt");
  CtlRun closed_out = RunCtl({"--trace", trace, "get", "agc"}, {.close_out = true});
  EXPECT_EQ(closed_out.exit_status, 1);
  EXPECT_THAT(Contents(trace), Not(HasSubstr("agc=")));
  EXPECT_THAT(Contents(trace), HasSubstr("sendsub 70 1 30 02 -> 0"));

  std::filesystem::remove(trace);
  CtlRun closed_err = RunCtl({"--trace", trace, "get", "brightness"},
                             {.env = {{"BRELIN_SIM_FAULTS", "receive:8b=14"}}, .close_err = true});
  EXPECT_EQ(closed_err.exit_status, 1);
  EXPECT_THAT(Contents(trace), Not(HasSubstr("brelin-ctl:")));
}

// A trace that cannot be kept is a usage error before the first byte goes out.
TEST_F(LineTest, AnUnwritableTraceIsExitTwoAndNothingIsSent) {
  CtlRun missing = RunCtl({"--trace", Path("no/such/dir/t.txt"), "set", "brightness=1f"});
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_EQ(missing.err,
            "brelin-ctl: --trace " + Path("no/such/dir/t.txt") + ": No such file or directory\n");

  CtlRun full = RunCtl({"--trace", "/dev/full", "set", "brightness=1f"});
  EXPECT_EQ(full.exit_status, 2);
  EXPECT_EQ(full.err,
            "brelin-ctl: --trace /dev/full: No space left on device; nothing was sent to the "
            "camera\n");
}

// ---- Backups ----------------------------------------------------------------------------------

// Applies of one profile at the same second (boards side by side on one line) each keep their
// own backup: the name is claimed, never replaced.
TEST_F(LineTest, ApplicationsAtTheSameSecondNeverReplaceEachOthersBackup) {
  const std::string profile = File("p.toml", "format = 1\n[settings]\nmirror = true\n");
  constexpr int kRuns = 6;
  std::array<CtlRun, kRuns> runs;
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&, i] {
      runs[static_cast<std::size_t>(i)] = RunCtl({"apply", profile});
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> backups;
  for (const CtlRun& run : runs) {
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string prefix = "Backup of the settings as they were: ";
    ASSERT_THAT(run.out, StartsWith(prefix));
    backups.insert(run.out.substr(prefix.size(), run.out.find('\n') - prefix.size()));
  }
  EXPECT_THAT(backups, SizeIs(kRuns));
  for (const std::string& backup : backups) {
    EXPECT_THAT(Contents(backup), HasSubstr("\n[registers]")) << backup;
  }
  // Nothing else: no temporary file is left beside the profile.
  EXPECT_THAT(Names(), SizeIs(kRuns + 1));
}

// The registers as a simulated camera with these power-on bytes holds them after the writes.
std::map<unsigned, unsigned> After(const std::map<unsigned, unsigned>& power_on,
                                   const std::vector<RegisterWrite>& writes) {
  std::map<unsigned, unsigned> registers = power_on;
  for (const RegisterWrite& write : writes) registers[write.reg] = write.value;
  return registers;
}

std::string SimRegisters(const std::map<unsigned, unsigned>& registers) {
  std::string text;
  for (const auto& [reg, byte] : registers) {
    char entry[16];
    std::snprintf(entry, sizeof entry, "%s%02x=%02x", text.empty() ? "" : ",", reg, byte);
    text += entry;
  }
  return text;
}

// A camera holding what no setting can name (a shutter code without a token, levels below the
// write range, bits of 0x02, 0x1e and 0x7b no setting owns) is put back exactly by its backup.
TEST_F(LineTest, ABackupRestoresEveryRegisterByteForByte) {
  const std::map<unsigned, unsigned> before = {{0x02, 0x2d}, {0x1e, 0x07}, {0x04, 0xe3},
                                               {0x62, 0x40}, {0x63, 0x1e}, {0x7b, 0xd0}};
  const std::map<std::string, std::string> camera = {
      {"BRELIN_SIM_REGISTERS", SimRegisters(before)}};
  CtlRun dump_before = RunCtl({"dump"}, {.env = camera});
  ASSERT_EQ(dump_before.exit_status, 0) << dump_before.err;

  const std::string profile =
      File("p.toml",
           "format = 1\n[settings]\nagc = \"auto\"\nagc-gain = 0x1ff\nshutter = \"auto\"\n"
           "d2n-level = 0x70\nn2d-level = 0x68\nsharpening = false\n");
  CtlRun applied = RunCtl({"apply", profile}, {.env = camera});
  ASSERT_EQ(applied.exit_status, 0) << applied.err;
  const std::map<unsigned, unsigned> changed = After(before, Writes(applied.trace));
  ASSERT_NE(changed, before);
  std::vector<std::string> names = Names();
  ASSERT_THAT(names, SizeIs(2));
  const std::string backup = Path(names[0] == "p.toml" ? names[1] : names[0]);

  // The backup onto the camera as the apply left it.
  CtlRun restored = RunCtl({"apply", "--no-backup", backup},
                           {.env = {{"BRELIN_SIM_REGISTERS", SimRegisters(changed)}}});
  ASSERT_EQ(restored.exit_status, 0) << restored.err;
  // The camera as the backup left it dumps as it did before.
  const std::map<unsigned, unsigned> after = After(changed, Writes(restored.trace));
  CtlRun dump_after = RunCtl({"dump"}, {.env = {{"BRELIN_SIM_REGISTERS", SimRegisters(after)}}});
  EXPECT_EQ(dump_after.out, dump_before.out);
}

// ---- Bits a setting does not own stay -------------------------------------------------------

TEST(KeptBitsTest, SetReadsFirstAndChangesOnlyTheSettingsOwnBits) {
  CtlRun run = RunCtl({"set", "agc-gain=0x100", "agc=fixed", "sharpening=on"},
                      {.env = {{"BRELIN_SIM_REGISTERS", "1e=07,02=2d,7b=f0"}}});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_THAT(Writes(run.trace),
              ElementsAre(W(0x1d, 0x00), W(0x1e, 0x0f), W(0x02, 0x2f), W(0x7b, 0xf0)));
}

TEST(KeptBitsTest, AProfileChangesOnlyTheSettingsOwnBitsToo) {
  CtlRun run = RunCtl({"apply", "--no-backup", "-"},
                      {.env = {{"BRELIN_SIM_REGISTERS", "1e=07,02=2d,7b=f0"}},
                       .input = "format = 1\n[settings]\nagc = \"fixed\"\nsharpening = false\n"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_THAT(Writes(run.trace), ElementsAre(W(0x02, 0x2f), W(0x7b, 0xf3)));
}

// ---- A stop signal, a failed read-back ---------------------------------------------------------

// A full profile onto a camera with defaults: 26 registers written and read back.
const std::map<std::string, std::string> kEverySettingChanged = {
    {"BRELIN_SIM_REGISTERS",
     "02=2b,1d=34,1e=08,04=f2,05=a0,06=44,09=55,1b=88,1c=40,13=02,33=20,34=2b,7b=03,7c=0a,7e=0a,"
     "42=11,43=22,44=33,45=44,46=55,47=66,60=01,62=70,63=68,64=3a,8b=1a"}};

struct SignalCase {
  const char* name;
  int signal;
  int exit_status;
  const char* signal_name;
};

class StopSignalTest : public LineTest, public ::testing::WithParamInterface<SignalCase> {};

// The trace goes into a FIFO the test reads slowly, so that the program is held at a known
// point: the signal arrives after the first write went out, at most a pipe's 4 KiB of trace
// later, long before the last read-back (the writes and read-backs trace about 8 KiB).
TEST_P(StopSignalTest, StopsAfterTheAccessUnderWaySaysWhatWasWrittenAndExitsAsTheSignalSays) {
  const std::string profile = Path("camera.toml");
  ASSERT_EQ(RunCtl({"export", profile}, {.env = kEverySettingChanged}).exit_status, 0);
  const std::string fifo = Path("trace.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = Path("out.txt");
  const std::string err = Path("err.txt");

  // Both ends held here, so that the pipe is made small before the program writes to it (a
  // pipe holding more than the new size cannot shrink).
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The smallest pipe: the program runs at most this far ahead of what the test has read.
  ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::setenv("BRELIN_I2C_DEVICE", "sim", 1);
    ::setenv("BRELIN_SIM_PAUSES", "off", 1);
    ::unsetenv("BRELIN_SIM_REGISTERS");
    ::execl(BRELIN_CTL_PATH, BRELIN_CTL_PATH, "--trace", fifo.c_str(), "apply", profile.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string trace;
  bool signalled = false;
  int status = 0;
  for (bool exited = false;;) {
    char byte = 0;
    const ssize_t got = ::read(reader, &byte, 1);
    if (got == 1) {
      trace += byte;
      if (!signalled && trace.ends_with("send 70 2b -> 0\n")) {
        ::kill(pid, GetParam().signal);
        signalled = true;
      }
      continue;
    }
    // The pipe is empty: done once the program has ended and its last lines are read.
    if (exited) break;
    pollfd wait{.fd = reader, .events = POLLIN, .revents = 0};
    ::poll(&wait, 1, 20);
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  ::close(reader);
  ASSERT_TRUE(signalled);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), GetParam().exit_status);

  // The backup's line was out before the first write, also with output to a file.
  EXPECT_THAT(Contents(out),
              StartsWith("Backup of the settings as they were: " + Path("camera.backup-")));
  EXPECT_THAT(Contents(err),
              HasSubstr(std::string("brelin-ctl: apply: stopped by ") + GetParam().signal_name +
                        ": " + profile + ": interrupted\nwritten: agc"));
  EXPECT_THAT(Contents(err), HasSubstr("\nnot written: "));
  // No access was cut in half: every accepted write request has its data byte. The apply
  // stopped before its end: among the writes, or among the read-backs, which it then names.
  const std::vector<std::string> lines = Lines(trace);
  const std::vector<RegisterWrite> writes = Writes(lines);
  EXPECT_GE(writes.size(), 1u);
  int requests = 0;
  for (const std::string& line : lines) requests += line.starts_with("sendsub 70 0 30 ") ? 1 : 0;
  EXPECT_EQ(requests, static_cast<int>(writes.size()));
  if (writes.size() == 26u) {
    EXPECT_THAT(Contents(err), HasSubstr("\nnot written: none\nwritten, not read back: "));
  }
  // No temporary file beside the profile.
  EXPECT_THAT(Names(), SizeIs(5));  // the profile, its backup, the FIFO, out and err
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SignalCase{.name = "Interrupt",
                                                      .signal = SIGINT,
                                                      .exit_status = 130,
                                                      .signal_name = "SIGINT"},
                                           SignalCase{.name = "Terminate",
                                                      .signal = SIGTERM,
                                                      .exit_status = 143,
                                                      .signal_name = "SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A read-back that fails names the registers written but not verified.
TEST_F(LineTest, AFailedReadBackNamesTheRegistersWrittenButNotVerified) {
  const std::string profile =
      File("p.toml", "format = 1\n[settings]\nbrightness = 0x1a\nmirror = true\n");
  // The first read of 8b (the apply's read of the camera) answers, the read-back does not.
  CtlRun run = RunCtl({"apply", "--no-backup", profile},
                      {.env = {{"BRELIN_SIM_FAULTS", "receive:8b=0x1,receive:8b=14"}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(Writes(run.trace), ElementsAre(W(0x04, 0xf8), W(0x8b, 0x1a)));
  EXPECT_THAT(run.err, HasSubstr("apply: " + profile +
                                 ": stopped at a bus failure\nwritten: mirror, brightness\n"
                                 "not written: none\nwritten, not read back: 8b (brightness)\n"));
}

// ---- diff, verify, --dry-run ------------------------------------------------------------------

TEST_F(LineTest, DiffOfAnotherCameraTypeIsADifference) {
  const std::string profile =
      File("p.toml", "format = 1\n[camera]\ntype = \"QFWPJJNUM\"\n[settings]\nmirror = false\n");
  CtlRun run = RunCtl({"diff", profile});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out,
            "SETTING      CAMERA  PROFILE\n"
            "camera-type  QEMTJJ  QFWPJJNUM\n");

  CtlRun json = RunCtl({"--json", "diff", profile});
  EXPECT_EQ(json.exit_status, 1);
  const nlohmann::json result = nlohmann::json::parse(json.out);
  EXPECT_EQ(result["camera"]["camera-type"], "QEMTJJ");
  EXPECT_EQ(result["camera"]["software-version"], "V0.0");
  EXPECT_EQ(result["profile"]["camera-type"], "QFWPJJNUM");
  EXPECT_EQ(result["differences"][0]["setting"], "camera-type");
}

struct VerifyCase {
  const char* name;
  const char* profile;
  int exit_status;
  const char* out;
};

class VerifyTest : public LineTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyTest, PassesOnlyWhenTypeVersionAndEverySettingMatch) {
  const std::string path = File("p.toml", GetParam().profile);
  CtlRun run = RunCtl({"verify", path});
  EXPECT_EQ(run.exit_status, GetParam().exit_status) << run.err;
  EXPECT_THAT(run.out, EndsWith(path + ": " + GetParam().out + "\n"));
  EXPECT_THAT(Writes(run.trace), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, VerifyTest,
    ::testing::Values(
        VerifyCase{.name = "Matches",
                   .profile = "format = 1\n[camera]\ntype = \"QEMTJJ\"\nsoftware-version = "
                              "\"V0.0\"\n[settings]\nbrightness = 0x10\nwb = \"auto1\"\n",
                   .exit_status = 0,
                   .out = "pass"},
        VerifyCase{.name = "ASettingDiffers",
                   .profile = "format = 1\n[settings]\nbrightness = 0x11\n",
                   .exit_status = 1,
                   .out = "fail"},
        VerifyCase{.name = "AnotherVersion",
                   .profile = "format = 1\n[camera]\nsoftware-version = \"V1.4\"\n",
                   .exit_status = 1,
                   .out = "fail"},
        VerifyCase{.name = "ARegisterOfTheBackupDiffers",
                   .profile = "format = 1\n[registers]\n7b = 0x03\n",
                   .exit_status = 1,
                   .out = "fail"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineTest, ADryRunPrintsTheWritesAndSendsNone) {
  const std::string profile =
      File("p.toml", "format = 1\n[settings]\nmirror = true\nbrightness = 0x1a\n");
  CtlRun run = RunCtl({"apply", "--dry-run", profile});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out,
            "REG  NOW  WRITE  SETTINGS\n"
            "04   78   f8     shutter, mirror, wb\n"
            "8b   10   1a     brightness\n");
  EXPECT_THAT(Writes(run.trace), IsEmpty());
  EXPECT_THAT(Names(), ElementsAre("p.toml"));  // no backup either
}

// ---- settings without a camera ----------------------------------------------------------------

TEST(SettingsTest, ListsEverySettingWithoutTouchingTheBus) {
  CtlRun run = RunCtl({"-d", "/dev/null", "settings"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_THAT(lines, SizeIs(34));  // the heading and every setting
  EXPECT_EQ(lines[1], "agc               02 bit 1      auto, fixed");
  EXPECT_THAT(AdapterCalls(run.trace), IsEmpty());

  CtlRun json = RunCtl({"--json", "settings"});
  const nlohmann::json settings = nlohmann::json::parse(json.out)["settings"];
  EXPECT_EQ(settings.size(), 33u);
  EXPECT_EQ(settings[1]["name"], "agc-gain");
  EXPECT_EQ(settings[1]["registers"], nlohmann::json::array({0x1d, 0x1e}));
  EXPECT_FALSE(settings[1].contains("value"));
}

// ---- Several boards, the log ------------------------------------------------------------------

TEST_F(LineTest, SeveralBoardsRunAtOnceEachWithItsOwnResult) {
  const std::string profile = File("p.toml", "format = 1\n[settings]\nmirror = true\n");
  const std::string log = Path("line.log");
  CtlRun run = RunCtl({"-d", "sim:1", "-d", "sim:2", "--log", log, "--trace", Path("t.txt"),
                       "apply", "--no-backup", profile});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("sim:1: " + profile + ": set mirror (1 register)\n"));
  EXPECT_THAT(run.out, HasSubstr("sim:2: " + profile + ": set mirror (1 register)\n"));
  EXPECT_THAT(run.out, EndsWith("BOARD  RESULT\nsim:1  ok\nsim:2  ok\n"));
  // Each board is a camera of its own, with a trace of its own: both were written.
  for (const char* trace : {"t-sim-1.txt", "t-sim-2.txt"}) {
    EXPECT_THAT(Writes(Lines(Contents(Path(trace)))), ElementsAre(W(0x04, 0xf8))) << trace;
  }

  const std::vector<std::string> lines = Lines(Contents(log));
  ASSERT_THAT(lines, SizeIs(2));
  std::set<std::string> boards;
  for (const std::string& line : lines) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    boards.insert(entry["board"]);
    EXPECT_EQ(entry["command"], "apply");
    EXPECT_EQ(entry["profile"], profile);
    EXPECT_EQ(entry["profile-sha256"], Sha256Hex(Contents(profile)));
    EXPECT_EQ(entry["camera-type"], "QEMTJJ");
    EXPECT_EQ(entry["software-version"], "V0.0");
    EXPECT_EQ(entry["address"], 0x70);
    EXPECT_EQ(entry["outcome"], "applied");
    EXPECT_EQ(entry["exit-status"], 0);
    EXPECT_EQ(entry["registers-written"], nlohmann::json::array({0x04}));
  }
  EXPECT_EQ(boards, (std::set<std::string>{"sim:1", "sim:2"}));
}

TEST_F(LineTest, OneBoardThatFailsFailsTheRun) {
  CtlRun run = RunCtl({"-d", "sim:1", "-d", "/dev/null", "get", "brightness"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(run.out, HasSubstr("sim:1: brightness=0x10\n"));
  EXPECT_THAT(run.out, EndsWith("BOARD      RESULT\nsim:1      ok\n/dev/null  failed (exit 1)\n"));
  EXPECT_THAT(run.err, HasSubstr("brelin-ctl: /dev/null: get: brightness was not read\n"));
}

TEST_F(LineTest, ExportWritesOneFilePerBoardNamedAfterIt) {
  CtlRun run = RunCtl({"-d", "sim:1", "-d", "sim:2", "export", Path("camera.toml")});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_THAT(Names(), ElementsAre("camera-sim-1.toml", "camera-sim-2.toml"));
}

TEST(SeveralBoardsTest, OnlyTheLinesVerbsRunOnSeveralBoards) {
  CtlRun run = RunCtl({"-d", "sim:1", "-d", "sim:2", "set", "brightness=1f"});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_THAT(run.err, HasSubstr("set runs on one board at a time"));
  EXPECT_THAT(AdapterCalls(run.trace), IsEmpty());
}

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// ---- Conventions: messages, JSON errors, pipes, links ------------------------------------------

struct MessageCase {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  std::string err;  // a part of standard error
};

class MessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, SaysWhatIsWrong) {
  CtlRun run = RunCtl(GetParam().args);
  EXPECT_EQ(run.exit_status, GetParam().exit_status) << run.err;
  EXPECT_THAT(run.err, HasSubstr(GetParam().err));
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, MessageTest,
    ::testing::Values(
        MessageCase{.name = "UnknownVerbOfAGroup",
                    .args = {"blemish", "foo"},
                    .exit_status = 2,
                    .err = "brelin-ctl: 'foo' is no verb of blemish; they are start clear\n"},
        MessageCase{.name = "ADeviceThatDoesNotExist",
                    .args = {"-d", "bogus", "get", "agc"},
                    .exit_status = 1,
                    .err = "cannot open bogus: No such file or directory; no such device (a bus "
                           "is /dev/i2c-N or a udev symlink to one); "},
        MessageCase{.name = "AnEmptyProfilePath",
                    .args = {"apply", ""},
                    .exit_status = 2,
                    .err = "brelin-ctl: apply: the profile's path is empty\n"},
        MessageCase{.name = "ALongBadValueIsCut",
                    .args = {"set", "brightness=" + std::string(200, 'x')},
                    .exit_status = 2,
                    .err = "brightness: '" + std::string(32, 'x') + "...' is not a hex number"},
        MessageCase{.name = "NoWriteToTheGeneralCall",
                    .args = {"-a", "00", "set", "brightness=1f"},
                    .exit_status = 2,
                    .err = "set: address 00 is the general call"},
        MessageCase{.name = "NoRawWriteToTheGeneralCall",
                    .args = {"-a", "0", "write", "8b", "1f"},
                    .exit_status = 2,
                    .err = "write: address 00 is the general call"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageTest, DiffsHelpStatesItsOwnExitCodes) {
  CtlRun run = RunCtl({"diff", "--help"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_THAT(run.out, HasSubstr("Exit status: 0 camera and profile agree, 1 they differ, 2"));
}

// A script that asked for JSON gets JSON also when the command fails.
TEST(JsonErrorTest, AFailingCommandPrintsAnErrorObject) {
  CtlRun run = RunCtl({"--json", "get", "brightness"}, {.env = {{"BRELIN_SIM_ADDRESS", ""}}});
  EXPECT_EQ(run.exit_status, 1);
  const nlohmann::json result = nlohmann::json::parse(run.out);
  EXPECT_EQ(result["error"]["command"], "get");
  EXPECT_EQ(result["error"]["exit-status"], 1);
  EXPECT_EQ(result["error"]["message"], "get: brightness was not read");
  EXPECT_EQ(result["error"]["messages"][0], "error: USB_I2C_NACK");

  CtlRun usage = RunCtl({"--json", "set", "brightness=99"});
  EXPECT_EQ(usage.exit_status, 2);
  EXPECT_EQ(nlohmann::json::parse(usage.out)["error"]["exit-status"], 2);
}

TEST_F(LineTest, ExportWritesThroughASymbolicLinkAndNoClobberKeepsAFile) {
  const std::string target = File("target.toml", "old\n");
  std::filesystem::create_symlink("target.toml", Path("link.toml"));
  CtlRun run = RunCtl({"export", Path("link.toml")});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.toml")));
  EXPECT_THAT(Contents(target), StartsWith("# brelin camera profile"));

  const std::string kept = File("kept.toml", "mine\n");
  CtlRun refused = RunCtl({"export", "--no-clobber", kept});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_THAT(refused.err, HasSubstr("export: " + kept + ": File exists"));
  EXPECT_EQ(Contents(kept), "mine\n");
  EXPECT_THAT(Names(), ElementsAre("kept.toml", "link.toml", "target.toml"));
}

TEST_F(LineTest, ProfilesAreReadFromPipesAndFifos) {
  const std::string profile = "format = 1\n[settings]\nmirror = true\n";
  // As apply <(...) gives it: a pipe by a /dev/fd name.
  CtlRun piped = RunCtl({"apply", "--no-backup", "/dev/stdin"}, {.input = profile});
  EXPECT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_THAT(Writes(piped.trace), ElementsAre(W(0x04, 0xf8)));

  const std::string fifo = Path("profile.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo) << profile; });
  CtlRun fifo_run = RunCtl({"diff", fifo});
  writer.join();
  EXPECT_EQ(fifo_run.exit_status, 1) << fifo_run.err;
  EXPECT_EQ(fifo_run.out, "SETTING  CAMERA  PROFILE\nmirror   off     on\n");

  CtlRun directory = RunCtl({"apply", "-"}, {.in_file = dir_.string()});
  EXPECT_EQ(directory.exit_status, 2);
  EXPECT_EQ(directory.err, "brelin-ctl: <stdin>: Is a directory\n");
}

}  // namespace
}  // namespace brelin::ctl::testing
