// The main dialog: controls built from the layout table, data exchange, event routing, refresh.
#include "panel/dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QValidator>

#include "panel/about_dialog.h"
#include "panel/app_resources.h"
#include "panel/camera_info.h"
#include "panel/combo_box.h"
#include "panel/console_group.h"
#include "panel/dialog_units.h"
#include "panel/gain_group.h"
#include "panel/hex_field.h"
#include "panel/layout.h"
#include "panel/maintenance_group.h"
#include "panel/sharpness_day_night_group.h"
#include "panel/shutter_group.h"
#include "panel/white_balance_group.h"

using brelin::CloseUpComboBox;
using brelin::ControlKind;
using brelin::ControlRow;

namespace {

// Refuses only the edits that would grow a text past the limit; a longer text set by the program
// stays, and deleting from it still works.
class TypingLimit : public QValidator {
 public:
  TypingLimit(QLineEdit* edit, int characters) : QValidator(edit), edit_(edit), limit_(characters) {}
  void set_limit(int characters) { limit_ = characters; }
  State validate(QString& input, int&) const override {
    if (input.size() > limit_ && input.size() > edit_->text().size()) return Invalid;
    return Acceptable;
  }

 private:
  QLineEdit* edit_;
  int limit_;
};

// Windows draws a lone carriage return in a static text as a line break; a tab as a gap.
QString ShownText(const char* text) {
  QString shown = QString::fromUtf8(text);
  shown.replace(u'\r', u'\n');
  shown.replace(u'\t', u' ');
  return shown;
}

class Picture : public QLabel {
 public:
  using QLabel::QLabel;
};

}  // namespace

CMyBrelin_ControllerDlg::CMyBrelin_ControllerDlg(brelin::RegisterSlots& slots,
                                                 QString adapter_name, QWidget* parent)
    : QDialog(parent), slots_(slots), adapter_name_(std::move(adapter_name)) {
  icon_ = brelin::ApplicationIcon();
  setWindowTitle(QString::fromUtf8(brelin::kDialogCaption));
  // A title bar with a close box, no minimise or maximise box, and its own task-bar entry.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  gate_ = new brelin::InputGate(this);
  BuildControls();

  gain_ = std::make_unique<brelin::GainGroup>(*this);
  shutter_ = std::make_unique<brelin::ShutterGroup>(*this);
  white_balance_ = std::make_unique<brelin::WhiteBalanceGroup>(*this);
  picture_ = std::make_unique<brelin::SharpnessDayNightGroup>(*this);
  maintenance_ = std::make_unique<brelin::MaintenanceGroup>(*this);
  console_ = std::make_unique<brelin::ConsoleGroup>(*this);
  SetClickRule(1034, [this] { RefreshFromCamera(); });
  for (const brelin::HexFieldRow& row : brelin::HexFields()) {
    SetChangeRule(row.field, [this, field = row.field] { HexFieldChanged(field); });
  }

  system_menu_ = new QMenu(this);
  system_menu_->addAction(tr("&Close"), this, &QDialog::reject);
  system_menu_->addSeparator();
  system_menu_->addAction(QString::fromUtf8(brelin::kAboutMenuItem), this,
                          &CMyBrelin_ControllerDlg::ShowAbout);
  auto* menu_key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(menu_key, &QShortcut::activated, this, [this] {
    system_menu_->exec(mapToGlobal(QPoint(0, 0)));
  });

  // The toolkit's own first push: empty texts, unchecked boxes.
  Push();
  setWindowIcon(icon_);
}

CMyBrelin_ControllerDlg::~CMyBrelin_ControllerDlg() = default;

