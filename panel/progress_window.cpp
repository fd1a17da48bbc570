// The progress window of the window menu's camera operations.
#include "panel/progress_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "panel/message_box_sink.h"

namespace brelin {

ProgressWindow::ProgressWindow(const QString& label, QWidget* parent)
    : QDialog(parent), label_(new QLabel(label, this)), bar_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("progressWindow"));
  setWindowTitle(ProgramCaption());
  // A title bar without a close box: closing would not stop the camera operation.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowModality(Qt::WindowModal);
  label_->setAlignment(Qt::AlignCenter);
  bar_->setRange(0, 1);
  bar_->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  // The layout's own height, margins included, and at least the caption's width.
  layout->activate();
  const QSize needed = layout->totalSizeHint();
  setFixedSize(std::max(needed.width(), TitleBarWidth(windowTitle())), needed.height());
  show();
}

void ProgressWindow::Tell(int done, int planned) {
  bar_->setRange(0, std::max(planned, 1));
  // QProgressBar repaints itself at once (not at the next pass of the event loop) whenever the
  // value it shows changes, so the bar moves while the operation holds the event loop.
  bar_->setValue(std::clamp(done, 0, std::max(planned, 1)));
}

void ProgressWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace brelin
