// The main window on screens smaller than its layout: where its frame goes, how large it is, and
// that the user can bring every control into view.
#include "panel/screen_fit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "font_size_fixture.h"
#include "panel/layout.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

struct PlaceCase {
  const char* name;
  QRect available;
  QMargins frame;
  QSize content;
  Placement expected;
};

constexpr int kBar = 16;
const QMargins kOpenbox(1, 20, 1, 1);

class PlaceWindowTable : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceWindowTable, PutsTheFrameInsideTheFreeArea) {
  const PlaceCase& c = GetParam();
  const Placement placement = PlaceWindow(c.available, c.frame, c.content, kBar);
  EXPECT_EQ(placement.frame_position, c.expected.frame_position);
  EXPECT_EQ(placement.client_size, c.expected.client_size);
  EXPECT_EQ(placement.scroll_horizontal, c.expected.scroll_horizontal);
  EXPECT_EQ(placement.scroll_vertical, c.expected.scroll_vertical);
  const QRect frame(placement.frame_position, placement.client_size.grownBy(c.frame));
  EXPECT_TRUE(c.available.contains(frame)) << frame.x() << "," << frame.y();
}

INSTANTIATE_TEST_SUITE_P(
    ScreenFit, PlaceWindowTable,
    ::testing::Values(
        // The 7-inch bench monitor: the 576 px frame fits, centred, its title bar on the screen.
        PlaceCase{.name = "SevenInchDefaultFont",
                  .available = {0, 0, 1024, 600},
                  .frame = kOpenbox,
                  .content = {914, 555},
                  .expected = {.frame_position = {54, 12}, .client_size = {914, 555}}},
        PlaceCase{.name = "LaptopElevenPoint",
                  .available = {0, 0, 1366, 768},
                  .frame = kOpenbox,
                  .content = {1175, 713},
                  .expected = {.frame_position = {94, 17}, .client_size = {1175, 713}}},
        // Too tall only: a vertical bar, paid for in width, and the frame at the top.
        PlaceCase{.name = "LaptopTwelvePoint",
                  .available = {0, 0, 1366, 768},
                  .frame = kOpenbox,
                  .content = {1305, 753},
                  .expected = {.frame_position = {21, 0},
                               .client_size = {1305 + kBar, 747},
                               .scroll_vertical = true}},
        // Too large both ways: the window takes the whole free area.
        PlaceCase{.name = "SevenInchLargeFont",
                  .available = {0, 0, 819, 480},
                  .frame = kOpenbox,
                  .content = {1014, 560},
                  .expected = {.frame_position = {0, 0},
                               .client_size = {817, 459},
                               .scroll_horizontal = true,
                               .scroll_vertical = true}},
        // The horizontal bar makes a dialog that would just fit in height scroll that way too.
        PlaceCase{.name = "NarrowButJustTallEnough",
                  .available = {0, 0, 800, 600},
                  .frame = kOpenbox,
                  .content = {914, 570},
                  .expected = {.frame_position = {0, 0},
                               .client_size = {798, 579},
                               .scroll_horizontal = true,
                               .scroll_vertical = true}},
        // A panel at the top of the screen: the free area starts below it.
        PlaceCase{.name = "TopPanel",
                  .available = {0, 27, 1024, 573},
                  .frame = kOpenbox,
                  .content = {914, 555},
                  .expected = {.frame_position = {46, 27},
                               .client_size = {914 + kBar, 552},
                               .scroll_vertical = true}},
        PlaceCase{.name = "SecondScreen",
                  .available = {1920, 0, 1280, 1024},
                  .frame = kOpenbox,
                  .content = {914, 555},
                  .expected = {.frame_position = {1920 + 182, 224}, .client_size = {914, 555}}}),
    [](const auto& info) { return std::string(info.param.name); });

bool InView(const QScrollArea& area, const QWidget& control) {
  const QRect shown(control.mapTo(area.viewport(), QPoint(0, 0)), control.size());
  return area.viewport()->rect().contains(shown);
}

struct BarsCase {
  const char* name;
  QSize room;
  ScrollBars expected;
};

class ScrollBarsTable : public ::testing::TestWithParam<BarsCase> {};

