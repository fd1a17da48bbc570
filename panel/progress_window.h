// The window that shows how far a camera operation of the window menu has come.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace brelin {

// Window-modal over `parent`, captioned with the program's name (as the message boxes are), shown
// at once, and as wide as its caption needs. The bar counts register accesses: Tell() sets the
// accesses done and planned, and the bar shows them at once, also while the operation holds the
// event loop between its pauses. The user cannot close it: the operation runs to its end either
// way.
class ProgressWindow : public QDialog {
  Q_OBJECT
 public:
  ProgressWindow(const QString& label, QWidget* parent);

  void Tell(int done, int planned);

  QProgressBar* bar() const { return bar_; }
  QLabel* label() const { return label_; }
  // Escape neither.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* label_;
  QProgressBar* bar_;
};

}  // namespace brelin
