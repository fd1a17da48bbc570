// The installed program's command line, run as a user runs it: options, their precedence over the
// environment, a wrong command line, and a start without a display.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <ostream>
#include <string>
#include <vector>

#include "brelin_version.h"

namespace {

// How a row's run ends: by itself with an exit code, or still running once the camera was
// reached (then it is stopped).
constexpr int kRuns = -1;

struct Case {
  const char* name;
  std::vector<const char*> args = {};
  // NAME=VALUE on top of an environment without any display or BRELIN_ variable. @A and @B stand
  // for two trace files in a fresh directory.
  std::vector<const char*> env = {};
  int exit_code;
  // What standard output and standard error contain, and what standard error lacks.
  const char* out_has = "";
  const char* err_has = "";
  const char* err_lacks = nullptr;
  // For a running row: the trace file that must receive the bus traffic (@A or @B), or empty when
  // the run shows itself on standard error only; the file that must stay absent.
  const char* traced_to = "";
  const char* untraced = nullptr;
  // For a running row: what the first register request's line ends in, and the address it went
  // to (two hex digits), if the row says.
  const char* first_request = "-> 0";
  const char* request_to = nullptr;
};

constexpr char kSimNotice[] = "brelin-controller: talking to the simulated camera";

const Case kCases[] = {
    {.name = "help_long",
     .args = {"--help"},
     .exit_code = 0,
     .out_has = "Usage: brelin-controller [options]\n"},
    {.name = "help_short", .args = {"-h"}, .exit_code = 0, .out_has = "  --device <BUS>"},
    {.name = "help_names_trace", .args = {"--help"}, .exit_code = 0, .out_has = "  --trace <FILE>"},
    {.name = "version", .args = {"--version"}, .exit_code = 0, .out_has = "brelin-controller "},
    {.name = "help_before_a_bad_device_value",
     .args = {"--help", "--device", "/nonexistent"},
     .exit_code = 0,
     .out_has = "Usage: "},
    {.name = "unknown_option",
     .args = {"--bogus"},
     .exit_code = 2,
     .err_has = "brelin-controller: Unknown option 'bogus'.\nUsage: brelin-controller [options]"},
    {.name = "unknown_short_option",
     .args = {"-x"},
     .exit_code = 2,
     .err_has = "Unknown option 'x'"},
    {.name = "stray_argument",
     .args = {"camera"},
     .exit_code = 2,
     .err_has = "brelin-controller: unexpected argument 'camera'\nUsage: "},
    {.name = "device_without_value",
     .args = {"--device"},
     .exit_code = 2,
     .err_has = "Missing value after '--device'"},
    {.name = "trace_without_value",
     .args = {"--trace"},
     .exit_code = 2,
     .err_has = "Missing value after '--trace'"},
    {.name = "bad_option_wins_over_no_display",
     .args = {"--bogus"},
     .exit_code = 2,
     .err_lacks = "display"},
    {.name = "no_display",
     .args = {"--device", "sim"},
     .exit_code = 1,
     .err_has =
         "brelin-controller: cannot open the window: no display (DISPLAY is not set); run it "
         "on the desktop or set DISPLAY (ssh -X), or use brelin-ctl on the command line\n",
     .err_lacks = "simulated"},
    // A DISPLAY that nobody serves: Qt gives up with a fatal message, which must not abort.
    {.name = "display_that_does_not_answer",
     .args = {"--device", "sim"},
     .env = {"QT_QPA_PLATFORM=xcb", "DISPLAY=:97"},
     .exit_code = 1,
     .err_has = "brelin-controller: cannot open the window (could not connect to display :97); "},
    {.name = "device_sim",
     .args = {"--device", "sim", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A"},
    {.name = "device_sim_as_one_word",
     .args = {"--device=sim", "--trace=@A"},
     .env = {"QT_QPA_PLATFORM=offscreen"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A"},
    {.name = "device_sim_over_environment",
     .args = {"--device", "sim", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_DEVICE=/nonexistent/i2c-9"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .err_lacks = "/nonexistent",
     .traced_to = "@A"},
    {.name = "environment_sim",
     .args = {"--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_DEVICE=sim"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A"},
    // Nobody at 0x70 on the simulated bus: the request fails with 14, proving the simulator's
    // variables still shape it when --device chose it.
    {.name = "device_sim_keeps_its_variables",
     .args = {"--device", "sim", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_SIM_ADDRESS="},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A",
     .first_request = "-> 14"},
    {.name = "device_path_over_environment_sim",
     .args = {"--device", "/nonexistent/i2c-9", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_DEVICE=sim"},
     .exit_code = kRuns,
     .err_has = "brelin-controller: cannot open /nonexistent/i2c-9: ",
     .err_lacks = kSimNotice,
     .traced_to = "@A",
     .first_request = "-> 22"},
    // Whatever the machine's buses are, auto never means the simulated camera.
    {.name = "device_auto_over_environment_sim",
     .args = {"--device", "auto", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_DEVICE=sim"},
     .exit_code = kRuns,
     .err_lacks = kSimNotice,
     .traced_to = "@A",
     .first_request = ""},
    {.name = "trace_over_environment",
     .args = {"--device", "sim", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_TRACE=@B"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A",
     .untraced = "@B"},
    {.name = "environment_trace",
     .args = {"--device", "sim"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_TRACE=@B"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@B"},
    {.name = "empty_trace_over_environment",
     .args = {"--device", "sim", "--trace", ""},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_TRACE=@B"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .untraced = "@B"},
    // The camera's address given: no search, and the start talks to it (an odd one means the
    // even one below, as brelin-ctl's -a).
    {.name = "address_given",
     .args = {"--device", "sim", "--trace", "@A", "--address", "3b"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_SIM_ADDRESS=3a"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A",
     .request_to = "3a"},
    {.name = "address_short_form",
     .args = {"--device", "sim", "--trace", "@A", "-a", "0x74"},
     .env = {"QT_QPA_PLATFORM=offscreen"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A",
     .first_request = "-> 14",
     .request_to = "74"},
    {.name = "address_not_hex",
     .args = {"--address", "7g"},
     .exit_code = 2,
     .err_has = "brelin-controller: --address: '7g' is not an 8-bit bus address in hex"},
    {.name = "address_too_long",
     .args = {"--device", "sim", "--address", "170"},
     .exit_code = 2,
     .err_has = "--address: '170' is not an 8-bit bus address"},
    // A device name that means a simulated camera or a board but is malformed is a wrong command
    // line, told before any window or trace, as brelin-ctl tells it.
    {.name = "device_malformed_simulated_camera",
     .args = {"--device", "sim:x", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen"},
     .exit_code = 2,
     .err_has = "brelin-controller: --device: 'sim:x': a simulated camera is sim, or sim:N with N "
                "from 1 to 99\nUsage: ",
     .untraced = "@A"},
    {.name = "device_malformed_board_name",
     .args = {"--device", "ch341:"},
     .env = {"QT_QPA_PLATFORM=offscreen"},
     .exit_code = 2,
     .err_has = "brelin-controller: --device: 'ch341:': a CH341A is ch341"},
    {.name = "device_malformed_wins_over_no_display",
     .args = {"--device", "auto:1"},
     .exit_code = 2,
     .err_has = "--device: 'auto:1': auto takes nothing after it",
     .err_lacks = "display"},
    {.name = "device_malformed_in_environment",
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_DEVICE=sim:100"},
     .exit_code = 2,
     .err_has = "brelin-controller: BRELIN_I2C_DEVICE: 'sim:100': a simulated camera is sim"},
    {.name = "device_option_over_malformed_environment",
     .args = {"--device", "sim", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen", "BRELIN_I2C_DEVICE=sim:x"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .err_lacks = "sim:x",
     .traced_to = "@A"},
    {.name = "device_numbered_simulated_camera",
     .args = {"--device", "sim:3", "--trace", "@A"},
     .env = {"QT_QPA_PLATFORM=offscreen"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A"},
    {.name = "help_names_address", .args = {"--help"}, .exit_code = 0, .out_has = "--address <AA>"},
    // Qt's own options pass through to Qt: -platform picks the window system without any DISPLAY.
    {.name = "qt_platform_option",
     .args = {"-platform", "offscreen", "--device", "sim", "--trace", "@A"},
     .exit_code = kRuns,
     .err_has = kSimNotice,
     .traced_to = "@A"},
};

// gtest names a failing row by its name instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public testing::TestWithParam<Case> {
 protected:
  QString Expand(const char* text) const {
    QString value = QString::fromUtf8(text);
    value.replace(QStringLiteral("@A"), dir_.filePath(QStringLiteral("a.trace")));
    value.replace(QStringLiteral("@B"), dir_.filePath(QStringLiteral("b.trace")));
    return value;
  }

  QTemporaryDir dir_;
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first register request of the trace, once the program wrote it.
QByteArray FirstRequest(const QByteArray& trace) {
  for (const QByteArray& line : trace.split('\n')) {
    if (line.startsWith("sendsub ")) return line;
  }
  return {};
}

TEST_P(CommandLineTest, RunsAsTheRowSays) {
  const Case& c = GetParam();
  ASSERT_TRUE(dir_.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& name : env.keys()) {
    if (name.startsWith(QLatin1String("BRELIN_")) || name == QLatin1String("DISPLAY") ||
        name == QLatin1String("WAYLAND_DISPLAY") || name == QLatin1String("QT_QPA_PLATFORM")) {
      env.remove(name);
    }
  }
  for (const char* entry : c.env) {
    const QString text = Expand(entry);
    env.insert(text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1));
  }
  QStringList args;
  for (const char* arg : c.args) args << Expand(arg);

  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(BRELIN_CONTROLLER_PATH), args);
  ASSERT_TRUE(process.waitForStarted(10000));

  if (c.exit_code == kRuns) {
    // Running until the camera was reached: the first request in the trace, or, untraced, the
    // notice on standard error and a moment for a stray trace to appear.
    const QString traced = Expand(c.traced_to);
    QByteArray err;
    QByteArray request;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000 && process.state() == QProcess::Running) {
      process.waitForReadyRead(50);
      err += process.readAllStandardError();
      if (traced.isEmpty()) {
        if (err.contains(c.err_has)) {
          QThread::msleep(500);
          break;
        }
      } else if (!(request = FirstRequest(ReadFile(traced))).isEmpty()) {
        break;
      }
    }
    const bool was_running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(5000);
    err += process.readAllStandardError();
    EXPECT_TRUE(was_running) << "ended with " << process.exitCode() << ": " << err.toStdString();
    if (!traced.isEmpty()) {
      EXPECT_FALSE(request.isEmpty()) << "no register request in " << traced.toStdString();
      EXPECT_TRUE(request.endsWith(c.first_request)) << request.toStdString();
      if (c.request_to != nullptr) {
        EXPECT_TRUE(request.startsWith(QByteArray("sendsub ") + c.request_to + " "))
            << request.toStdString();
      }
    }
    if (c.untraced != nullptr) {
      EXPECT_FALSE(QFile::exists(Expand(c.untraced)));
    }
    EXPECT_TRUE(err.contains(c.err_has)) << err.toStdString();
    if (c.err_lacks != nullptr) {
      EXPECT_FALSE(err.contains(c.err_lacks)) << err.toStdString();
    }
    return;
  }

  ASSERT_TRUE(process.waitForFinished(15000));
  const QByteArray out = process.readAllStandardOutput();
  const QByteArray err = process.readAllStandardError();
  // Ended by its own exit, never by a signal (an abort would dump core).
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), c.exit_code) << err.toStdString();
  EXPECT_TRUE(out.contains(c.out_has)) << out.toStdString();
  EXPECT_TRUE(err.contains(c.err_has)) << err.toStdString();
  if (c.err_lacks != nullptr) {
    EXPECT_FALSE(err.contains(c.err_lacks)) << err.toStdString();
  }
  if (c.untraced != nullptr) {
    EXPECT_FALSE(QFile::exists(Expand(c.untraced)));
  }
  switch (c.exit_code) {
    case 0:  // The answer on standard output, nothing on standard error.
      EXPECT_TRUE(err.isEmpty()) << err.toStdString();
      break;
    case 1:  // One line, and nothing else.
      EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
      EXPECT_TRUE(err.endsWith("use brelin-ctl on the command line\n")) << err.toStdString();
      EXPECT_TRUE(out.isEmpty());
      break;
    default:  // The complaint and the usage, on standard error only.
      EXPECT_TRUE(err.contains("\nUsage: brelin-controller [options]\n")) << err.toStdString();
      EXPECT_TRUE(out.isEmpty()) << out.toStdString();
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The help names every form of device the opener takes, as brelin-ctl's and the manual pages do.
TEST(CommandLine, HelpNamesEveryDeviceForm) {
  QProcess process;
  process.start(QStringLiteral(BRELIN_CONTROLLER_PATH), {QStringLiteral("--help")});
  ASSERT_TRUE(process.waitForFinished(10000));
  const QString help = QString::fromLocal8Bit(process.readAllStandardOutput()).simplified();
  for (const char* form : {"an i2c-dev node such as /dev/i2c-7", "auto for the first USB-I2C board",
                           "sim for the simulated camera", "sim:1 to sim:99", "ch341,",
                           "ch341:SERIAL", "ch341:BUS-PORT", "Over BRELIN_I2C_DEVICE."}) {
    EXPECT_TRUE(help.contains(QString::fromUtf8(form)))
        << form << " not in: " << help.toStdString();
  }
}

TEST(CommandLine, VersionIsTheProjectRelease) {
  QProcess process;
  process.start(QStringLiteral(BRELIN_CONTROLLER_PATH), {QStringLiteral("--version")});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.readAllStandardOutput().toStdString(),
            std::string("brelin-controller ") + brelin::kVersion + "\n");
  EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
