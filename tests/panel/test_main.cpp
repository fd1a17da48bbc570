// Runs the panel's tests inside a QApplication on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", BRELIN_OFFSCREEN, 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // The panel keeps what it remembers (the file dialogs' folder) in the user's settings: the
  // tests keep theirs in a folder of their own, for the programs they start too.
  QTemporaryDir settings;
  if (!settings.isValid()) return 2;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, settings.path());
  }
  return RUN_ALL_TESTS();
}
