// Runs the real program once as a user would: start, Connect, Exit. Message boxes are answered
// with OK and their texts printed, and so are the fields that show what was read.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "panel/app.h"
#include "panel/dialog.h"

namespace {

std::string OneLine(const QString& text) {
  std::string line;
  for (char c : text.toStdString()) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  return line;
}

// The user: answers every box, presses Connect once the window is up, then Exit.
class User : public QObject {
 public:
  User() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Act(); });
    timer_.start();
  }

 private:
  void Act() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::printf("box %s\n", OneLine(box->text()).c_str());
      std::fflush(stdout);
      box->button(QMessageBox::Ok)->click();
      return;
    }
    if (acting_) return;
    CMyBrelin_ControllerDlg* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<CMyBrelin_ControllerDlg*>(widget)) dialog = found;
    }
    // The window shows only once the first refresh is over.
    if (dialog == nullptr || !dialog->isVisible()) return;
    acting_ = true;
    std::printf("shown\n");
    // From a timer of its own: a timer does not fire again while its own handler runs, and this
    // one must go on answering the boxes that Connect shows.
    QTimer::singleShot(0, dialog, [dialog] {
      dialog->Button(brelin::kConnectButton)->click();
      for (int field :
           {brelin::kBusAddressField, brelin::kVersionField, brelin::kCameraTypeField}) {
        std::printf("field %d %s\n", field, OneLine(dialog->Edit(field)->text()).c_str());
      }
      std::fflush(stdout);
      dialog->Button(2)->click();
    });
  }

  QTimer timer_;
  bool acting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  CMyBrelin_ControllerApp app(argc, argv);
  User user;
  // A run that hangs must not hold up the whole suite.
  QTimer::singleShot(240000, [] {
    std::fprintf(stderr, "panel_session: no end after 240 s\n");
    std::_Exit(3);
  });
  const int result = app.Run();
  std::printf("closed %d\n", result);
  return result;
}
