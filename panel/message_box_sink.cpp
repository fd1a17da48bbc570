// Modal message boxes with the program's name as caption, wide enough to show it.
#include "panel/message_box_sink.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

namespace brelin {
namespace {

// The busy cursor of a running camera operation would hide that the box wants an answer.
class ArrowCursor {
 public:
  ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~ArrowCursor() { QApplication::restoreOverrideCursor(); }
};

QWidget* VisibleOrNull(QWidget* parent) {
  return parent != nullptr && parent->isVisible() ? parent : nullptr;
}

// QMessageBox sets its own fixed size from its layout whenever it is shown or its texts change,
// and counts only 50 px beside its caption for the window manager: a line of zero height and
// the caption's width across the whole grid makes that layout, and so the box, wide enough.
void WidenForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const QMargins margins = grid->contentsMargins();
  const int width = TitleBarWidth(box.windowTitle()) - margins.left() - margins.right();
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0, 1,
                grid->columnCount());
}

int Run(QMessageBox& box) {
  ArrowCursor arrow;
  WidenForCaption(box);
  return box.exec();
}

}  // namespace

QString ProgramCaption() {
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

int TitleBarWidth(const QString& caption) {
  // Window managers draw captions in a bold font of their own (openbox's default theme: 8 pt
  // sans bold; GNOME's: 11 pt Cantarell bold), which Qt knows only as the title-bar font of its
  // platform theme (QApplication::font("QMdiSubWindowTitleBar")), where there is one. So the
  // caption is measured in the larger of that font and the application's, bold. Beside the
  // caption the title bar holds the window icon, the iconify, maximise and close buttons, their
  // gaps, the label's padding and the frame's edges: under openbox's default theme a 9 pt
  // "brelin-controller" (110 px bold, 14 px high) shows whole from 105 px more on, about 7.5 lines
  // of the font; nine lines leave room for themes with larger buttons.
  int width = 0;
  for (QFont font : {QApplication::font("QMdiSubWindowTitleBar"), QApplication::font()}) {
    font.setBold(true);
    const QFontMetrics metrics(font);
    width = std::max(width, metrics.horizontalAdvance(caption) + 9 * metrics.height());
  }
  return width;
}

void MessageBoxSink::ShowWarning(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, ProgramCaption(), QString::fromStdString(text),
                  QMessageBox::Ok, VisibleOrNull(parent_));
  Run(box);
}

void MessageBoxSink::ShowWarningWithDetails(const std::string& text, const std::string& details) {
  QMessageBox box(QMessageBox::Warning, ProgramCaption(), QString::fromStdString(text),
                  QMessageBox::Ok, VisibleOrNull(parent_));
  box.setDetailedText(QString::fromStdString(details));
  Run(box);
}

void MessageBoxSink::ShowInformation(const std::string& text, const std::string& details) {
  QMessageBox box(QMessageBox::Information, ProgramCaption(), QString::fromStdString(text),
                  QMessageBox::Ok, VisibleOrNull(parent_));
  if (!details.empty()) box.setDetailedText(QString::fromStdString(details));
  Run(box);
}

bool MessageBoxSink::Confirm(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, ProgramCaption(), QString::fromStdString(text),
                  QMessageBox::Ok | QMessageBox::Cancel, VisibleOrNull(parent_));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);
  return Run(box) == QMessageBox::Ok;
}

}  // namespace brelin
