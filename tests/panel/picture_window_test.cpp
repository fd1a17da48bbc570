// The picture window on the real panel with the simulated picture: a setting changed in the
// panel shows in the figures, hold and snapshot, the menu item, no grabber and a lost signal.
#include "panel/picture_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>

#include "capture/sim_picture.h"
#include "capture/v4l2_source.h"
#include "panel/control_ids.h"
#include "panel/picture_launcher.h"
#include "panel/start_options.h"
#include "panel_harness.h"
#include "tests/support/temp_dir.h"

namespace brelin::testing {
namespace {

using ::testing::HasSubstr;

// Waits (running the event loop) until `done` holds, at most `ms`.
bool WaitUntil(const std::function<bool()>& done, int ms = 4000) {
  // The condition is tested before the clock, so one that already holds returns at once, and one
  // that comes true during the last sleep still counts. qWait() runs the event loop; without it,
  // frames and state changes queued for the window would not arrive.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// The panel on the simulated camera, the simulated picture fed from its registers, and the
// window opened from the window menu.
class PictureWindowTest : public ::testing::Test {
 protected:
  // The wrapper is called while panel_ is being built and hands board_ to the feed, so board_ has
  // to be declared before panel_: it then exists in time and outlives the feed.
  PictureWindowTest()
      : panel_("", "", {0x70}, std::nullopt, [this](std::unique_ptr<Adapter> camera) {
          // Ownership passes from the Adapter pointer through the raw one into the new unique_ptr,
          // as unique_ptr has no downcast of its own. The cast is unchecked and holds only as long
          // as the rig gives the wrapper its SimulatedCamera.
          auto* simulated = static_cast<SimulatedCamera*>(camera.release());
          return std::make_unique<capture::SimCameraFeed>(
              std::unique_ptr<SimulatedCamera>(simulated), board_);
        }) {}

  // `video` names a device as --video does. Without it the simulated picture is used, or, with
  // `simulated` false, a device is searched for. A failed ASSERT in here leaves Open() alone; the
  // test that called it runs on.
  void Open(std::optional<std::string> video = std::nullopt, bool simulated = true) {
    panel_.Start();
    launcher_ = std::make_unique<PictureLauncher>(
        panel_.dialog(), panel_.dialog(), *panel_.dialog().SystemMenu(),
        ChoosePictureSource(video, simulated ? &board_ : nullptr));
    launcher_->action()->trigger();
    ASSERT_NE(launcher_->window(), nullptr);
    // The offscreen platform activates nothing by itself; access keys work in the active window.
    launcher_->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(launcher_->window()));
  }
  // Valid only while the launcher has a window: after Open(), and not after that window has been
  // closed.
  PictureWindow& window() { return *launcher_->window(); }
  // An access key, pressed where the keyboard focus is.
  void AltKey(Qt::Key key) {
    // With no widget in focus the key goes to the window itself, so the access key is tried either
    // way.
    QWidget* focus = window().focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &window(), key, Qt::AltModifier);
    // A button's access key clicks it the way a mouse click looks: pressed for a moment first.
    QTest::qWait(200);
  }

  // Waits for a frame whose figures were taken after the camera's registers changed: frames
  // already on their way are let by first.
  const capture::Figures& FreshFigures() {
    // The time is taken after the test's change, and only a frame captured strictly later ends the
    // wait. The returned reference belongs to the window, so a number that is to be compared
    // across a change is copied first, as `before` is in the tests below.
    const std::int64_t asked = capture::MonotonicNanoseconds();
    EXPECT_TRUE(WaitUntil([&] {
      const auto& frame = window().live_view()->frame();
      return frame != nullptr && frame->captured_ns > asked;
    }));
    return window().live_figures();
  }

