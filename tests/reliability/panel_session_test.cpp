// The real program on a bus path that is no I2C bus, and with a trace it cannot open: the path
// is refused and left alone, the user hears of it once on stderr and in the boxes, and the panel
// goes on. Runs panel_session as a separate process so that the environment is the program's own.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/camera_link.h"
#include "link/register_map.h"
#include "panel/control_ids.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace brelin::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// What the program says at start when it talks to the simulated camera.
constexpr char kSimulatorNotice[] =
    "brelin-controller: talking to the simulated camera, not a board";

struct Session {
  int exit_code = -1;
  std::vector<std::string> out;
  std::vector<std::string> err;
  // What the program itself said on stderr (the toolkit may add lines of its own).
  std::vector<std::string> OwnErrors() const {
    std::vector<std::string> own;
    for (const std::string& line : err) {
      if (line.rfind("brelin-controller:", 0) == 0) own.push_back(line);
    }
    return own;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& line : out) {
      if (line.rfind("box ", 0) == 0) boxes.push_back(line.substr(4));
    }
    return boxes;
  }
  std::map<int, std::string> Fields() const {
    std::map<int, std::string> fields;
    for (const std::string& line : out) {
      int id = 0;
      char text[256] = "";
      if (std::sscanf(line.c_str(), "field %d %255[^\n]", &id, text) >= 1) fields[id] = text;
    }
    return fields;
  }
};

Session RunSession(const std::map<std::string, std::string>& variables, const fs::path& dir) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name.rfind("BRELIN_", 0) == 0) continue;
    entries.push_back(text);
  }
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  entries.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const fs::path out = dir / "stdout";
  const fs::path err = dir / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = BRELIN_PANEL_SESSION;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  Session session;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return session;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  session.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  session.out = FileLines(out);
  session.err = FileLines(err);
  return session;
}

// What a start and one Connect show when every register request fails with `status`: per
// refresh, the failed first read, the read-all message, then the two gain reads of the
// white-balance display, each failing on its own.
std::vector<std::string> TwoFailedRefreshes(AdapterStatus status) {
  std::vector<std::string> boxes;
  for (int refresh = 0; refresh < 2; ++refresh) {
    for (const std::string& text : BusErrorMessages(status)) boxes.push_back(text);
    boxes.push_back(kReadAllFailedMessage);
    for (int gain_read = 0; gain_read < 2; ++gain_read) {
      for (const std::string& text : BusErrorMessages(status)) boxes.push_back(text);
    }
  }
  return boxes;
}

// Counts what anyone did to a file or directory while the watch was on: opens, reads, writes,
// changes of its attributes.
class Watch {
 public:
  explicit Watch(const fs::path& path) : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE);
  }
  ~Watch() { close(fd_); }
  int Events() {
    alignas(inotify_event) char buffer[4096];
    int events = 0;
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        ++events;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return events;
  }

 private:
  int fd_;
};

struct DeviceCase {
  const char* name;
  // Makes the path to name in BRELIN_I2C_DEVICE; returns the path to watch, or empty for none.
  fs::path (*make)(const fs::path& dir, fs::path& watched);
  AdapterStatus status;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

constexpr char kFileContent[] = "camera settings, not a bus\n";

class DeviceRefusalTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceRefusalTest, RefusedUntouchedToldOnceAndThePanelGoesOn) {
  const DeviceCase& c = GetParam();
  TempDir dir;
  // The bus paths live apart from the session's own files, so that a watch sees only the program.
  const fs::path bus = dir.path() / "bus";
  fs::create_directory(bus);
  fs::path watched;
  const fs::path device = c.make(bus, watched);
  const fs::path trace = dir.path() / "trace";
  std::optional<Watch> watch;
  if (!watched.empty()) watch.emplace(watched);

  const Session session = RunSession(
      {{"BRELIN_I2C_DEVICE", device.string()}, {"BRELIN_I2C_TRACE", trace.string()}}, dir.path());

  EXPECT_EQ(session.exit_code, 0);
  EXPECT_THAT(session.out, ::testing::Contains("shown"));
  EXPECT_THAT(session.out, ::testing::Contains("closed 0"));
  EXPECT_THAT(session.Boxes(), ElementsAreArray(TwoFailedRefreshes(c.status)));
  EXPECT_THAT(session.OwnErrors(),
              ElementsAre(AllOf(HasSubstr(device.string()), HasSubstr("BRELIN_I2C_DEVICE"))));
  EXPECT_EQ(session.Fields()[kBusAddressField], "XX");
  EXPECT_EQ(session.Fields()[kVersionField], "V0.0");
  if (watch) {
    EXPECT_EQ(watch->Events(), 0) << "the program opened or changed " << watched;
  }
  if (fs::is_regular_file(watched)) {
    EXPECT_EQ(FileContents(watched), kFileContent);
  }
  // Not one data byte went out; every request failed with the refusal's status.
  int requests = 0;
  for (const std::string& line : FileLines(trace)) {
    EXPECT_THAT(line, ::testing::Not(StartsWith("send "))) << line;
    if (line.rfind("sendsub", 0) == 0) {
      ++requests;
      EXPECT_THAT(line, ::testing::EndsWith("-> " + std::to_string(c.status)));
    }
  }
  EXPECT_EQ(requests, 6);
}