// The window's client area as the compositor sized it, around the dialog at 914 x 555.
TEST_P(ScrollBarsTable, ABarWhereTheDialogDoesNotFit) {
  EXPECT_EQ(ScrollBarsFor(GetParam().room, QSize(914, 555), kBar), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ScreenFit, ScrollBarsTable,
    ::testing::Values(
        BarsCase{.name = "JustFits", .room = {914, 555}, .expected = {}},
        BarsCase{.name = "LargerThanTheDialog", .room = {1914, 1015}, .expected = {}},
        // Weston's free area on a 1024 x 600 screen, less Qt's decoration.
        BarsCase{.name = "TooShortOnly", .room = {1018, 535}, .expected = {.vertical = true}},
        // One pixel short: the vertical bar takes the width the dialog needed.
        BarsCase{.name = "OnePixelShort",
                 .room = {914, 554},
                 .expected = {.horizontal = true, .vertical = true}},
        BarsCase{.name = "TooNarrowOnly", .room = {900, 600}, .expected = {.horizontal = true}},
        BarsCase{.name = "TooNarrowAndTheBarTakesTheHeight",
                 .room = {900, 560},
                 .expected = {.horizontal = true, .vertical = true}},
        // The same screen at Qt's scale 1.5.
        BarsCase{.name = "SmallScreenAtScaleOneAndAHalf",
                 .room = {679, 357},
                 .expected = {.horizontal = true, .vertical = true}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MaximizeCase {
  const char* name;
  QRect screen;
  bool maximized;
};

class OpensMaximizedTable : public ::testing::TestWithParam<MaximizeCase> {};

// The window's frame at the default font, with Qt's decoration on Wayland: 920 x 588.
TEST_P(OpensMaximizedTable, WhereItLeavesTheDesktopNoRoom) {
  EXPECT_EQ(OpensMaximized(GetParam().screen, QSize(920, 588)), GetParam().maximized);
}

INSTANTIATE_TEST_SUITE_P(
    ScreenFit, OpensMaximizedTable,
    ::testing::Values(
        // 12 px to spare: weston's panel alone takes 32.
        MaximizeCase{.name = "SevenInch", .screen = {0, 0, 1024, 600}, .maximized = true},
        MaximizeCase{
            .name = "SevenInchAtScaleOneAndAHalf", .screen = {0, 0, 683, 400}, .maximized = true},
        MaximizeCase{.name = "Laptop", .screen = {0, 0, 1366, 768}, .maximized = false},
        // Room above and below, none for a dock at the side.
        MaximizeCase{.name = "NarrowScreen", .screen = {0, 0, 960, 900}, .maximized = true},
        MaximizeCase{.name = "Desktop", .screen = {1920, 0, 1920, 1080}, .maximized = false}),
    [](const auto& info) { return std::string(info.param.name); });

// The real dialog on the test's small screen, at the desktop's font sizes.
class SmallScreen : public PanelAtFontSize {
 protected:
  void SetUp() override {
    PanelAtFontSize::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_->dialog()));
    QApplication::processEvents();
  }
};

TEST_P(SmallScreen, TheFrameLiesInsideTheScreen) {
  CMyBrelin_ControllerDlg& dialog = panel_->dialog();
  const QRect available = dialog.screen()->availableGeometry();
  EXPECT_TRUE(available.contains(dialog.frameGeometry()))
      << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height() << " at "
      << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
  // The layout keeps its size; only the window around it may be smaller.
  EXPECT_EQ(dialog.client()->size().width(), dialog.client()->minimumWidth());
  const bool fits = dialog.client()->width() <= available.width() &&
                    dialog.client()->height() <= available.height();
  if (fits) {
    EXPECT_EQ(dialog.size(), dialog.client()->size());
  }
}

TEST_P(SmallScreen, EveryControlComesIntoViewWithTheFocus) {
  CMyBrelin_ControllerDlg& dialog = panel_->dialog();
  auto* area = dialog.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  // The window opens with the focus on Exit without scrolling to it: the focus comes to each
  // control, Exit too, from another control.
  for (int id : TabOrder()) {
    QWidget* control = dialog.Control(id);
    if (control->isEnabled() && control->isVisible() && !control->hasFocus()) {
      control->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
  for (int id : TabOrder()) {
    SCOPED_TRACE(id);
    QWidget* control = dialog.Control(id);
    if (!control->isEnabled() || !control->isVisible()) continue;
    control->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  }
}

TEST_P(SmallScreen, TheScrollBarsReachTheWholeLayout) {
  CMyBrelin_ControllerDlg& dialog = panel_->dialog();
  auto* area = dialog.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  const QPoint corner = dialog.client()->mapTo(area->viewport(), QPoint(0, 0)) +
                        QPoint(dialog.client()->width(), dialog.client()->height());
  EXPECT_EQ(corner, QPoint(area->viewport()->width(), area->viewport()->height()));
}

// Whatever control has the first focus (Exit, at the bottom right), the window opens at the
// layout's top left corner.
TEST_P(SmallScreen, OpensAtTheTopLeft) {
  auto* area = panel_->dialog().findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), panel_->dialog().Control(kExitButton));
  EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(area->verticalScrollBar()->value(), 0);
  // Activated again (back from another window), it stays where the user left it.
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 2);
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
  const QPoint left(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  panel_->dialog().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel_->dialog()));
  EXPECT_EQ(QApplication::focusWidget(), panel_->dialog().Control(kExitButton));
  EXPECT_EQ(QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()), left);
}

