// The main dialog: its controls from the layout table, data exchange, event routing and refresh.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "link/camera_link.h"
#include "link/register_map.h"
#include "panel/busy.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;

namespace brelin {

class CloseUpComboBox;
class GainGroup;
class ShutterGroup;
class WhiteBalanceGroup;
class SharpnessDayNightGroup;
class MaintenanceGroup;
class ConsoleGroup;

}  // namespace brelin

class CMyBrelin_ControllerDlg : public QDialog {
  Q_OBJECT
 public:
  using Rule = std::function<void()>;
  using WriteAction = std::function<void(unsigned value)>;
  using SliderRule = std::function<void(int position)>;

  // adapter_name: one line for the About box on what the panel talks to.
  CMyBrelin_ControllerDlg(brelin::RegisterSlots& slots, QString adapter_name,
                          QWidget* parent = nullptr);
  ~CMyBrelin_ControllerDlg() override;

  // Initialises (pause, defaults, first refresh) and only then shows the window and runs it.
  int DoModal();
  void InitDialog();
  void RefreshFromCamera();

  // Controls by dialog ID; null for an ID of another kind.
  QWidget* Control(int id) const;
  QLineEdit* Edit(int id) const;
  QSlider* Slider(int id) const;
  brelin::CloseUpComboBox* Combo(int id) const;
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
  bool pushing() const { return pushing_; }
  // Sets the field's shown text and runs its change rule before returning, also when the field
  // already shows that text.
  void SetTextDirect(int id, const QString& text);

  // The rules of the control groups.
  void SetClickRule(int id, Rule rule);
  void SetCloseUpRule(int id, Rule rule);
  void SetChangeRule(int id, Rule rule);
  void SetWriteAction(int field, WriteAction action);
  void SetSliderRule(int slider, SliderRule rule);
  // Limits typing to `characters` without cutting a text that is already longer.
  void LimitTyping(int id, int characters);

  // The change rule every hex entry field runs.
  void HexFieldChanged(int field);
  // What a released slider thumb does.
  void SliderReleased(int slider, int position);

  brelin::RegisterSlots& slots() { return slots_; }
  brelin::CameraLink& link() { return slots_.link(); }
  brelin::InputGate& gate() { return *gate_; }
  QMenu* SystemMenu() const { return system_menu_; }
  void ShowAbout();

 public Q_SLOTS:
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildControls();
  void ConnectControl(int id);
  void RunRule(const std::map<int, Rule>& rules, int id);
  void TextChanged(int id);
  // Whether a widget is one of the layout's controls, or lies inside one.
  bool IsControl(const QWidget* widget) const;

  brelin::RegisterSlots& slots_;
  QString adapter_name_;
  QIcon icon_;
  std::map<int, QWidget*> controls_;
  std::map<int, QString> bound_text_;
  std::map<int, int> bound_check_;
  std::map<int, Rule> click_rules_;
  std::map<int, Rule> close_up_rules_;
  std::map<int, Rule> change_rules_;
  std::map<int, WriteAction> write_actions_;
  std::map<int, SliderRule> slider_rules_;
  bool pushing_ = false;
  // Non-zero while the dialog itself sets field texts, which no typing limit refuses.
  int program_texts_ = 0;
  brelin::InputGate* gate_ = nullptr;
  QMenu* system_menu_ = nullptr;

  std::unique_ptr<brelin::GainGroup> gain_;
  std::unique_ptr<brelin::ShutterGroup> shutter_;
  std::unique_ptr<brelin::WhiteBalanceGroup> white_balance_;
  std::unique_ptr<brelin::SharpnessDayNightGroup> picture_;
  std::unique_ptr<brelin::MaintenanceGroup> maintenance_;
  std::unique_ptr<brelin::ConsoleGroup> console_;
};