fs::path RegularFile(const fs::path& dir, fs::path& watched) {
  watched = dir / "i2c-3";
  std::ofstream(watched) << kFileContent;
  return watched;
}
fs::path LinkToRegularFile(const fs::path& dir, fs::path& watched) {
  RegularFile(dir, watched);
  fs::create_symlink(watched, dir / "camera-bus");
  return dir / "camera-bus";
}
fs::path Directory(const fs::path& dir, fs::path& watched) {
  watched = dir / "i2c-4";
  fs::create_directory(watched);
  return watched;
}
// Everyone opens /dev/null all the time, so it cannot be watched.
fs::path DevNull(const fs::path&, fs::path&) { return "/dev/null"; }
fs::path MissingNode(const fs::path& dir, fs::path& watched) {
  watched = dir;
  return dir / "i2c-9";
}
fs::path MissingDirectory(const fs::path& dir, fs::path&) { return dir / "no-such-dir" / "i2c-9"; }

INSTANTIATE_TEST_SUITE_P(
    Paths, DeviceRefusalTest,
    ::testing::Values(
        DeviceCase{.name = "RegularFile", .make = RegularFile, .status = kStatusInitError},
        DeviceCase{
            .name = "SymlinkToRegularFile", .make = LinkToRegularFile, .status = kStatusInitError},
        DeviceCase{.name = "Directory", .make = Directory, .status = kStatusInitError},
        DeviceCase{.name = "DevNull", .make = DevNull, .status = kStatusInitError},
        DeviceCase{.name = "MissingNode", .make = MissingNode, .status = kStatusDeviceNotFound},
        DeviceCase{
            .name = "MissingDirectory", .make = MissingDirectory, .status = kStatusDeviceNotFound}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

struct TraceCase {
  const char* name;
  fs::path (*make)(const fs::path& dir);
};
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class UnopenableTraceTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(UnopenableTraceTest, OneLineOnStderrAndThePanelGoesOn) {
  TempDir dir;
  const fs::path trace = GetParam().make(dir.path());
  const Session session =
      RunSession({{"BRELIN_I2C_DEVICE", "sim"}, {"BRELIN_I2C_TRACE", trace.string()}}, dir.path());
  EXPECT_EQ(session.exit_code, 0);
  EXPECT_THAT(session.OwnErrors(),
              ElementsAre(StartsWith(kSimulatorNotice), HasSubstr(trace.string())));
  EXPECT_THAT(session.Boxes(), IsEmpty());
  EXPECT_EQ(session.Fields()[kBusAddressField], "70");
  EXPECT_THAT(session.out, ::testing::Contains("closed 0"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnopenableTraceTest,
    ::testing::Values(TraceCase{.name = "MissingDirectory",
                                .make = [](const fs::path& dir) { return dir / "none" / "trace"; }},
                      TraceCase{.name = "IsADirectory",
                                .make = [](const fs::path& dir) { return dir; }},
                      TraceCase{.name = "BelowARegularFile",
                                .make =
                                    [](const fs::path& dir) {
                                      std::ofstream(dir / "file") << "x";
                                      return dir / "file" / "trace";
                                    }}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

// The baseline both tables above compare against: a good trace records both refreshes whole.
TEST(PanelSessionTest, SimulatedCameraWithTraceStartsRefreshesAndCloses) {
  TempDir dir;
  const fs::path trace = dir.path() / "trace";
  const Session session =
      RunSession({{"BRELIN_I2C_DEVICE", "sim"}, {"BRELIN_I2C_TRACE", trace.string()}}, dir.path());
  EXPECT_EQ(session.exit_code, 0);
  // The simulator says it stands in for the camera, and that is all.
  EXPECT_THAT(session.OwnErrors(), ElementsAre(StartsWith(kSimulatorNotice)));
  EXPECT_THAT(session.Boxes(), IsEmpty());
  EXPECT_EQ(session.Fields()[kBusAddressField], "70");
  int requests = 0;
  for (const std::string& line : FileLines(trace)) {
    EXPECT_THAT(line, ::testing::Not(StartsWith("send "))) << "a refresh writes nothing";
    if (line.rfind("sendsub", 0) == 0) ++requests;
  }
  // 30 readable rows and the two gain reads, twice.
  EXPECT_EQ(requests, 2 * 32);
}

}  // namespace
}  // namespace brelin::testing
