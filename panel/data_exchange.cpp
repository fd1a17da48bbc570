// The dialog's data exchange, its hex fields' change rule, the slider dispatch and the rules.
#include "panel/data_exchange.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QValidator>
#include <algorithm>

#include "camera/operations.h"
#include "panel/combo_box.h"
#include "panel/hex_field.h"
#include "panel/layout.h"
#include "panel/thumb_slider.h"

namespace brelin {

DataExchange::DataExchange(QWidget* window, RegisterSlots& slots)
    : context_(window), slots_(slots), gate_(new InputGate(window)) {}

DataExchange::~DataExchange() = default;

QWidget* DataExchange::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}
QLineEdit* DataExchange::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }
QSlider* DataExchange::Slider(int id) const { return qobject_cast<QSlider*>(Control(id)); }
CloseUpComboBox* DataExchange::Combo(int id) const {
  return qobject_cast<CloseUpComboBox*>(Control(id));
}
QCheckBox* DataExchange::CheckBox(int id) const { return qobject_cast<QCheckBox*>(Control(id)); }
QPushButton* DataExchange::Button(int id) const { return qobject_cast<QPushButton*>(Control(id)); }

void DataExchange::SetEnabled(int id, bool enabled) { Control(id)->setEnabled(enabled); }

void DataExchange::SetShown(int id, bool shown) { Control(id)->setHidden(!shown); }

void DataExchange::SetSliderPosition(int id, int position) {
  QSlider* slider = Slider(id);
  slider->setValue(std::clamp(position, slider->minimum(), slider->maximum()));
  slider->update();
}

void DataExchange::ShowHexField(int field, unsigned value) {
  const HexFieldRow& row = *FindHexField(field);
  if (row.slider != kNoId) {
    Slider(row.slider)->setRange(static_cast<int>(row.minimum), static_cast<int>(row.maximum));
    SetSliderPosition(row.slider, static_cast<int>(value));
  }
  SetBoundText(field, FormatHex(value, row.digits));
}

QString DataExchange::BoundText(int id) const {
  auto it = bound_text_.find(id);
  return it == bound_text_.end() ? QString() : it->second;
}

void DataExchange::SetBoundText(int id, const QString& text) {
  // Only the fields the layout binds have a bound text; a push must find a field for each.
  if (auto it = bound_text_.find(id); it != bound_text_.end()) {
    it->second = text;
  } else {
    qWarning("control %d has no bound text", id);
  }
}

int DataExchange::BoundCheck(int id) const {
  auto it = bound_check_.find(id);
  return it == bound_check_.end() ? 0 : it->second;
}

void DataExchange::SetBoundCheck(int id, int state) {
  if (auto it = bound_check_.find(id); it != bound_check_.end()) {
    it->second = state;
  } else {
    qWarning("control %d has no bound check state", id);
  }
}

void DataExchange::Push() {
  TextSourceScope push(source_, TextSource::kPush);
  for (const auto& [id, text] : bound_text_) {
    if (QLineEdit* edit = Edit(id); edit->text() != text) edit->setText(text);
  }
  for (const auto& [id, state] : bound_check_) CheckBox(id)->setChecked(state != 0);
}

void DataExchange::Pull() {
  for (auto& [id, text] : bound_text_) text = Edit(id)->text();
  for (auto& [id, state] : bound_check_) state = CheckBox(id)->isChecked() ? 1 : 0;
}

void DataExchange::SetTextDirect(int id, const QString& text) {
  QLineEdit* edit = Edit(id);
  TextSourceScope direct(source_, TextSource::kDirect);
  if (edit->text() == text) {
    // Qt stays silent when the text does not change; the change rule must run all the same.
    TextChanged(id);
  } else {
    edit->setText(text);
  }
}

void DataExchange::SetClickRule(int id, Rule rule) { click_rules_[id] = std::move(rule); }
void DataExchange::SetChangeRule(int id, Rule rule) { change_rules_[id] = std::move(rule); }
void DataExchange::SetChoiceRule(int list, ChoiceRuleRuns when, ChoiceRule rule) {
  auto& rules = when == ChoiceRuleRuns::kBeforeTheWrite ? before_write_rules_ : after_write_rules_;
  rules[list] = std::move(rule);
}
void DataExchange::SetSliderRule(int slider, SliderRule rule) {
  slider_rules_[slider] = std::move(rule);
}

void DataExchange::LimitTyping(int id, int characters) {
  QLineEdit* edit = Edit(id);
  if (edit == nullptr) return;
  if (auto* limit = dynamic_cast<TypingLimit*>(const_cast<QValidator*>(edit->validator()))) {
    limit->set_limit(characters);
  }
}