  // The order matters at the end too: the launcher goes first, then the panel with its dialog, and
  // the board they draw from last.
  capture::SimRegisterBoard board_;
  PanelHarness panel_;
  std::unique_ptr<PictureLauncher> launcher_;
};

TEST_F(PictureWindowTest, TheWindowMenuOpensItAndItShowsTheSimulatedPicture) {
  Open();
  // The menu is read by position: About is the last action and a separator the one before it, so
  // an index below size() - 2 puts the item above both.
  const QList<QAction*> actions = panel_.dialog().SystemMenu()->actions();
  const auto item = std::find(actions.begin(), actions.end(), launcher_->action());
  ASSERT_NE(item, actions.end());
  EXPECT_EQ((*item)->text(), QStringLiteral("Show &Picture..."));
  // About stays last, after its separator.
  EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
  EXPECT_LT(item - actions.begin(), actions.size() - 2);
  EXPECT_TRUE(window().isVisible());
  // Frames arrive through the event loop some time after the window opens, so the first one has to
  // be waited for before its size can be read.
  ASSERT_TRUE(WaitUntil([&] { return window().live_view()->frame() != nullptr; }));
  EXPECT_EQ(window().live_view()->frame()->width, 720);
  EXPECT_EQ(window().live_view()->frame()->height, 576);
  EXPECT_EQ(window().state(), capture::State::kStreaming);
  EXPECT_THAT(window().device_text().toStdString(), HasSubstr("simulated picture"));
  EXPECT_THAT(window().device_text().toStdString(),
              HasSubstr("choose with --video /dev/videoN or BRELIN_VIDEO_DEVICE"));
  // A rate needs time between frames, so it comes later than the first picture.
  ASSERT_TRUE(WaitUntil([&] { return window().measured_fps() > 0; }));
  EXPECT_THAT(window().status_text().toStdString(), HasSubstr("720x576"));
  EXPECT_THAT(window().status_text().toStdString(), HasSubstr("frames/s"));
  // The window is the panel's but does not take its place: the panel's texts are untouched.
  EXPECT_EQ(panel_.Text(kBrightnessField), QStringLiteral("10"));
}

TEST_F(PictureWindowTest, AtStartItOpensOnceThePanelShowsAndThenOnlyOnce) {
  // As --picture does: nothing before the panel's window is on screen.
  launcher_ = std::make_unique<PictureLauncher>(panel_.dialog(), panel_.dialog(),
                                                *panel_.dialog().SystemMenu(),
                                                ChoosePictureSource(std::nullopt, &board_));
  launcher_->ShowWhenPanelShows();
  // Gives a window that would open too early the chance to do so; without this the next check
  // would pass merely because no event had run.
  QApplication::processEvents();
  EXPECT_EQ(launcher_->window(), nullptr);
  panel_.Start();
  ASSERT_TRUE(WaitUntil([&] { return launcher_->window() != nullptr; }));
  EXPECT_TRUE(window().isVisible());
  PictureWindow* first = launcher_->window();
  launcher_->action()->trigger();
  EXPECT_EQ(launcher_->window(), first);
  // The launcher's pointer alone would not show a second window left under the dialog, so the
  // dialog's children are counted as well.
  EXPECT_EQ(panel_.dialog().findChildren<PictureWindow*>().size(), 1);
  // Closed, it goes (and its capture thread with it); the menu opens a new one.
  first->close();
  // The launcher lets go of the closed window only once the event loop has run. Triggering the
  // menu before that could find the old window instead of making a new one.
  ASSERT_TRUE(WaitUntil([&] { return launcher_->window() == nullptr; }));
  launcher_->action()->trigger();
  ASSERT_NE(launcher_->window(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return window().live_view()->frame() != nullptr; }));
}

TEST_F(PictureWindowTest, AHigherBrightnessRegisterRaisesTheMeanLuma) {
  Open();
  // Copied as a number, since the window's figures go on changing with the frames.
  const double before = FreshFigures().mean_luma;
  panel_.Retype(kBrightnessField, QStringLiteral("1f"));
  // Checks that the typed value reached the camera, so that a failure further down speaks of the
  // picture and not of the typing.
  ASSERT_EQ(panel_.camera().Register(0x8b), 0x1f);
  const capture::Figures& after = FreshFigures();
  EXPECT_GT(after.mean_luma, before + 20);
  // The brightest setting drives white above the white level.
  EXPECT_GT(after.over_white, 0.05);
  panel_.Retype(kBrightnessField, QStringLiteral("00"));
  const capture::Figures& darkest = FreshFigures();
  EXPECT_LT(darkest.mean_luma, before - 20);
  EXPECT_GT(darkest.under_black, 0.05);
  EXPECT_EQ(darkest.over_white, 0);
}

TEST_F(PictureWindowTest, MirrorFlipsTheScene) {
  Open();
  FreshFigures();
  // A copy, because the live frame is replaced by the mirrored one.
  const std::vector<std::uint8_t> plain = window().live_view()->frame()->luma;
  // The ramp runs from black on the left to white on the right.
  ASSERT_LT(plain[0], plain[719]);
  panel_.Click(kMirrorBox);
  ASSERT_EQ(panel_.camera().Register(0x04) & 0x80, 0x80);
  FreshFigures();
  // No events run during the loops, so the frame behind this reference stays the live one.
  const std::vector<std::uint8_t>& mirrored = window().live_view()->frame()->luma;
  for (int y : {10, 300, 500}) {
    for (int x : {0, 90, 400, 719}) {
      // Column x of the mirrored row comes from column 719 - x: 90 from 629, and 0 from 719.
      EXPECT_EQ(mirrored[y * 720 + x], plain[y * 720 + 719 - x]) << x << "," << y;
    }
  }
}

