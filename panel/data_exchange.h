// The dialog's data exchange and rule registry: what the control groups see of the dialog.
#pragma once

#include <QString>
#include <functional>
#include <map>

#include "link/camera_link.h"
#include "link/register_map.h"
#include "panel/busy.h"
#include "panel/control_ids.h"
#include "panel/typing_limit.h"

class QCheckBox;
class QLineEdit;
class QObject;
class QPushButton;
class QSlider;
class QWidget;

namespace brelin {

class CloseUpComboBox;
struct HexFieldRow;

// The controls by ID, their bound texts and check states, push, pull and direct text assignment,
// the typing limits, the hex fields' change rule and the slider dispatch, and the rules the
// groups install. A group gets this and nothing else of the dialog.
//
// Every hex field and drop-down list whose layout row names a setting (Shows, layout.h) writes and
// shows it here: the field's change rule ends in its write (WriteField), a list's close-up writes
// the chosen item's code (ListClosed), and the refresh shows each from the cache (ShowSettings).
// The groups add only their own rules: enabled and shown states, the white-balance gains, the
// operations of several steps.
//
// One state says what the program is doing to the controls' texts (TextSource): while a push
// runs no rule acts on the notifications it causes, and while the program assigns any text the
// typing limits let it through.
class DataExchange {
 public:
  using Rule = std::function<void()>;
  using SliderRule = std::function<void(int position)>;
  // What a group does with the code chosen in one of its lists.
  using ChoiceRule = std::function<void(unsigned code)>;
  enum class ChoiceRuleRuns {
    kBeforeTheWrite,  // its states are applied when the write reports a failure
    kAfterTheWrite,   // it reads or shows what the camera does in the mode written
  };
  using FieldWrite = std::function<void(int field, unsigned value)>;

  // `window` receives the input gate and is the context of every connection.
  DataExchange(QWidget* window, RegisterSlots& slots);
  virtual ~DataExchange();
  DataExchange(const DataExchange&) = delete;
  DataExchange& operator=(const DataExchange&) = delete;

  // Reads the camera and shows every group's settings (the dialog's refresh).
  virtual void RefreshFromCamera() = 0;

  // Controls by dialog ID; null for an ID of another kind.
  QWidget* Control(int id) const;
  QLineEdit* Edit(int id) const;
  QSlider* Slider(int id) const;
  CloseUpComboBox* Combo(int id) const;
  QCheckBox* CheckBox(int id) const;
  QPushButton* Button(int id) const;
  void SetEnabled(int id, bool enabled);
  void SetShown(int id, bool shown);
  // Sets a slider's position from the camera; a value outside its range stops at the nearer end.
  void SetSliderPosition(int id, int position);
  // Shows a camera value in a hex entry field (as its bound text) and on its paired slider, whose
  // range is the field's own; the field shows the true value even where the thumb stops at an end.
  void ShowHexField(int field, unsigned value);

  // Data exchange.
  QString BoundText(int id) const;
  void SetBoundText(int id, const QString& text);
  int BoundCheck(int id) const;
  void SetBoundCheck(int id, int state);
  void Push();
  void Pull();
  bool pushing() const { return source_ == TextSource::kPush; }
  // Sets the field's shown text and runs its change rule before returning, also when the field
  // already shows that text.
  void SetTextDirect(int id, const QString& text);

  // The rules of the control groups.
  void SetClickRule(int id, Rule rule);
  // For a field that is no hex field (the register console's).
  void SetChangeRule(int id, Rule rule);
  void SetChoiceRule(int list, ChoiceRuleRuns when, ChoiceRule rule);
  void SetSliderRule(int slider, SliderRule rule);
  // Limits typing to `characters` without cutting a text that is already longer.
  void LimitTyping(int id, int characters);

  // The change rule every hex entry field runs, which ends in its write.
  void HexFieldChanged(int field);
  // A checked value of a hex field to the camera: the setting of its row, or, for a field that
  // follows a list, the setting of the list's current item (none while no item is chosen, also
  // one chosen with the keyboard on a closed list). The bus-address field writes nothing.
  void WriteField(const HexFieldRow& row, unsigned value);
  // A drop-down list's close-up, whether or not its item changed: with an item chosen, the
  // group's rule that runs before the write, the write of the item's code from the cache, then
  // the rule that runs after it.
  void ListClosed(int list);
  // What a released slider thumb does.
  void SliderReleased(int slider, int position);
  // Shows each field's and list's setting as the cache holds it (a field that follows a list is
  // its group's to show); writes nothing.
  void ShowSettings();
  // For the tests of the change rule: every hex field's write goes to `write` instead.
  void ReplaceFieldWrites(FieldWrite write) { replaced_writes_ = std::move(write); }

  RegisterSlots& slots() { return slots_; }
  CameraLink& link() { return slots_.link(); }
  InputGate& gate() { return *gate_; }

  // For the control factory: takes a control with the binding the layout gives it and connects
  // its notification to the rules (the Exit button excepted, which is the window's own).
  void AddControl(int id, QWidget* widget, unsigned binding);
  const std::map<int, QWidget*>& controls() const { return controls_; }
  // What the typing limits ask while they judge an edit.
  const TextSource& text_source() const { return source_; }

 private:
  void RunRule(const std::map<int, Rule>& rules, int id);
  void RunChoiceRule(const std::map<int, ChoiceRule>& rules, int list, unsigned code);
  void TextChanged(int id);

  QObject* context_;
  RegisterSlots& slots_;
  InputGate* gate_;
  std::map<int, QWidget*> controls_;
  std::map<int, QString> bound_text_;
  std::map<int, int> bound_check_;
  std::map<int, Rule> click_rules_;
  std::map<int, Rule> change_rules_;
  std::map<int, ChoiceRule> before_write_rules_;
  std::map<int, ChoiceRule> after_write_rules_;
  std::map<int, SliderRule> slider_rules_;
  FieldWrite replaced_writes_;
  TextSource source_ = TextSource::kUser;
};

}  // namespace brelin
