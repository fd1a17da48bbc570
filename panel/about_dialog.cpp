// The About box: icon, program name and version, and the adapter in use.
#include "panel/about_dialog.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "brelin_version.h"
#include "panel/app_resources.h"
#include "panel/dialog_units.h"
#include "panel/layout.h"

namespace {

// A line that may be shown cut short, with an ellipsis, where it is longer than its place. Its
// text can be selected from the keyboard (Tab to it, the arrow keys, Ctrl+A) and with the mouse,
// and what is copied is the part of the whole line that the selection stands for: a selection
// that takes in the ellipsis takes in the tail it hides. A screen reader finds the whole line as
// the label's description.
class CutShortLine : public QLabel {
 public:
  CutShortLine(const QString& line, const QRect& geometry, QWidget* parent)
      : QLabel(parent), line_(line) {
    setTextFormat(Qt::PlainText);
    setGeometry(geometry);
    setText(fontMetrics().elidedText(line, Qt::ElideRight, width()));
    setToolTip(line);
    setAccessibleDescription(line);
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Selectable text alone takes the focus by a click only.
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      Copy();
      event->accept();
      return;
    }
    QLabel::keyPressEvent(event);
  }

  // The label's own menu would copy the shown text, ellipsis and all.
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &CutShortLine::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    QAction* all =
        menu.addAction(tr("Select All"), this, [this] { setSelection(0, text().size()); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!text().isEmpty());
    menu.exec(event->globalPos());
  }

 private:
  // What a copy of the current selection puts on the clipboard.
  QString SelectionOfLine() const {
    const int start = selectionStart();
    if (start < 0) return {};
    const QString shown = text();
    const int length = static_cast<int>(selectedText().size());
    // The shown text is a head of the line, then the ellipsis.
    int head = 0;
    while (head < shown.size() && head < line_.size() && shown[head] == line_[head]) ++head;
    if (start + length <= head) return line_.mid(start, length);
    return line_.mid(std::min(start, head));
  }

  void Copy() const {
    if (hasSelectedText()) QGuiApplication::clipboard()->setText(SelectionOfLine());
  }

  QString line_;
};

}  // namespace

QString CAboutDlg::AboutSecondLine(const QString& adapter_name) {
  return QStringLiteral("Release %1, %2").arg(QString::fromLatin1(brelin::kVersion), adapter_name);
}

CAboutDlg::CAboutDlg(const QString& adapter_name, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(brelin::kAboutCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setModal(true);
  const brelin::DialogUnits units(font());
  setFixedSize(units.X(brelin::kAboutWidthDlu), units.Y(brelin::kAboutHeightDlu));
  setFont(brelin::DialogUnits::TextFont(font()));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setGeometry(units.Rect(14, 14, 21, 20));
  icon->setPixmap(brelin::ApplicationIcon().pixmap(32, 32));

  auto* name = new QLabel(QString::fromUtf8(brelin::kAboutFirstLine), this);
  name->setObjectName(QStringLiteral("name"));
  name->setTextFormat(Qt::PlainText);
  name->setGeometry(units.Rect(42, 14, 114, 8));

  // The first line is the window's fixed text; the release the program really is comes here, with
  // the bus, or the advice when the bus could not be found or opened. Either can be longer than
  // the line; the tip, the description and a copy of the text keep it whole.
  auto* adapter = new CutShortLine(AboutSecondLine(adapter_name), units.Rect(42, 26, 114, 8), this);
  adapter->setObjectName(QStringLiteral("adapter"));

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setGeometry(units.Rect(113, 41, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // OK keeps the first focus, so that Enter or Space closes the box at once; Tab goes on to the
  // line.
  setTabOrder(ok, adapter);
  ok->setFocus();
}
