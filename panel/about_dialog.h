// The About box.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  // adapter_name: the bus or simulated camera in use, for the second line.
  explicit CAboutDlg(const QString& adapter_name, QWidget* parent = nullptr);

  // The second line: the release and the bus ("Release 1.4.0, /dev/i2c-7 (CP2112 SMBus Bridge)").
  static QString AboutSecondLine(const QString& adapter_name);
};