TEST_F(PictureWindowTest, BlackAndWhiteGivesEqualRedGreenAndBlue) {
  Open();
  const capture::Figures& colour = FreshFigures();
  // A strongly coloured region is measured first. If the picture had been grey from the start, the
  // equal channels below would prove nothing about the switch.
  window().SetRegion({.x = 110, .y = 250, .width = 50, .height = 80});  // the yellow bar
  const capture::Figures& yellow = FreshFigures();
  EXPECT_GT(yellow.mean_r - yellow.mean_b, 100) << colour.mean_r;
  panel_.CloseList(kDayNightCombo, 0);  // "B/W without color burst"
  ASSERT_EQ(panel_.camera().Register(0x60), 0x00);
  const capture::Figures& grey = FreshFigures();
  // Exact equality is meant: when the three channels hold the same byte in each pixel, their means
  // come out of the same sums.
  EXPECT_DOUBLE_EQ(grey.mean_r, grey.mean_g);
  EXPECT_DOUBLE_EQ(grey.mean_g, grey.mean_b);
  EXPECT_DOUBLE_EQ(*grey.r_over_g, 1.0);
  const auto& frame = *window().live_view()->frame();
  // Three bytes make a pixel. ASSERT stops at the first coloured one instead of reporting up to
  // 414,720 of them.
  for (std::size_t i = 0; i < frame.rgb.size(); i += 3) {
    ASSERT_EQ(frame.rgb[i], frame.rgb[i + 1]);
    ASSERT_EQ(frame.rgb[i], frame.rgb[i + 2]);
  }
}

TEST_F(PictureWindowTest, ARectangleDraggedOnThePictureIsWhatIsMeasured) {
  Open();
  FreshFigures();
  PictureView* view = window().live_view();
  // The picture may be scaled and placed within the view, so the drag is laid out as fractions of
  // the rectangle it is drawn in.
  const QRect image = view->ImageRect();
  // The grey field's middle: from 60 % to 80 % across, 75 % to 90 % down.
  const QPoint from(image.x() + image.width() * 6 / 10, image.y() + image.height() * 75 / 100);
  const QPoint to(image.x() + image.width() * 8 / 10, image.y() + image.height() * 90 / 100);
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  QTest::mouseMove(view, to);
  QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  const capture::Figures& figures = FreshFigures();
  // 60 % of 720 columns is 432 and the 20 % dragged over is 144. The tolerance covers the rounding
  // from screen pixels to picture columns.
  EXPECT_NEAR(figures.region.x, 432, 3);
  EXPECT_NEAR(figures.region.width, 144, 4);
  // A uniform mid grey: one histogram bar, nothing clipped, balanced.
  EXPECT_EQ(figures.histogram[figures.mean_luma > 0 ? static_cast<int>(figures.mean_luma) : 0],
            figures.pixels);
  // Neither share can be negative for the other to cancel, so a sum of 0 means that both are 0.
  EXPECT_EQ(figures.under_black + figures.over_white, 0);
  EXPECT_NEAR(*figures.r_over_g, 1.0, 0.01);
  EXPECT_THAT(
      panel_.dialog().findChild<QLabel*>(QStringLiteral("liveFigures"))->text().toStdString(),
      HasSubstr("Region: 144x"));
  // "Whole Picture" (Alt+W) measures everything again.
  AltKey(Qt::Key_W);
  EXPECT_EQ(FreshFigures().pixels, 720u * 576u);
}

