// The main window on screens smaller than its layout: where its frame goes, how large it is, and
// that the user can bring every control into view.
#include "panel/screen_fit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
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

// 0: the desktop's default font.
INSTANTIATE_TEST_SUITE_P(ScreenFit, SmallScreen, ::testing::Values(0.0, 11.0, 12.0, 14.0),
                         [](const auto& info) {
                           return info.param > 0 ? std::to_string(int(info.param)) + "pt"
                                                 : std::string("DefaultFont");
                         });

}  // namespace
}  // namespace brelin::testing
