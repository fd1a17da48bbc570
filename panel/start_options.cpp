// The panel's command line, the no-display check and the guard around Qt's platform start.
#include "panel/start_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QMessageLogContext>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "brelin_version.h"
#include "link/bus_address.h"
#include "link/device.h"

namespace brelin {
namespace {

// Turns the argument list into start options or an exit code with its texts, tells when no display
// is configured, and holds back Qt's messages while the application object is built.
// ParseCommandLine and MissingDisplay print nothing and end nothing; the caller acts on what they
// return. PlatformGuard installs GuardHandler and shares the kept messages and the previous
// handler with it through file-level state, so two guards must not overlap. A fatal message ends
// the process inside the handler; otherwise Release() puts the earlier handler back and replays
// what was kept.
constexpr char kProgram[] = "brelin-controller";

// The options every Qt program takes (QGuiApplication and QApplication remove them from argv);
// accepted here so that the parser does not refuse them, and kept out of --help.
struct QtOption {
  const char* name;
  bool takes_value;
};
// takes_value has to match Qt's own reading: were "style" marked false, "-style fusion" would
// leave "fusion" as a positional argument and be refused, and a flag marked true would swallow the
// argument after it.
constexpr QtOption kQtOptions[] = {
    {.name = "platform", .takes_value = true},
    {.name = "platformpluginpath", .takes_value = true},
    {.name = "platformtheme", .takes_value = true},
    {.name = "plugin", .takes_value = true},
    {.name = "qmljsdebugger", .takes_value = true},
    {.name = "qwindowgeometry", .takes_value = true},
    {.name = "geometry", .takes_value = true},
    {.name = "qwindowicon", .takes_value = true},
    {.name = "icon", .takes_value = true},
    {.name = "qwindowtitle", .takes_value = true},
    {.name = "title", .takes_value = true},
    {.name = "display", .takes_value = true},
    {.name = "name", .takes_value = true},
    {.name = "session", .takes_value = true},
    {.name = "style", .takes_value = true},
    {.name = "stylesheet", .takes_value = true},
    {.name = "reverse", .takes_value = false},
    {.name = "sync", .takes_value = false},
    {.name = "nograb", .takes_value = false},
    {.name = "dograb", .takes_value = false},
    {.name = "widgetcount", .takes_value = false},
};

// A variable that is set but empty counts as unset, so DISPLAY="" is treated like no DISPLAY.
bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// What Qt said while the guard was held.
struct KeptMessage {
  QtMsgType type;
  QString text;
};
std::vector<KeptMessage>& Kept() {
  static std::vector<KeptMessage> kept;
  return kept;
}
QtMessageHandler previous_handler = nullptr;

void GuardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    // Only type and text are kept; the context (category, file, line) is dropped, so the replay
    // goes out under the default category.
    Kept().push_back({.type = type, .text = text});
    return;
  }
  (void)context;
  // The first complaint names the cause ("could not connect to display :7"); the fatal text
  // itself only suggests reinstalling.
  QString cause = text.section(QLatin1Char('\n'), 0, 0);
  // The list is in order of arrival, so the break leaves the earliest warning or critical message.
  // Debug and info lines are passed over; with nothing else kept, the first line of the fatal text
  // stands.
  for (const KeptMessage& message : Kept()) {
    if (message.type == QtWarningMsg || message.type == QtCriticalMsg) {
      cause = message.text;
      break;
    }
  }
  std::fprintf(stderr, "%s: cannot open the window (%s); %s\n", kProgram,
               cause.toLocal8Bit().constData(), kNoDisplayAdvice);
  std::fflush(stderr);
  // Returning from a fatal message would let Qt abort. _Exit also skips static destructors and
  // exit handlers, and need not flush stdio, hence the fflush before it.
  std::_Exit(1);
}

}  // namespace