TEST_F(PictureWindowTest, ArrowKeysChooseAndMoveTheRectangle) {
  Open();
  FreshFigures();
  window().live_view()->setFocus();
  // The first arrow key only places a rectangle: half the picture each way, centred, so 720 / 4 =
  // 180 and 576 / 4 = 144 for its corner.
  QTest::keyClick(window().live_view(), Qt::Key_Right);
  EXPECT_EQ(window().live_view()->region(),
            (capture::Region{.x = 180, .y = 144, .width = 360, .height = 288}));
  // From now on an arrow moves it, here by 18 columns from 180 to 198, while Shift with an arrow
  // resizes it, here by 14 rows from 288 to 302.
  QTest::keyClick(window().live_view(), Qt::Key_Right);
  QTest::keyClick(window().live_view(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(window().live_view()->region(),
            (capture::Region{.x = 198, .y = 144, .width = 360, .height = 302}));
  // The measurement follows the keys as well, not just the drawn rectangle.
  EXPECT_EQ(FreshFigures().pixels, 360u * 302u);
}

TEST_F(PictureWindowTest, HoldKeepsAFrameBesideTheLiveOne) {
  Open();
  const double before = FreshFigures().mean_luma;
  auto* hold = window().findChild<QPushButton*>(QStringLiteral("hold"));
  AltKey(Qt::Key_H);
  ASSERT_TRUE(hold->isChecked());
  EXPECT_TRUE(window().held_view()->isVisible());
  panel_.Retype(kBrightnessField, QStringLiteral("1f"));
  EXPECT_GT(FreshFigures().mean_luma, before + 20);
  // The held frame still shows the picture before the change, and its figures say so.
  EXPECT_NEAR(window().held_figures().mean_luma, before, 0.5);
  // Two frame objects, so the live view's next frame cannot alter the held one.
  EXPECT_NE(window().held_view()->frame(), window().live_view()->frame());
  AltKey(Qt::Key_H);
  EXPECT_FALSE(hold->isChecked());
  EXPECT_FALSE(window().held_view()->isVisible());
}

TEST_F(PictureWindowTest, SnapshotWritesAPngWithTheCameraAndItsSettings) {
  const TempDir dir("brelin-snapshot");
  const std::filesystem::path path = dir.path() / "snapshot.png";
  Open();
  panel_.Retype(kBrightnessField, QStringLiteral("1a"));
  // Waits for a frame taken after the new brightness, so that the saved picture and the saved
  // settings belong together.
  FreshFigures();
  // Takes the place of the file dialog, which would otherwise wait for a user.
  window().set_file_chooser([&] { return QString::fromStdString(path.string()); });
  AltKey(Qt::Key_S);
  QImageReader reader(QString::fromStdString(path.string()));
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), QSize(720, 576));
  EXPECT_EQ(image.text(QStringLiteral("Software")), QStringLiteral("brelin-controller 1.4.0"));
  EXPECT_FALSE(image.text(QStringLiteral("Camera")).isEmpty());
  const std::string settings = image.text(QStringLiteral("Settings")).toStdString();
  EXPECT_THAT(settings, HasSubstr("[settings]"));
  EXPECT_THAT(settings, HasSubstr("brightness = 0x1a"));
  EXPECT_THAT(image.text(QStringLiteral("Figures")).toStdString(), HasSubstr("Mean luma"));
  // The pixels are the frame's.
  const auto& frame = *window().live_view()->frame();
  // The first byte is the top left pixel's red and the last byte the bottom right one's blue.
  // Swapped channels or a shifted row would show at one of these ends.
  EXPECT_EQ(qRed(image.pixel(0, 0)), frame.rgb[0]);
  EXPECT_EQ(qBlue(image.pixel(719, 575)), frame.rgb.back());
}

TEST_F(PictureWindowTest, ASnapshotThatCannotBeWrittenSaysSo) {
  Open();
  FreshFigures();
  window().set_file_chooser([] { return QStringLiteral("/nonexistent-dir/x.png"); });
  window().findChild<QPushButton*>(QStringLiteral("snapshot"))->click();
  EXPECT_THAT(window().findChild<QLabel*>(QString(), Qt::FindChildrenRecursively) != nullptr, true);
  bool said = false;
  // The message may stand in whichever label the window uses for it, so all of them are searched.
  for (QLabel* label : window().findChildren<QLabel*>()) {
    if (label->text().startsWith(QStringLiteral("/nonexistent-dir/x.png: not saved"))) said = true;
  }
  EXPECT_TRUE(said);
}

TEST_F(PictureWindowTest, ALostSignalIsSaidAndTheReturnNoticed) {
  Open();
  FreshFigures();
  board_.set_signal(false);
  // The loss is noticed by the capture, not by the call that causes it, so the state is waited for
  // both ways.
  ASSERT_TRUE(WaitUntil([&] { return window().state() == capture::State::kNoSignal; }));
  EXPECT_THAT(window().status_text().toStdString(),
              HasSubstr("No signal on Simulated camera: is the camera connected and on?"));
  board_.set_signal(true);
  ASSERT_TRUE(WaitUntil([&] { return window().state() == capture::State::kStreaming; }));
}

