// Modal warning boxes with the program's name as caption.
#include "panel/message_box_sink.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace brelin {
namespace {

// The busy cursor of a running camera operation would hide that the box wants an answer.
class ArrowCursor {
 public:
  ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~ArrowCursor() { QApplication::restoreOverrideCursor(); }
};

// The program file's name without its extension.
QString Caption() {
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

QWidget* VisibleOrNull(QWidget* parent) {
  return parent != nullptr && parent->isVisible() ? parent : nullptr;
}

}  // namespace

void MessageBoxSink::ShowWarning(const std::string& text) {
  ArrowCursor arrow;
  QMessageBox box(QMessageBox::Warning, Caption(), QString::fromStdString(text), QMessageBox::Ok,
                  VisibleOrNull(parent_));
  box.exec();
}

void MessageBoxSink::ShowWarningWithDetails(const std::string& text, const std::string& details) {
  ArrowCursor arrow;
  QMessageBox box(QMessageBox::Warning, Caption(), QString::fromStdString(text), QMessageBox::Ok,
                  VisibleOrNull(parent_));
  box.setDetailedText(QString::fromStdString(details));
  box.exec();
}

bool MessageBoxSink::Confirm(const std::string& text) {
  ArrowCursor arrow;
  QMessageBox box(QMessageBox::Warning, Caption(), QString::fromStdString(text),
                  QMessageBox::Ok | QMessageBox::Cancel, VisibleOrNull(parent_));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

}  // namespace brelin
