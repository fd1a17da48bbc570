// The main dialog: controls built from the layout table, data exchange, event routing, refresh.
#include "panel/dialog.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include "panel/about_dialog.h"
#include "panel/accessible_names.h"
#include "panel/accessible_tree.h"
#include "panel/app_resources.h"
#include "panel/console_group.h"
#include "panel/control_factory.h"
#include "panel/dialog_units.h"
#include "panel/font_config.h"
#include "panel/gain_group.h"
#include "panel/hex_field.h"
#include "panel/layout.h"
#include "panel/maintenance_group.h"
#include "panel/profile_menu.h"
#include "panel/screen_fit.h"
#include "panel/sharpness_day_night_group.h"
#include "panel/shutter_group.h"
#include "panel/white_balance_group.h"

CMyBrelin_ControllerDlg::CMyBrelin_ControllerDlg(brelin::RegisterSlots& slots, QString adapter_name,
                                                 QWidget* parent)
    : QDialog(parent),
      brelin::DataExchange(this, slots),
      slots_(slots),
      adapter_name_(std::move(adapter_name)) {
  icon_ = brelin::ApplicationIcon();
  setWindowTitle(QString::fromUtf8(brelin::kDialogCaption));
  // A title bar with a close box, no minimise or maximise box, and its own task-bar entry.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  // The gate tells a rule that reaches the camera from one that does not.
  link().SetActivityHook([gate = QPointer<brelin::InputGate>(&gate())] {
    if (gate != nullptr) gate->OperationStep();
  });
  // Before the first control: Qt makes a widget's accessibility when it is first asked for.
  brelin::InstallAccessibility();
  // The first text measure: the font configuration read meanwhile must be there.
  brelin::FontConfigReader::Wait();
  const brelin::DialogUnits units(font());
  // The controls are made in the font they show their texts in, so that a text is fitted to its
  // box in that font (and only where that font would cut it off).
  setFont(brelin::DialogUnits::TextFont(font()));
  client_ = brelin::BuildControls(this, units, *this);
  setFixedSize(client_->size());
  brelin::NestInGroups(*client_);
  for (const auto& [id, control] : controls()) control->installEventFilter(this);
  connect(Button(brelin::kExitButton), &QPushButton::clicked, this, &QDialog::reject);
  new brelin::ScreenFit(*this, *client_);
  brelin::NameControls(*this, *client_);

  SetClickRule(brelin::kConnectButton, [this] { RefreshFromCamera(); });
  for (const brelin::HexFieldRow& row : brelin::HexFields()) {
    // Each refresh sets the range again; until then a slider still covers its field's values.
    if (row.slider != brelin::kNoId) {
      Slider(row.slider)->setRange(static_cast<int>(row.minimum), static_cast<int>(row.maximum));
    }
  }
  gain_ = std::make_unique<brelin::GainGroup>(*this);
  shutter_ = std::make_unique<brelin::ShutterGroup>(*this);
  white_balance_ = std::make_unique<brelin::WhiteBalanceGroup>(*this);
  picture_ = std::make_unique<brelin::SharpnessDayNightGroup>(*this);
  maintenance_ = std::make_unique<brelin::MaintenanceGroup>(*this);
  console_ = std::make_unique<brelin::ConsoleGroup>(*this);

  system_menu_ = new QMenu(this);
  system_menu_->addAction(tr("&Close"), this, &QDialog::reject);
  system_menu_->addSeparator();
  system_menu_->addAction(QString::fromUtf8(brelin::kAboutMenuItem), this,
                          &CMyBrelin_ControllerDlg::ShowAbout);
  auto* menu_key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(menu_key, &QShortcut::activated, this,
          [this] { system_menu_->exec(mapToGlobal(QPoint(0, 0))); });
  // Settings files: its items in the window menu, and profiles dropped onto the window.
  new brelin::ProfileMenu(*this, *this, *system_menu_);
  // Desktops keep Alt+Space for their own window menu: the keys that open a context menu open this
  // one anywhere in the window, at the focused control. X11 also turns the Menu key into a
  // context-menu event, which the controls hand on to the window menu as well.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this,
            &CMyBrelin_ControllerDlg::ShowSystemMenuAtFocus);
  }
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          &CMyBrelin_ControllerDlg::ShowAbout);

  // The toolkit's own first push: empty texts, unchecked boxes.
  Push();
  setWindowIcon(icon_);
}

CMyBrelin_ControllerDlg::~CMyBrelin_ControllerDlg() { link().SetActivityHook({}); }

int CMyBrelin_ControllerDlg::DoModal() {
  InitDialog();
  return exec();
}

void CMyBrelin_ControllerDlg::accept() {
  // Enter sends OK, which the dialog ignores: it never closes with Enter.
}

void CMyBrelin_ControllerDlg::keyPressEvent(QKeyEvent* event) {
  // Enter on a push button presses it (eventFilter); anywhere else it does nothing.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CMyBrelin_ControllerDlg::contextMenuEvent(QContextMenuEvent* event) {
  // The window menu belongs to the dialog's background (labels, group boxes and the logo count as
  // background); a right-click on a control that has no menu of its own opens none.
  if (event->reason() == QContextMenuEvent::Mouse && IsControl(childAt(event->pos()))) {
    event->ignore();
    return;
  }
  event->accept();
  system_menu_->exec(event->globalPos());
}

void CMyBrelin_ControllerDlg::ShowSystemMenuAtFocus() {
  QWidget* focus = focusWidget();
  if (focus == nullptr || !isAncestorOf(focus)) focus = this;
  system_menu_->exec(focus->mapToGlobal(focus->rect().center()));
}

bool CMyBrelin_ControllerDlg::eventFilter(QObject* watched, QEvent* event) {
  // No button is a default button, so QPushButton lets Enter pass to the window: a focused push
  // button is pressed by it as by Space (Exit too).
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* button = qobject_cast<QPushButton*>(watched);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button != nullptr &&
        button->isEnabled()) {
      button->click();
      return true;
    }
  }
  // A field keeps its own menu for the mouse; from the keyboard the window menu opens there too.
  if (event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard &&
      watched->isWidgetType() && IsControl(static_cast<QWidget*>(watched))) {
    ShowSystemMenuAtFocus();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool CMyBrelin_ControllerDlg::IsControl(const QWidget* widget) const {
  for (; widget != nullptr && widget != this; widget = widget->parentWidget()) {
    const auto it = controls().find(widget->objectName().toInt());
    if (it != controls().end() && it->second == widget) return true;
  }
  return false;
}

void CMyBrelin_ControllerDlg::ShowAbout() {
  // Where the bus could not be found or opened, the line says what to do about it instead.
  const std::string advice = link().adapter().Advice();
  CAboutDlg about(advice.empty() ? adapter_name_ : QString::fromStdString(advice), this);
  about.exec();
}
