// The main dialog: controls built from the layout table, data exchange, event routing, refresh.
#include "panel/dialog.h"

#include <qdrawutil.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QValidator>
#include <algorithm>
#include <limits>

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

// The edit control's typing limit: an edit by the user may not grow a text past the limit. A text
// the program sets is never cut, and the user may still delete from a longer one. Every field has
// one from its creation on, without a limit until the field's rule first sets one, so that it has
// heard of every text before any change rule runs.
class TypingLimit : public QValidator {
 public:
  static constexpr int kNoLimit = std::numeric_limits<int>::max();

  // program_texts: non-zero while the dialog itself assigns texts.
  TypingLimit(QLineEdit* edit, const int& program_texts)
      : QValidator(edit), program_texts_(program_texts) {
    // QLineEdit has already taken the new text when it asks the validator; only the text of the
    // last change tells what an edit grew from.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { last_ = text; });
  }
  void set_limit(int characters) { limit_ = characters; }
  State validate(QString& input, int&) const override {
    // A refusal of the program's own text would leave the field marked invalid, and QLineEdit
    // would then let the user's next over-long edit through.
    if (program_texts_ != 0) return Acceptable;
    if (input.size() > limit_ && input.size() > last_.size()) return Invalid;
    return Acceptable;
  }

 private:
  const int& program_texts_;
  int limit_ = kNoLimit;
  QString last_;
};

// Marks the dialog's own text assignments for the typing limits.
class ProgramTexts {
 public:
  explicit ProgramTexts(int& depth) : depth_(depth) { ++depth_; }
  ~ProgramTexts() { --depth_; }
  ProgramTexts(const ProgramTexts&) = delete;
  ProgramTexts& operator=(const ProgramTexts&) = delete;

 private:
  int& depth_;
};

// Windows draws a lone carriage return in a static text as a line break; a tab as a gap.
QString ShownText(const char* text) {
  QString shown = QString::fromUtf8(text);
  shown.replace(u'\r', u'\n');
  shown.replace(u'\t', u' ');
  return shown;
}

// A group box whose frame line runs through the middle of its title, as dialog layouts expect: the
// controls placed just below the title then lie inside the frame. Styles that draw the title above
// the frame would put that line across them.
class DialogGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

  int TitleIndent() const { return fontMetrics().averageCharWidth(); }
  int TitleWidth() const { return fontMetrics().horizontalAdvance(title()) + 2 * TitleGap(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // An etched line, drawn here: styles place their own group frame below the title.
    const QRect frame = rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
    qDrawShadeRect(&painter, frame, palette(), true, 1, 0);
    if (title().isEmpty()) return;
    const QRect text(TitleIndent(), 0, std::min(TitleWidth(), width() - TitleIndent()),
                     fontMetrics().height());
    painter.fillRect(text, palette().brush(backgroundRole()));
    style()->drawItemText(&painter, text, Qt::AlignCenter | Qt::TextHideMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
  }

 private:
  int TitleGap() const { return fontMetrics().horizontalAdvance(u' ') / 2 + 1; }
};

// The width a control needs to show its whole text in its present font.
int NeededWidth(const QWidget* widget) {
  if (const auto* box = dynamic_cast<const DialogGroupBox*>(widget)) {
    return box->TitleIndent() + box->TitleWidth();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    // sizeHint() adds the style's minimum button width, which says nothing about the text.
    const QStyle* style = button->style();
    return button->fontMetrics().horizontalAdvance(button->text()) +
           2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  }
  return widget->sizeHint().width();
}

// The layout's boxes were fitted to another font: where this desktop's font would cut a text off,
// that control's font is narrowed first, which keeps it as tall as its neighbours' texts, and only
// then made smaller, down to three quarters of its size.
void FitText(QWidget* widget) {
  if (NeededWidth(widget) <= widget->width()) return;
  QFont font = widget->font();
  for (int stretch = 95; stretch >= 80 && NeededWidth(widget) > widget->width(); stretch -= 5) {
    font.setStretch(stretch);
    widget->setFont(font);
  }
  const bool points = font.pointSizeF() > 0;
  const qreal size = points ? font.pointSizeF() : font.pixelSize();
  const qreal step = points ? 0.25 : 1.0;
  for (qreal smaller = size - step; NeededWidth(widget) > widget->width() && smaller >= size * 0.75;
       smaller -= step) {
    if (points) {
      font.setPointSizeF(smaller);
    } else {
      font.setPixelSize(static_cast<int>(smaller));
    }
    widget->setFont(font);
  }
}

}  // namespace