void CMyBrelin_ControllerDlg::BuildControls() {
  const brelin::DialogUnits units(font());
  setFixedSize(units.X(brelin::kDialogWidthDlu), units.Y(brelin::kDialogHeightDlu));
  setFont(brelin::DialogUnits::TextFont(font()));

  std::map<int, const ControlRow*> by_id;
  // Group boxes, labels and the picture first, so that they lie beneath the controls.
  for (const ControlRow& row : brelin::DialogLayout()) {
    const QRect rect = units.Rect(row.x, row.y, row.width, row.height);
    switch (row.kind) {
      case ControlKind::kGroupBox: {
        auto* box = new QGroupBox(ShownText(row.text), this);
        box->setGeometry(rect);
        box->setFocusPolicy(Qt::NoFocus);
        break;
      }
      case ControlKind::kLabel: {
        auto* label = new QLabel(ShownText(row.text), this);
        label->setGeometry(rect);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (row.buddy != brelin::kNoId) label->setObjectName(QStringLiteral("label%1").arg(row.buddy));
        break;
      }
      case ControlKind::kPicture: {
        auto* picture = new Picture(this);
        picture->setGeometry(units.X(row.x), units.Y(row.y), 166, 49);
        picture->setPixmap(brelin::LogoPicture());
        picture->setObjectName(QStringLiteral("logo"));
        break;
      }
      default:
        by_id[row.id] = &row;
        break;
    }
  }
  QWidget* previous = nullptr;
  for (int id : brelin::TabOrder()) {
    const ControlRow& row = *by_id.at(id);
    QRect rect = units.Rect(row.x, row.y, row.width, row.height);
    QWidget* widget = nullptr;
    switch (row.kind) {
      case ControlKind::kCheckBox:
        widget = new QCheckBox(ShownText(row.text), this);
        break;
      case ControlKind::kPushButton: {
        auto* button = new QPushButton(ShownText(row.text), this);
        // Enter must never click a button: none is a default button.
        button->setAutoDefault(false);
        button->setDefault(false);
        widget = button;
        break;
      }
      case ControlKind::kEdit:
      case ControlKind::kEditReadOnly:
      case ControlKind::kEditDoubleBorder: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(row.kind == ControlKind::kEditReadOnly);
        widget = edit;
        break;
      }
      case ControlKind::kCombo: {
        auto* combo = new CloseUpComboBox(this);
        for (const char* item : brelin::ComboItems(id)) combo->addItem(QString::fromUtf8(item));
        combo->setCurrentIndex(-1);
        combo->setMaxVisibleItems(combo->count());
        // The layout's height includes the opened list; the closed box is one line high.
        rect.setHeight(std::max(units.Y(14), combo->sizeHint().height()));
        widget = combo;
        break;
      }
      case ControlKind::kSlider: {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setTickPosition(QSlider::NoTicks);
        widget = slider;
        break;
      }
      default:
        continue;
    }
    widget->setObjectName(QString::number(id));
    widget->setGeometry(rect);
    controls_[id] = widget;
    if ((row.binding & brelin::kText) != 0) bound_text_[id] = QString();
    if ((row.binding & brelin::kCheck) != 0) bound_check_[id] = 0;
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
    ConnectControl(id);
  }
  for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QString name = label->objectName();
    if (name.startsWith(QStringLiteral("label"))) {
      label->setBuddy(Control(name.mid(5).toInt()));
    }
  }
}

void CMyBrelin_ControllerDlg::ConnectControl(int id) {
  QWidget* widget = controls_.at(id);
  if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    connect(check, &QCheckBox::clicked, this, [this, id] { RunRule(click_rules_, id); });
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    if (id == brelin::kExitId) {
      connect(button, &QPushButton::clicked, this, &QDialog::reject);
    } else {
      connect(button, &QPushButton::clicked, this, [this, id] { RunRule(click_rules_, id); });
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    connect(edit, &QLineEdit::textChanged, this, [this, id] { TextChanged(id); });
  } else if (auto* combo = qobject_cast<CloseUpComboBox*>(widget)) {
    connect(combo, &CloseUpComboBox::closeUp, this, [this, id] { RunRule(close_up_rules_, id); });
  } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
    // Only the release of a dragged thumb acts; keys, page clicks and the wheel move the thumb.
    connect(slider, &QSlider::sliderReleased, this, [this, id, slider] {
      if (pushing_) return;
      brelin::BusyScope busy(*gate_);
      SliderReleased(id, slider->sliderPosition());
    });
  }
}