void DataExchange::HexFieldChanged(int field) {
  const HexFieldRow& row = *FindHexField(field);
  LimitTyping(field, row.digits);
  const ChangeDecision decision = DecideChange(row, Edit(field)->text());
  if (!decision.accepted) return;
  if (decision.clamped) {
    const QString text = FormatHex(decision.value, row.digits);
    // The address field's rewrite runs its rule once more on the clamped text.
    if (field == kBusAddressField) SetTextDirect(field, text);
    SetBoundText(field, text);
    Push();
  } else {
    // The bound text follows every accepted change, so a later push never shows an older value
    // than the one just written.
    SetBoundText(field, Edit(field)->text());
  }
  if (row.slider != kNoId) {
    Slider(row.slider)->setValue(static_cast<int>(decision.value));
    Slider(row.slider)->repaint();
  }
  WriteField(row, decision.value);
}

void DataExchange::WriteField(const HexFieldRow& row, unsigned value) {
  if (replaced_writes_) {
    replaced_writes_(row.field, value);
    return;
  }
  const camera::Setting* setting = row.setting;
  if (row.follows != kNoId) {
    const int item = Combo(row.follows)->currentIndex();
    setting = item < 0
                  ? nullptr
                  : row.by_item[std::min(static_cast<std::size_t>(item), row.by_item.size() - 1)];
  }
  if (setting != nullptr) camera::WriteSetting(slots_, *setting, value, row.basis);
}

void DataExchange::ListClosed(int list) {
  const camera::Setting& setting = *ComboSetting(list);
  const int index = Combo(list)->currentIndex();
  if (index < 0) return;
  const unsigned code =
      setting.items[std::min(static_cast<std::size_t>(index), setting.items.size() - 1)].code;
  RunChoiceRule(before_write_rules_, list, code);
  // The other bits of the byte are other rules' business: the write keeps what they wrote last.
  camera::WriteSetting(slots_, setting, code, camera::Basis::kCache);
  RunChoiceRule(after_write_rules_, list, code);
}

void DataExchange::RunChoiceRule(const std::map<int, ChoiceRule>& rules, int list, unsigned code) {
  auto it = rules.find(list);
  if (it == rules.end()) return;
  ChoiceRule rule = it->second;
  rule(code);
}

void DataExchange::ShowSettings() {
  for (const HexFieldRow& row : HexFields()) {
    if (row.setting != nullptr && row.follows == kNoId) {
      ShowHexField(row.field, camera::ValueIn(slots_.cache(), *row.setting));
    }
  }
  for (const ControlRow& row : DialogLayout()) {
    if (row.kind != ControlKind::kCombo) continue;
    // A code without an item selects none.
    const camera::Setting& setting = *row.shows.setting;
    Combo(row.id)->setCurrentIndex(
        camera::ItemIndex(setting, camera::ValueIn(slots_.cache(), setting)));
  }
}

void DataExchange::SliderReleased(int slider, int position) {
  if (auto it = slider_rules_.find(slider); it != slider_rules_.end()) {
    SliderRule rule = it->second;
    rule(position);
    return;
  }
  const HexFieldRow* row = FindHexFieldOfSlider(slider);
  if (row == nullptr) return;
  SetTextDirect(row->field, FormatHex(static_cast<unsigned>(position), row->digits));
  if (row->repaint) Edit(row->field)->repaint();
}

void DataExchange::AddControl(int id, QWidget* widget, unsigned binding) {
  controls_[id] = widget;
  if ((binding & kText) != 0) bound_text_[id] = QString();
  if ((binding & kCheck) != 0) bound_check_[id] = 0;
  if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    QObject::connect(check, &QCheckBox::clicked, context_,
                     [this, id] { RunRule(click_rules_, id); });
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    if (id != kExitButton) {
      QObject::connect(button, &QPushButton::clicked, context_,
                       [this, id] { RunRule(click_rules_, id); });
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    QObject::connect(edit, &QLineEdit::textChanged, context_, [this, id] { TextChanged(id); });
  } else if (auto* combo = qobject_cast<CloseUpComboBox*>(widget)) {
    QObject::connect(combo, &CloseUpComboBox::closeUp, context_, [this, id] {
      if (pushing()) return;
      BusyScope busy(*gate_);
      ListClosed(id);
    });
  } else if (auto* slider = qobject_cast<ThumbSlider*>(widget)) {
    // Only the release of a dragged thumb acts; keys, clicks beside the thumb, other buttons and
    // the wheel move the thumb.
    QObject::connect(slider, &ThumbSlider::thumbReleased, context_, [this, id, slider] {
      if (pushing()) return;
      BusyScope busy(*gate_);
      SliderReleased(id, slider->sliderPosition());
    });
  }
}

void DataExchange::RunRule(const std::map<int, Rule>& rules, int id) {
  if (pushing()) return;
  auto it = rules.find(id);
  if (it == rules.end()) return;
  BusyScope busy(*gate_);
  // Copy: a rule may replace rules while it runs.
  Rule rule = it->second;
  rule();
}

void DataExchange::TextChanged(int id) {
  if (pushing()) return;
  if (FindHexField(id) == nullptr) {
    RunRule(change_rules_, id);
    return;
  }
  BusyScope busy(*gate_);
  HexFieldChanged(id);
}

}  // namespace brelin
