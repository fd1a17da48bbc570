// The panel test harness: wiring, recording and the user's input events.
#include "panel_harness.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <stdexcept>

#include "panel/combo_box.h"

namespace brelin::testing {
namespace {

// The option the slider itself paints and hit-tests with (the dialog's sliders may draw in less
// than their whole box); QSlider keeps initStyleOption() protected, its derived classes may name
// it.
struct SliderAccess : QSlider {
  // Naming the member through SliderAccess passes the protected check, yet the pointer's type
  // belongs to QSlider, which declares the function. It can therefore be applied to a plain
  // QSlider, and no SliderAccess object is ever made.
  static constexpr auto kInitStyleOption = &SliderAccess::initStyleOption;
};

QStyleOptionSlider SliderOption(const QSlider* slider) {
  QStyleOptionSlider option;
  (slider->*SliderAccess::kInitStyleOption)(&option);
  return option;
}

}  // namespace

QRect SliderHandle(const QSlider* slider) {
  QStyleOptionSlider option = SliderOption(slider);
  return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                         slider);
}

namespace {

SimConfig Config(const std::string& registers, const std::string& faults,
                 std::vector<std::uint8_t> addresses, std::optional<std::uint8_t> blemish) {
  SimConfig config;
  // The defaults come first because the parser is handed power_on to alter: "04=f2" changes that
  // one register and leaves the others at their defaults.
  config.power_on = SimPowerOnDefaults();
  config.addresses = std::move(addresses);
  if (blemish) config.blemish_result = *blemish;
  std::string error;
  // A text that does not parse throws, so a misspelt fixture stops the test here instead of
  // running on a half-built camera. Faults are not parsed once the registers have failed, which
  // keeps the first error's text.
  if (!ParseSimRegisters(registers, config.power_on, error) ||
      !ParseSimFaults(faults, config.faults, error)) {
    throw std::invalid_argument(error);
  }
  return config;
}

}  // namespace

PanelHarness::PanelHarness(const std::string& registers, const std::string& faults,
                           std::vector<std::uint8_t> addresses, std::optional<std::uint8_t> blemish,
                           CameraWrapper wrap_camera)
    : rig_(Config(registers, faults, std::move(addresses), blemish), wrap_camera) {
  // The test's on_pause is looked up at each pause, so a test may set, replace or empty it at any
  // time after construction. The hook holds `this`, so the harness has to stay where it was built.
  rig_.on_pause = [this](int milliseconds) {
    if (on_pause) on_pause(milliseconds);
  };
  dialog_ =
      std::make_unique<CMyBrelin_ControllerDlg>(rig_.slots, QStringLiteral("simulated camera"));
}

// The dialog works on rig_'s slots, so it goes while rig_ is still whole.
PanelHarness::~PanelHarness() { dialog_.reset(); }

void PanelHarness::Start() {
  dialog_->InitDialog();
  dialog_->show();
  QApplication::processEvents();
}

void PanelHarness::Type(int field, const QString& keys) {
  QLineEdit* edit = dialog_->Edit(field);
  edit->setFocus();
  // With the cursor at the end and nothing selected, the keys are appended instead of replacing a
  // selection.
  edit->end(false);
  QTest::keyClicks(edit, keys);
}

void PanelHarness::ClearField(int field) {
  QLineEdit* edit = dialog_->Edit(field);
  edit->setFocus();
  edit->end(false);
  // A disabled or read-only field ignores the keys, as it does for a user: stop once they stop
  // working.
  for (qsizetype left = edit->text().size(); left > 0; --left) {
    QTest::keyClick(edit, Qt::Key_Backspace);
  }
}

void PanelHarness::Retype(int field, const QString& keys) {
  if (!Enabled(field)) {
    ADD_FAILURE() << "field " << field << " is disabled and takes no keys";
    return;
  }
  ClearField(field);
  Type(field, keys);
}

void PanelHarness::Click(int id) {
  QWidget* widget = dialog_->Control(id);
  if (widget == nullptr) throw std::invalid_argument("no control " + std::to_string(id));
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  QApplication::processEvents();
}

void PanelHarness::DragSlider(int id, int position) {
  QSlider* slider = dialog_->Slider(id);
  QStyleOptionSlider option = SliderOption(slider);
  QStyle* style = slider->style();
  const QRect handle =
      style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  const QRect groove =
      style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
  const QPoint press = handle.center();
  const int click_offset = press.x() - handle.x();
  const int slider_min = groove.x();
  // QRect::right() is the last pixel inside, hence the 1. A groove from 0 to 99 with a thumb 10
  // wide gives 99 - 10 + 1 = 90 as the thumb's last left edge.
  const int slider_max = groove.right() - handle.width() + 1;
  const int span = slider_max - slider_min;
  // The slider keeps the thumb at the same place under the pointer, so the pointer's goal is the
  // thumb's left edge plus the offset at which it was pressed.
  int x = slider_min + click_offset +
          QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), position, span);
  // Where a pixel holds several values, the one that maps back onto `position` if there is one.
  for (int step : {0, -1, 1, -2, 2}) {
    const int moved = x + step - slider_min - click_offset;
    // This is the slider's own conversion back from pixel to value. With 256 values on a span of
    // 90 pixels many values have no pixel; x then stays at the first estimate and the slider ends
    // close to `position`.
    if (QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), moved, span) ==
        position) {
      x += step;
      break;
    }
  }
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, press);
  QTest::mouseMove(slider, QPoint(x, press.y()));
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, press.y()));
  QApplication::processEvents();
}

void PanelHarness::CloseList(int id, int index) {
  CloseUpComboBox* combo = dialog_->Combo(id);
  combo->showPopup();
  QApplication::processEvents();
  QAbstractItemView* view = combo->view();
  if (index < 0) {
    QTest::keyClick(view, Qt::Key_Escape);
  } else {
    // visualRect() answers in the viewport's coordinates, so the click goes to the viewport and
    // not to the view around it. The list must already be shown and laid out, which the events
    // processed above see to.
    const QRect item = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
  }
  // The close-up notification is queued behind the list's closing.
  QApplication::processEvents();
  // A second round delivers what the first one queued.
  QApplication::processEvents();
}

void PanelHarness::KeyOnClosedList(int id, int key) {
  CloseUpComboBox* combo = dialog_->Combo(id);
  combo->setFocus();
  QTest::keyClick(combo, static_cast<Qt::Key>(key));
  QApplication::processEvents();
}

QString PanelHarness::Text(int field) const { return dialog_->Edit(field)->text(); }
int PanelHarness::Position(int slider) const { return dialog_->Slider(slider)->sliderPosition(); }
bool PanelHarness::Enabled(int id) const { return dialog_->Control(id)->isEnabled(); }
// isHidden() tells whether the control itself is hidden, so this also holds before the dialog is
// on screen, when isVisible() would be false for all its controls.
bool PanelHarness::Shown(int id) const { return !dialog_->Control(id)->isHidden(); }
bool PanelHarness::Checked(int box) const { return dialog_->CheckBox(box)->isChecked(); }
int PanelHarness::Selected(int combo) const { return dialog_->Combo(combo)->currentIndex(); }

}  // namespace brelin::testing
