// brelin-controller: the settings panel of the camera.
#include <QString>
#include <QStringList>
#include <cstdio>

#include "panel/app.h"
#include "panel/font_config.h"
#include "panel/start_options.h"

int main(int argc, char** argv) {
  // Read before the application object exists: --help, --version and a wrong command line need
  // no display, and a missing display is told in one line instead of Qt's abort.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const brelin::CommandLine command = brelin::ParseCommandLine(arguments);
  if (command.exit_code) {
    std::fputs(command.out.c_str(), stdout);
    std::fputs(command.err.c_str(), stderr);
    return *command.exit_code;
  }
  if (const auto line = brelin::MissingDisplay(arguments)) {
    std::fprintf(stderr, "%s\n", line->c_str());
    return 1;
  }
  // Meanwhile the application object and the window's resources are made.
  const brelin::FontConfigReader fonts;
  brelin::PlatformGuard guard;
  CMyBrelin_ControllerApp app(argc, argv);
  guard.Release();
  return app.Run(command.options);
}
