// Shows the camera link's and the panel's messages as modal message boxes.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "link/message_sink.h"

class QMessageBox;

namespace brelin {

// The caption of the panel's message boxes and progress windows: the program file's name.
QString ProgramCaption();

// The width a window needs for the window manager to show `caption` whole in its title bar.
int TitleBarWidth(const QString& caption);

class MessageBoxSink : public MessageSink {
 public:
  void set_parent(QWidget* parent) { parent_ = parent; }
  void ShowWarning(const std::string& text) override;
  void ShowWarningWithDetails(const std::string& text, const std::string& details) override;
  void ShowInformation(const std::string& text, const std::string& details) override;
  bool Confirm(const std::string& text) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace brelin
