// A closed drop-down list changed by a key or the wheel, and the wheel over the controls of a
// window that scrolls.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "panel/combo_box.h"
#include "panel/thumb_slider.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

// notches > 0 turns the wheel away from the user (up), < 0 towards the user (down). As from the
// window system: the toolkit hands the wheel on to the parents of a control that leaves it, and
// gives the focus by the control's focus policy, only for such events.
void WheelOn(QWidget* widget, int notches) {
  const QPointF at = widget->rect().center();
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::sendEvent(widget, &wheel);
  QApplication::processEvents();
}

struct ClosedChangeCase {
  const char* name;
  const char* registers;
  int combo;
  // A key on the focused list, or 0 for the wheel.
  int key;
  int notches = 0;
  // Whether the shown item changes (it does not at either end of the list).
  bool changes = true;
};

const ClosedChangeCase kClosedChangeCases[] = {
    {.name = "WbModeDown", .registers = "04=79", .combo = kWbModeCombo, .key = Qt::Key_Down},
    {.name = "WbModeUp", .registers = "04=79", .combo = kWbModeCombo, .key = Qt::Key_Up},
    {.name = "WbModeEnd", .registers = "04=79", .combo = kWbModeCombo, .key = Qt::Key_End},
    {.name = "WbModeLetter", .registers = "04=79", .combo = kWbModeCombo, .key = Qt::Key_A},
    {.name = "WbModeWheelDown",
     .registers = "04=79",
     .combo = kWbModeCombo,
     .key = 0,
     .notches = -1},
    {.name = "ShutterPageDown",
     .registers = "04=10",
     .combo = kShutterCombo,
     .key = Qt::Key_PageDown},
    {.name = "ShutterWheelUp",
     .registers = "04=10",
     .combo = kShutterCombo,
     .key = 0,
     .notches = 1},
    {.name = "ShutterLetter", .registers = "04=10", .combo = kShutterCombo, .key = Qt::Key_A},
    {.name = "MinimumShutterDown",
     .registers = "04=78,05=25",
     .combo = kShutterMinCombo,
     .key = Qt::Key_Down},
    {.name = "BlcHome", .registers = "13=02", .combo = kBlcCombo, .key = Qt::Key_Home},
    {.name = "BlcWheelDown", .registers = "13=02", .combo = kBlcCombo, .key = 0, .notches = -1},
    {.name = "DayNightUp", .registers = "60=01", .combo = kDayNightCombo, .key = Qt::Key_Up},
    {.name = "DayNightWheelUp",
     .registers = "60=01",
     .combo = kDayNightCombo,
     .key = 0,
     .notches = 1},
    // At an end of the list nothing changes and nothing acts.
    {.name = "BlcUpAtTheTop",
     .registers = "13=00",
     .combo = kBlcCombo,
     .key = Qt::Key_Up,
     .changes = false},
    {.name = "BlcWheelUpAtTheTop",
     .registers = "13=00",
     .combo = kBlcCombo,
     .key = 0,
     .notches = 1,
     .changes = false},
};

class ClosedListChange : public ::testing::TestWithParam<ClosedChangeCase> {};

