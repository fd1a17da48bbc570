// The application: starts the link and runs the main dialog modally.
#pragma once

#include <QApplication>

class CMyBrelin_ControllerApp : public QApplication {
  Q_OBJECT
 public:
  CMyBrelin_ControllerApp(int& argc, char** argv);

  // Runs the whole program; the dialog's result is not used.
  int Run();
};