TEST_F(PictureWindowTest, NoGrabberAtTheNamedDeviceIsSaidWithoutBlockingThePanel) {
  // /dev/null exists and can be opened, so the failure is about the kind of device and not about a
  // missing file.
  Open("/dev/null");
  ASSERT_TRUE(WaitUntil([&] { return window().state() == capture::State::kFailed; }));
  EXPECT_THAT(window().status_text().toStdString(), HasSubstr("/dev/null: not a V4L2 device"));
  EXPECT_THAT(window().device_text().toStdString(), HasSubstr("named by --video"));
  // The panel goes on working meanwhile.
  panel_.Retype(kBrightnessField, QStringLiteral("12"));
  EXPECT_EQ(panel_.camera().Register(0x8b), 0x12);
}

TEST_F(PictureWindowTest, NoGrabberAnywhereListsWhatWasFound) {
  // With a video device present the search would find it and not end in the failure expected here.
  if (!capture::ListVideoDevices().empty()) GTEST_SKIP() << "this machine has video devices";
  Open(std::nullopt, /*simulated=*/false);
  ASSERT_TRUE(WaitUntil([&] { return window().state() == capture::State::kFailed; }));
  EXPECT_THAT(window().status_text().toStdString(), HasSubstr("No video grabber found"));
  EXPECT_THAT(window().device_text().toStdString(), HasSubstr("the first V4L2 capture device"));
}

TEST_F(PictureWindowTest, TheStandardCanBeChosen) {
  Open();
  FreshFigures();
  auto* standard = window().findChild<QComboBox*>(QStringLiteral("standard"));
  ASSERT_EQ(standard->count(), 2);
  EXPECT_EQ(standard->currentText(), QStringLiteral("PAL"));
  // Setting the index from code does not emit activated(), which Qt keeps for a user's choice, so
  // the signal is emitted by hand with the same index.
  standard->setCurrentIndex(1);
  Q_EMIT standard->activated(1);
  // Frames of the old standard, 576 lines high, may still come in first; only the height tells
  // when the change has arrived.
  ASSERT_TRUE(WaitUntil([&] {
    const auto& frame = window().live_view()->frame();
    return frame != nullptr && frame->height == 480;
  }));
  EXPECT_THAT(window().status_text().toStdString(), HasSubstr("720x480"));
}

TEST_F(PictureWindowTest, EveryControlHasAnAccessibleNameAndTheButtonsTheirKeys) {
  Open();
  for (QWidget* widget : window().findChildren<QWidget*>()) {
    // Widgets the keyboard cannot reach need no name here, and a label speaks through its own
    // text.
    if (widget->focusPolicy() == Qt::NoFocus || qobject_cast<QLabel*>(widget) != nullptr) continue;
    if (widget->parent() != &window() && widget->parentWidget()->objectName().isEmpty() &&
        qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr) {
      continue;  // a combo's own parts
    }
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
  }
  for (QPushButton* button : window().findChildren<QPushButton*>()) {
    // The '&' in a button's text marks its access key.
    EXPECT_TRUE(button->text().contains(QLatin1Char('&'))) << button->text().toStdString();
  }
}

struct OptionCase {
  std::string name;
  QStringList arguments;
  bool picture;
  std::optional<std::string> video;
};

class PictureOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PictureOptions, Parsed) {
  const OptionCase& row = GetParam();
  const CommandLine command = ParseCommandLine(row.arguments);
  // An exit code means that the command line ends the program instead of starting the panel; the
  // options are worth comparing only without one.
  ASSERT_FALSE(command.exit_code.has_value()) << command.err;
  EXPECT_EQ(command.options.picture, row.picture);
  EXPECT_EQ(command.options.video, row.video);
}

// The rows keep the two options apart: --video alone names a device but does not ask for the
// window at start. They also cover both spellings, the value as the next argument and after an
// equals sign.
INSTANTIATE_TEST_SUITE_P(
    Rows, PictureOptions,
    ::testing::Values(
        OptionCase{.name = "none", .arguments = {"brelin-controller"}, .picture = false},
        OptionCase{
            .name = "picture", .arguments = {"brelin-controller", "--picture"}, .picture = true},
        OptionCase{.name = "video",
                   .arguments = {"brelin-controller", "--video", "/dev/video3"},
                   .picture = false,
                   .video = "/dev/video3"},
        OptionCase{.name = "both",
                   .arguments = {"brelin-controller", "--picture", "--video=/dev/video1"},
                   .picture = true,
                   .video = "/dev/video1"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brelin::testing