// What the camera receives is exactly what closing the opened list on the new item sends.
TEST_P(ClosedListChange, ActsAtOnceAsClosingTheListOnTheNewItem) {
  const ClosedChangeCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  const int before = panel.Selected(c.combo);
  panel.Clear();
  CloseUpComboBox* combo = panel.dialog().Combo(c.combo);
  if (c.key != 0) {
    panel.KeyOnClosedList(c.combo, c.key);
  } else {
    WheelOn(combo, c.notches);
  }
  const int after = panel.Selected(c.combo);
  EXPECT_FALSE(combo->view()->isVisible());
  if (!c.changes) {
    EXPECT_EQ(after, before);
    EXPECT_TRUE(panel.lines().empty());
    return;
  }
  ASSERT_NE(after, before);
  EXPECT_FALSE(panel.Writes().empty());

  PanelHarness closed(c.registers);
  closed.Start();
  closed.Clear();
  closed.CloseList(c.combo, after);
  EXPECT_EQ(panel.lines(), closed.lines());
  for (int id : {kWbModeCombo, kShutterCombo, kShutterMinCombo, kBlcCombo, kDayNightCombo}) {
    EXPECT_EQ(panel.Selected(id), closed.Selected(id)) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ClosedListChange, ::testing::ValuesIn(kClosedChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClosedList, AKeyThatOpensTheListActsOnlyWhenItCloses) {
  PanelHarness panel("13=00");
  panel.Start();
  panel.Clear();
  CloseUpComboBox* combo = panel.dialog().Combo(kBlcCombo);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
  QApplication::processEvents();
  ASSERT_TRUE(combo->view()->isVisible());
  QTest::keyClick(combo->view(), Qt::Key_Down);
  EXPECT_TRUE(panel.lines().empty());
  QTest::keyClick(combo->view(), Qt::Key_Return);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x13, 0x01)});
}

// The window on a screen too small for it: the controls scroll in the window.
class ScrolledWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_.Start();
    area_ = panel_.dialog().findChild<QScrollArea*>(QStringLiteral("scroll"));
    ASSERT_NE(area_, nullptr);
    // The window's first placement runs once it is on the screen.
    QApplication::processEvents();
    // As the window's fit sets it on a small screen (the area smaller than the window, which
    // the fit keeps at the size of this test's larger screen).
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area_->setFixedSize(500, 300);
    QApplication::processEvents();
    ASSERT_GT(area_->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(area_->verticalScrollBar()->isVisible());
    area_->verticalScrollBar()->setValue(0);
    panel_.dialog().Control(kExitButton)->setFocus();
    panel_.Clear();
  }

  PanelHarness panel_{"04=79,13=02"};
  QScrollArea* area_ = nullptr;
};

TEST_F(ScrolledWindow, TheWheelOverAListWithoutTheFocusScrollsTheWindow) {
  CloseUpComboBox* combo = panel_.dialog().Combo(kBlcCombo);
  const int before = combo->currentIndex();
  WheelOn(combo, -1);
  EXPECT_EQ(combo->currentIndex(), before);
  EXPECT_FALSE(combo->hasFocus());
  EXPECT_GT(area_->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(panel_.lines().empty());

  // Chosen, the list takes the wheel.
  combo->setFocus();
  WheelOn(combo, -1);
  EXPECT_EQ(combo->currentIndex(), before + 1);
  EXPECT_EQ(panel_.Writes(), std::vector<RegisterWrite>{W(0x13, 0x03)});
}

TEST_F(ScrolledWindow, TheWheelOverASliderWithoutTheFocusScrollsTheWindow) {
  QSlider* slider = panel_.dialog().Slider(kBrightnessSlider);
  const int before = slider->sliderPosition();
  WheelOn(slider, -1);
  QTest::qWait(ThumbSlider::kWheelSettleMs + 100);
  EXPECT_EQ(slider->sliderPosition(), before);
  EXPECT_GT(area_->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(panel_.lines().empty());

  slider->setFocus();
  WheelOn(slider, 1);
  QTest::qWait(ThumbSlider::kWheelSettleMs + 100);
  EXPECT_NE(slider->sliderPosition(), before);
  EXPECT_EQ(panel_.Text(kBrightnessField),
            QStringLiteral("%1").arg(slider->sliderPosition(), 2, 16, QLatin1Char('0')));
  EXPECT_EQ(panel_.Writes().size(), 1U);
}

TEST(WholeWindow, TheWheelOverAListActsAndGivesItTheFocus) {
  PanelHarness panel("13=02");
  panel.Start();
  panel.dialog().Control(kExitButton)->setFocus();
  panel.Clear();
  CloseUpComboBox* combo = panel.dialog().Combo(kBlcCombo);
  WheelOn(combo, -1);
  EXPECT_TRUE(combo->hasFocus());
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x13, 0x03)});
}

}  // namespace
}  // namespace brelin::testing