void CMyBrelin_ControllerDlg::RunRule(const std::map<int, Rule>& rules, int id) {
  if (pushing_) return;
  auto it = rules.find(id);
  if (it == rules.end()) return;
  brelin::BusyScope busy(*gate_);
  // Copy: a rule may replace rules while it runs.
  Rule rule = it->second;
  rule();
}

void CMyBrelin_ControllerDlg::TextChanged(int id) {
  if (pushing_) return;
  RunRule(change_rules_, id);
}

int CMyBrelin_ControllerDlg::DoModal() {
  InitDialog();
  return exec();
}

void CMyBrelin_ControllerDlg::InitDialog() {
  brelin::BusyScope busy(*gate_);
  link().Pause(50);
  slots_.LoadDefaultSlots();
  RefreshFromCamera();
  Button(brelin::kExitId)->setFocus();
}

void CMyBrelin_ControllerDlg::RefreshFromCamera() {
  brelin::BusyScope busy(*gate_);
  const std::uint8_t failed = slots_.ReadAllSlots();
  if (failed != 0) {
    SetTextDirect(1053, QStringLiteral("XX"));
    SetBoundText(1053, QStringLiteral("XX"));
  } else {
    SetBoundText(1053, brelin::FormatHex(slots_.GetSlot(brelin::CameraBusAddress), 2));
  }
  gain_->Display();
  shutter_->DisplaySelection();
  white_balance_->DisplayMode();
  shutter_->DisplayLimits();
  white_balance_->DisplayGains();
  picture_->Display();
  for (int box : {1018, 1000, 1026}) SetBoundCheck(box, CheckBox(box)->isChecked() ? 1 : 0);
  console_->Defaults();
  SetBoundText(1037, brelin::VersionText(slots_.GetSlot(brelin::SoftwareVersion)));
  SetBoundText(1051, brelin::CameraTypeText(slots_.GetSlot(brelin::CameraIdent)));
  Push();
}

QWidget* CMyBrelin_ControllerDlg::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}
QLineEdit* CMyBrelin_ControllerDlg::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }
QSlider* CMyBrelin_ControllerDlg::Slider(int id) const { return qobject_cast<QSlider*>(Control(id)); }
CloseUpComboBox* CMyBrelin_ControllerDlg::Combo(int id) const {
  return qobject_cast<CloseUpComboBox*>(Control(id));
}
QCheckBox* CMyBrelin_ControllerDlg::CheckBox(int id) const {
  return qobject_cast<QCheckBox*>(Control(id));
}
QPushButton* CMyBrelin_ControllerDlg::Button(int id) const {
  return qobject_cast<QPushButton*>(Control(id));
}

void CMyBrelin_ControllerDlg::SetEnabled(int id, bool enabled) { Control(id)->setEnabled(enabled); }

void CMyBrelin_ControllerDlg::SetShown(int id, bool shown) {
  Control(id)->setHidden(!shown);
}

void CMyBrelin_ControllerDlg::SetSliderPosition(int id, int position) {
  QSlider* slider = Slider(id);
  slider->setValue(std::clamp(position, slider->minimum(), slider->maximum()));
  slider->update();
}

QString CMyBrelin_ControllerDlg::BoundText(int id) const {
  auto it = bound_text_.find(id);
  return it == bound_text_.end() ? QString() : it->second;
}

void CMyBrelin_ControllerDlg::SetBoundText(int id, const QString& text) { bound_text_[id] = text; }

int CMyBrelin_ControllerDlg::BoundCheck(int id) const {
  auto it = bound_check_.find(id);
  return it == bound_check_.end() ? 0 : it->second;
}

void CMyBrelin_ControllerDlg::SetBoundCheck(int id, int state) { bound_check_[id] = state; }

