// Shows the camera link's and the panel's messages as modal message boxes.
#pragma once

#include <QPointer>
#include <QWidget>

#include "link/message_sink.h"

namespace brelin {

class MessageBoxSink : public MessageSink {
 public:
  void set_parent(QWidget* parent) { parent_ = parent; }
  void ShowWarning(const std::string& text) override;
  void ShowWarningWithDetails(const std::string& text, const std::string& details) override;
  bool Confirm(const std::string& text) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace brelin