// A click on a control that the window's edge cuts brings the whole control into view.
TEST_P(SmallScreen, AClickOnACutControlBringsItIntoView) {
  CMyBrelin_ControllerDlg& dialog = panel_->dialog();
  auto* area = dialog.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  QWidget* cut = nullptr;
  for (int id : TabOrder()) {
    QWidget* control = dialog.Control(id);
    const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
    // A push button acts on the click; a field only takes the focus.
    if (control->isEnabled() && control->isVisible() && qobject_cast<QLineEdit*>(control) &&
        area->viewport()->rect().intersects(shown) && !InView(*area, *control)) {
      cut = control;
      break;
    }
  }
  if (cut == nullptr) GTEST_SKIP() << "no field is cut by the window's edge on this screen";
  const QRect visible =
      QRect(cut->mapTo(area->viewport(), QPoint(0, 0)), cut->size()) & area->viewport()->rect();
  QTest::mouseClick(cut, Qt::LeftButton, Qt::NoModifier,
                    cut->mapFrom(area->viewport(), visible.center()));
  EXPECT_TRUE(cut->hasFocus());
  EXPECT_TRUE(InView(*area, *cut));
}

// Tab and Shift+Tab through the whole window from the first focus: each control they reach is
// brought into view, on screens where that takes scrolling too.
class FocusWalk : public ::testing::TestWithParam<std::tuple<qreal, Qt::Key>> {};

TEST_P(FocusWalk, EachControlTabbedToComesIntoView) {
  const auto [points, key] = GetParam();
  const QFont saved = QApplication::font();
  if (points > 0) {
    QFont font = saved;
    font.setPointSizeF(points);
    QApplication::setFont(font);
  }
  {
    PanelHarness panel;
    panel.Start();
    CMyBrelin_ControllerDlg& dialog = panel.dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* area = dialog.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    int hidden = 0;
    for (int id : TabOrder()) {
      const QWidget* control = dialog.Control(id);
      if (control->isEnabled() && control->isVisible() && !InView(*area, *control)) ++hidden;
    }
    int scrolled = 0;
    QPoint last(0, 0);
    for (int step = 0; step < 2 * int(TabOrder().size()); ++step) {
      QWidget* from = QApplication::focusWidget();
      ASSERT_NE(from, nullptr);
      QTest::keyClick(from, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      QWidget* now = QApplication::focusWidget();
      ASSERT_NE(now, nullptr);
      SCOPED_TRACE(now->objectName().toStdString());
      EXPECT_TRUE(InView(*area, *now));
      const QPoint at(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
      if (at != last) ++scrolled;
      last = at;
    }
    // The window scrolls exactly where some control lay out of view.
    EXPECT_EQ(scrolled > 0, hidden > 0) << hidden << " out of view, scrolled " << scrolled;
  }
  QApplication::setFont(saved);
}

INSTANTIATE_TEST_SUITE_P(ScreenFit, FocusWalk,
                         ::testing::Combine(::testing::Values(0.0, 12.0),
                                            ::testing::Values(Qt::Key_Tab, Qt::Key_Backtab)),
                         [](const auto& info) {
                           const qreal points = std::get<0>(info.param);
                           return (points > 0 ? std::to_string(int(points)) + "pt"
                                              : std::string("DefaultFont")) +
                                  (std::get<1>(info.param) == Qt::Key_Tab ? "Tab" : "ShiftTab");
                         });

// 0: the desktop's default font.
INSTANTIATE_TEST_SUITE_P(ScreenFit, SmallScreen, ::testing::Values(0.0, 11.0, 12.0, 14.0),
                         [](const auto& info) {
                           return info.param > 0 ? std::to_string(int(info.param)) + "pt"
                                                 : std::string("DefaultFont");
                         });

}  // namespace
}  // namespace brelin::testing