void CMyBrelin_ControllerDlg::Push() {
  const bool outer = pushing_;
  pushing_ = true;
  for (const auto& [id, text] : bound_text_) {
    if (QLineEdit* edit = Edit(id); edit->text() != text) edit->setText(text);
  }
  for (const auto& [id, state] : bound_check_) CheckBox(id)->setChecked(state != 0);
  pushing_ = outer;
}

void CMyBrelin_ControllerDlg::Pull() {
  for (auto& [id, text] : bound_text_) text = Edit(id)->text();
  for (auto& [id, state] : bound_check_) state = CheckBox(id)->isChecked() ? 1 : 0;
}

void CMyBrelin_ControllerDlg::SetTextDirect(int id, const QString& text) {
  QLineEdit* edit = Edit(id);
  if (edit->text() == text) {
    // Qt stays silent when the text does not change; the change rule must run all the same.
    TextChanged(id);
  } else {
    edit->setText(text);
  }
}

void CMyBrelin_ControllerDlg::SetClickRule(int id, Rule rule) { click_rules_[id] = std::move(rule); }
void CMyBrelin_ControllerDlg::SetCloseUpRule(int id, Rule rule) {
  close_up_rules_[id] = std::move(rule);
}
void CMyBrelin_ControllerDlg::SetChangeRule(int id, Rule rule) {
  change_rules_[id] = std::move(rule);
}
void CMyBrelin_ControllerDlg::SetWriteAction(int field, WriteAction action) {
  write_actions_[field] = std::move(action);
}
void CMyBrelin_ControllerDlg::SetSliderRule(int slider, SliderRule rule) {
  slider_rules_[slider] = std::move(rule);
}

void CMyBrelin_ControllerDlg::LimitTyping(int id, int characters) {
  QLineEdit* edit = Edit(id);
  if (auto* limit = dynamic_cast<TypingLimit*>(const_cast<QValidator*>(edit->validator()))) {
    limit->set_limit(characters);
  } else {
    edit->setValidator(new TypingLimit(edit, characters));
  }
}

void CMyBrelin_ControllerDlg::HexFieldChanged(int field) {
  const brelin::HexFieldRow& row = *brelin::FindHexField(field);
  LimitTyping(field, row.digits);
  const brelin::ChangeDecision decision = brelin::DecideChange(row, Edit(field)->text());
  if (!decision.accepted) return;
  if (decision.clamped) {
    const QString text = brelin::FormatHex(decision.value, row.digits);
    // The address field's rewrite runs its rule once more on the clamped text.
    if (field == 1053) SetTextDirect(field, text);
    SetBoundText(field, text);
    Push();
  } else {
    // The bound text follows every accepted change, so a later push never shows an older value
    // than the one just written.
    SetBoundText(field, Edit(field)->text());
  }
  if (row.slider != brelin::kNoId) {
    Slider(row.slider)->setValue(static_cast<int>(decision.value));
    Slider(row.slider)->repaint();
  }
  if (auto it = write_actions_.find(field); it != write_actions_.end()) {
    WriteAction action = it->second;
    action(decision.value);
  }
}

void CMyBrelin_ControllerDlg::SliderReleased(int slider, int position) {
  const brelin::SliderRow* row = brelin::FindSlider(slider);
  if (row == nullptr) return;
  if (auto it = slider_rules_.find(slider); it != slider_rules_.end()) {
    SliderRule rule = it->second;
    rule(position);
    return;
  }
  SetTextDirect(row->field, brelin::FormatHex(static_cast<unsigned>(position), row->digits));
  if (slider == 1036 || slider == 1049) Edit(row->field)->repaint();
}

void CMyBrelin_ControllerDlg::accept() {
  // Enter sends OK, which the dialog ignores: it never closes with Enter.
}

void CMyBrelin_ControllerDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CMyBrelin_ControllerDlg::contextMenuEvent(QContextMenuEvent* event) {
  system_menu_->exec(event->globalPos());
}

void CMyBrelin_ControllerDlg::ShowAbout() {
  CAboutDlg about(adapter_name_, this);
  about.exec();
}