// Only the first problem found is reported, in this order: a parse error, a stray argument, the
// address, the device name. Help and version are answered before the last three are looked at.
CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // Qt's own options are single-dash words (-style, -platform); ours read alike with one dash or
  // two.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QStringLiteral(
      "Settings panel for the Brelin analog camera module, over a USB-to-I2C board."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Print these options and exit."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Print the release and exit."));
  const QCommandLineOption device(QStringLiteral("device"),
                                  QStringLiteral("The bus: %1. Over BRELIN_I2C_DEVICE.")
                                      .arg(QString::fromStdString(DeviceNamesHelp())),
                                  // The text lists the forms; the option column stays narrow.
                                  QStringLiteral("BUS"));
  const QCommandLineOption trace(
      QStringLiteral("trace"),
      QStringLiteral("Append the bus trace to FILE (empty: none). Over BRELIN_I2C_TRACE."),
      QStringLiteral("FILE"));
  const QCommandLineOption picture(
      QStringLiteral("picture"),
      QStringLiteral("Open the picture window (the camera's picture from a video grabber) at "
                     "start."));
  const QCommandLineOption video(
      QStringLiteral("video"),
      QStringLiteral("The picture window's video grabber, such as /dev/video0. Over "
                     "BRELIN_VIDEO_DEVICE; without either, the simulated picture on the "
                     "simulated camera, else the first V4L2 capture device."),
      QStringLiteral("DEVICE"));
  const QCommandLineOption address(
      {QStringLiteral("a"), QStringLiteral("address")},
      QStringLiteral("The camera's 8-bit bus address in hex, as brelin-ctl's -a (an odd one stands "
                     "for the even one below); without it 70, or what Search I2C Address finds."),
      QStringLiteral("AA"));
  parser.addOptions({help, version, device, trace, picture, video, address});
  for (const QtOption& qt : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(qt.name));
    // The value name is what makes the parser take a value for the option; without one it stays a
    // plain flag.
    if (qt.takes_value) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  // Without an application object the parser cannot name the program; the usage line names it as
  // it is installed.
  QString usage = parser.helpText();
  usage.replace(QStringLiteral("<executable_name>"), QString::fromLatin1(kProgram));
  QString program_path = arguments.isEmpty() ? QString() : arguments.first();
  // With an empty path the search text would be a single blank, and the program name would be put
  // in at every blank of the help.
  if (!program_path.isEmpty())
    usage.replace(program_path + QLatin1Char(' '),
                  QString::fromLatin1(kProgram) + QLatin1Char(' '));

  CommandLine result;
  // parse() only reports failure, where process() would print and exit by itself. "--help
  // --address zz" still prints the help with code 0, but "--help" beside an unknown option fails
  // to parse and ends with 2.
  const bool parsed = parser.parse(arguments);
  if (parsed && parser.isSet(help)) {
    result.exit_code = 0;
    result.out = usage.toStdString();
    return result;
  }
  if (parsed && parser.isSet(version)) {
    result.exit_code = 0;
    result.out = std::string(kProgram) + " " + kVersion + "\n";
    return result;
  }
  QString error;
  if (!parsed) {
    error = parser.errorText();
  } else if (!parser.positionalArguments().isEmpty()) {
    error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
  } else if (parser.isSet(address)) {
    result.options.address = ParseBusAddress(parser.value(address).toStdString());
    // Tests whether there is a value, not what it is, so an address of 0 is not mistaken for a
    // failure.
    if (!result.options.address) {
      error = QStringLiteral(
                  "--address: '%1' is not an 8-bit bus address in hex (00 to ff, such "
                  "as 70)")
                  .arg(parser.value(address));
    }
  }
  if (error.isEmpty()) {
    // A name that means a simulated camera or a board but is malformed ("sim:x") would open
    // nothing and show the bus as not found; it is a wrong command line, as for brelin-ctl.
    std::optional<std::string> chosen;
    // Without --device this stays empty and ChosenDevice() gets no name from the command line; a
    // problem is then reported under the environment variable's name.
    if (parser.isSet(device)) chosen = parser.value(device).toStdString();
    const std::string problem = DeviceNameProblem(ChosenDevice({.device = chosen}));
    if (!problem.empty()) {
      error = QString::fromStdString((chosen ? "--device: " : std::string(kDeviceVariable) + ": ") +
                                     problem);
    }
  }
  if (!error.isEmpty()) {
    result.exit_code = 2;
    result.err = std::string(kProgram) + ": " + error.toStdString() + "\n" + usage.toStdString();
    return result;
  }
  // isSet() decides, not the text: an option given with an empty value still fills its optional,
  // and so differs from one left out.
  if (parser.isSet(device)) result.options.device = parser.value(device).toStdString();
  if (parser.isSet(trace)) result.options.trace = parser.value(trace).toStdString();
  if (parser.isSet(video)) result.options.video = parser.value(video).toStdString();
  result.options.picture = parser.isSet(picture);
  return result;
}

std::optional<std::string> MissingDisplay(const QStringList& arguments) {
  if (EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") ||
      EnvironmentSet("WAYLAND_DISPLAY")) {
    return std::nullopt;
  }
  // The whole word or the word with "=" has to match, so "-platformtheme" does not pass for
  // "-platform". The value itself is not looked at.
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform") ||
        argument.startsWith(QLatin1String("-platform=")) ||
        argument.startsWith(QLatin1String("--platform="))) {
      return std::nullopt;
    }
  }
  return std::string(kProgram) + ": cannot open the window: no display (DISPLAY is not set); " +
         kNoDisplayAdvice;
}

PlatformGuard::PlatformGuard() {
  // Drops whatever an earlier guard left, so that Release() replays this guard's messages only.
  Kept().clear();
  previous_handler = qInstallMessageHandler(GuardHandler);
}

// Covers a scope left without Release(); after an explicit call, active_ is false and this does
// nothing.
PlatformGuard::~PlatformGuard() { Release(); }

void PlatformGuard::Release() {
  if (!active_) return;
  active_ = false;
  // Must come before the replay: with GuardHandler still installed, each message would be kept
  // again instead of shown.
  qInstallMessageHandler(previous_handler);
  std::vector<KeptMessage> messages = std::move(Kept());
  Kept().clear();
  for (const KeptMessage& message : messages) {
    // Passed on as they came, with their own type, through whatever handler was there before.
    switch (message.type) {
      case QtDebugMsg:
        // The text goes in as an argument, since a percent sign in it would otherwise be read as a
        // format.
        qDebug("%s", qUtf8Printable(message.text));
        break;
      case QtInfoMsg:
        qInfo("%s", qUtf8Printable(message.text));
        break;
      case QtWarningMsg:
        qWarning("%s", qUtf8Printable(message.text));
        break;
      // Only critical messages get here, as GuardHandler never keeps a fatal one.
      default:
        qCritical("%s", qUtf8Printable(message.text));
        break;
    }
  }
}

}  // namespace brelin