CMyBrelin_ControllerDlg::CMyBrelin_ControllerDlg(brelin::RegisterSlots& slots, QString adapter_name,
                                                 QWidget* parent)
    : QDialog(parent), slots_(slots), adapter_name_(std::move(adapter_name)) {
  icon_ = brelin::ApplicationIcon();
  setWindowTitle(QString::fromUtf8(brelin::kDialogCaption));
  // A title bar with a close box, no minimise or maximise box, and its own task-bar entry.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  gate_ = new brelin::InputGate(this);
  BuildControls();

  // The shared rules first, so that a group may still replace one for its own control.
  SetClickRule(1034, [this] { RefreshFromCamera(); });
  for (const brelin::HexFieldRow& row : brelin::HexFields()) {
    SetChangeRule(row.field, [this, field = row.field] { HexFieldChanged(field); });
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
        auto* box = new DialogGroupBox(ShownText(row.text), this);
        box->setGeometry(rect);
        box->setFocusPolicy(Qt::NoFocus);
        FitText(box);
        break;
      }
      case ControlKind::kLabel: {
        auto* label = new QLabel(ShownText(row.text), this);
        label->setGeometry(rect);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        FitText(label);
        if (row.buddy != brelin::kNoId)
          label->setObjectName(QStringLiteral("label%1").arg(row.buddy));
        break;
      }
      case ControlKind::kPicture: {
        auto* picture = new QLabel(this);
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
        edit->setValidator(new TypingLimit(edit, program_texts_));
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
    if (row.kind == ControlKind::kCheckBox || row.kind == ControlKind::kPushButton) {
      FitText(widget);
    }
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
QLineEdit* CMyBrelin_ControllerDlg::Edit(int id) const {
  return qobject_cast<QLineEdit*>(Control(id));
}
QSlider* CMyBrelin_ControllerDlg::Slider(int id) const {
  return qobject_cast<QSlider*>(Control(id));
}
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

void CMyBrelin_ControllerDlg::SetShown(int id, bool shown) { Control(id)->setHidden(!shown); }

void CMyBrelin_ControllerDlg::SetSliderPosition(int id, int position) {
  QSlider* slider = Slider(id);
  slider->setValue(std::clamp(position, slider->minimum(), slider->maximum()));
  slider->update();
}

void CMyBrelin_ControllerDlg::ShowHexField(int field, unsigned value) {
  const brelin::HexFieldRow& row = *brelin::FindHexField(field);
  if (row.slider != brelin::kNoId) {
    Slider(row.slider)->setRange(static_cast<int>(row.minimum), static_cast<int>(row.maximum));
    SetSliderPosition(row.slider, static_cast<int>(value));
  }
  SetBoundText(field, brelin::FormatHex(value, row.digits));
}

QString CMyBrelin_ControllerDlg::BoundText(int id) const {
  auto it = bound_text_.find(id);
  return it == bound_text_.end() ? QString() : it->second;
}

void CMyBrelin_ControllerDlg::SetBoundText(int id, const QString& text) {
  // Only the fields the layout binds have a bound text; a push must find a field for each.
  if (auto it = bound_text_.find(id); it != bound_text_.end()) {
    it->second = text;
  } else {
    qWarning("control %d has no bound text", id);
  }
}

int CMyBrelin_ControllerDlg::BoundCheck(int id) const {
  auto it = bound_check_.find(id);
  return it == bound_check_.end() ? 0 : it->second;
}

void CMyBrelin_ControllerDlg::SetBoundCheck(int id, int state) {
  if (auto it = bound_check_.find(id); it != bound_check_.end()) {
    it->second = state;
  } else {
    qWarning("control %d has no bound check state", id);
  }
}

void CMyBrelin_ControllerDlg::Push() {
  const bool outer = pushing_;
  pushing_ = true;
  ProgramTexts program(program_texts_);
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
  ProgramTexts program(program_texts_);
  if (edit->text() == text) {
    // Qt stays silent when the text does not change; the change rule must run all the same.
    TextChanged(id);
  } else {
    edit->setText(text);
  }
}

void CMyBrelin_ControllerDlg::SetClickRule(int id, Rule rule) {
  click_rules_[id] = std::move(rule);
}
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
  if (edit == nullptr) return;
  if (auto* limit = dynamic_cast<TypingLimit*>(const_cast<QValidator*>(edit->validator()))) {
    limit->set_limit(characters);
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
  if (row->repaint) Edit(row->field)->repaint();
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
  // The window menu belongs to the dialog's background (labels, group boxes and the logo count as
  // background); a right-click on a control that has no menu of its own opens none.
  if (event->reason() == QContextMenuEvent::Mouse && IsControl(childAt(event->pos()))) {
    event->ignore();
    return;
  }
  event->accept();
  system_menu_->exec(event->globalPos());
}

bool CMyBrelin_ControllerDlg::IsControl(const QWidget* widget) const {
  for (; widget != nullptr && widget != this; widget = widget->parentWidget()) {
    const auto it = controls_.find(widget->objectName().toInt());
    if (it != controls_.end() && it->second == widget) return true;
  }
  return false;
}

void CMyBrelin_ControllerDlg::ShowAbout() {
  CAboutDlg about(adapter_name_, this);
  about.exec();
}
