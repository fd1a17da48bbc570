// The application: starts the link and runs the main dialog modally.
#pragma once

#include <QApplication>

#include "panel/start_options.h"

class CMyBrelin_ControllerApp : public QApplication {
  Q_OBJECT
 public:
  CMyBrelin_ControllerApp(int& argc, char** argv);

  // Runs the whole program; the dialog's result is not used. The options take precedence over
  // BRELIN_I2C_DEVICE and BRELIN_I2C_TRACE.
  int Run(const brelin::StartOptions& options = {});
};
