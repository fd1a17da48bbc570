// The main window under a Wayland compositor (weston), which places windows itself and keeps its
// free area to itself: what the compositor shows of the window, taken from a screenshot, is the
// whole window, and its scroll bars reach every control. Run by compositor_fit_test.sh, which
// starts weston with a solid background and panel colour (BRELIN_TEST_BACKGROUND and
// BRELIN_TEST_PANEL, 0xRRGGBB); skipped on any other platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

QRgb ColourFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? 0 : QRgb(std::strtoul(value, nullptr, 16)) | 0xff000000u;
}

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
             std::abs(qBlue(a) - qBlue(b)) <=
         12;
}

// What the screen shows: the height of the desktop's panel at the top, and the rectangle of all
// that is neither panel nor background below it (the window with its decoration).
struct Screenshot {
  QImage image;
  int panel = 0;
  QRect window;
};

std::optional<Screenshot> TakeScreenshot(QRgb background, QRgb panel) {
  QTemporaryDir dir;
  QProcess shooter;
  shooter.setWorkingDirectory(dir.path());
  shooter.start(QStringLiteral("weston-screenshooter"), {});
  if (!shooter.waitForFinished(5000) || shooter.exitCode() != 0) return std::nullopt;
  const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.png")});
  if (files.size() != 1) return std::nullopt;
  Screenshot shot;
  shot.image = QImage(dir.filePath(files.front())).convertToFormat(QImage::Format_RGB32);
  if (shot.image.isNull()) return std::nullopt;
  const QImage& image = shot.image;
  while (shot.panel < image.height() && Near(image.pixel(image.width() / 2, shot.panel), panel)) {
    ++shot.panel;
  }
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = shot.panel; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (Near(line[x], background)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right >= 0) shot.window = QRect(QPoint(left, top), QPoint(right, bottom));
  return shot;
}

bool SameWithinAPixel(const QSize& a, const QSize& b) {
  return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Takes screenshots until the screen shows the panel and the window at its frame's size (or 5 s
// have passed), prints what it saw, and checks it: all of the window lies on the screen below the
// desktop's panel, with a scroll bar exactly where the dialog does not fit, whose ends show the
// dialog's far corner.
void CheckWhatTheScreenShows(CMyBrelin_ControllerDlg& dialog) {
  const QRgb background = ColourFromEnvironment("BRELIN_TEST_BACKGROUND");
  const QRgb panel_colour = ColourFromEnvironment("BRELIN_TEST_PANEL");
  auto* area = dialog.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  std::optional<Screenshot> shot;
  qreal scale = 1;
  QSize frame, expected;
  QElapsedTimer waited;
  waited.start();
  // The compositor shows the window once the panel's first frame has reached it, and draws its
  // own panel in its own time.
  while (waited.elapsed() < 5000) {
    QTest::qWait(100);
    scale = dialog.windowHandle()->devicePixelRatio();
    frame = dialog.frameGeometry().size();
    expected = QSize(std::lround(frame.width() * scale), std::lround(frame.height() * scale));
    shot = TakeScreenshot(background, panel_colour);
    if (shot && shot->panel > 0 && SameWithinAPixel(shot->window.size(), expected)) break;
  }
  ASSERT_TRUE(shot.has_value()) << "weston-screenshooter took no screenshot";
  const QSize client = dialog.size();
  const QSize content = dialog.client()->size();
  QScrollBar* horizontal = area->horizontalScrollBar();
  QScrollBar* vertical = area->verticalScrollBar();
  std::cout << "screen " << shot->image.width() << "x" << shot->image.height() << ", panel "
            << shot->panel << " px, window on the screen " << shot->window.width() << "x"
            << shot->window.height() << " at " << shot->window.x() << "," << shot->window.y()
            << "; frame " << frame.width() << "x" << frame.height() << " (x" << scale
            << "), client " << client.width() << "x" << client.height() << ", dialog "
            << content.width() << "x" << content.height()
            << (dialog.isMaximized() ? ", maximized" : "") << ", scroll bars"
            << (horizontal->isVisible() ? " horizontal" : "")
            << (vertical->isVisible() ? " vertical" : "") << std::endl;
  ASSERT_GT(shot->panel, 0) << "no panel at the top of the screen";

  // None of the window lies beyond an edge of the screen or under the panel.
  EXPECT_TRUE(SameWithinAPixel(shot->window.size(), expected))
      << "the screen shows " << shot->window.width() << "x" << shot->window.height()
      << " of a window of " << expected.width() << "x" << expected.height();
  EXPECT_GE(shot->window.top(), shot->panel);

  const QSize view = area->viewport()->size();
  EXPECT_EQ(horizontal->isVisible(), content.width() > view.width());
  EXPECT_EQ(vertical->isVisible(), content.height() > view.height());
  const QPoint start(horizontal->value(), vertical->value());
  horizontal->setValue(horizontal->maximum());
  vertical->setValue(vertical->maximum());
  const QPoint corner = dialog.client()->mapTo(area->viewport(), QPoint(0, 0)) +
                        QPoint(content.width(), content.height());
  EXPECT_EQ(corner.x(), std::min(content.width(), view.width()));
  EXPECT_EQ(corner.y(), std::min(content.height(), view.height()));
  horizontal->setValue(start.x());
  vertical->setValue(start.y());
}

TEST(CompositorFit, TheWindowOpensWhollyOnTheScreen) {
  if (!OnWayland()) GTEST_SKIP() << "not on Wayland";
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  CheckWhatTheScreenShows(dialog);
  // It opens at the dialog's top left corner, and at the dialog's own size where that leaves the
  // desktop room.
  auto* area = dialog.findChild<QScrollArea*>();
  EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(area->verticalScrollBar()->value(), 0);
  if (!dialog.isMaximized()) {
    EXPECT_EQ(dialog.size(), dialog.client()->size());
  }
}

// The decoration's maximize button, twice: maximized, the window takes the free area whole (one
// that keeps another size loses its connection to weston); restored, it still lies wholly on the
// screen.
TEST(CompositorFit, MaximizedAndRestoredTheWindowStaysOnTheScreen) {
  if (!OnWayland()) GTEST_SKIP() << "not on Wayland";
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QWindow& window = *dialog.windowHandle();
  for (int press = 0; press < 2; ++press) {
    const bool maximized = dialog.isMaximized();
    window.setWindowStates(maximized ? Qt::WindowNoState : Qt::WindowMaximized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isMaximized() != maximized; }, 5000));
    CheckWhatTheScreenShows(dialog);
  }
}

// Made smaller than the dialog (by the user's drag or a tiling compositor), the window shows the
// scroll bars its new size needs.
TEST(CompositorFit, MadeSmallerTheWindowScrolls) {
  if (!OnWayland()) GTEST_SKIP() << "not on Wayland";
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  if (dialog.isMaximized()) {
    dialog.windowHandle()->setWindowStates(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isMaximized(); }, 5000));
    // Qt's size from before, and then the free area's.
    QTest::qWait(500);
  }
  // Narrower, lower, and both, from a size that lies on the screen.
  const QSize start = dialog.size();
  for (const QSize size : {QSize(start.width() / 2, start.height()),
                           QSize(start.width(), start.height() / 2), start / 2}) {
    dialog.resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.size() == size; }, 5000));
    CheckWhatTheScreenShows(dialog);
  }
}

}  // namespace
}  // namespace brelin::testing
