// The About box.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  // adapter_name: the second line, naming the bus or simulated camera in use.
  explicit CAboutDlg(const QString& adapter_name, QWidget* parent = nullptr);
};
