// The window menu's settings files on the real dialog: save, load, undo, drops, bad files, faults.
#include "panel/profile_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QUrl>
#include <filesystem>
#include <set>
#include <string>

#include "panel/message_box_sink.h"
#include "panel/picture_launcher.h"
#include "panel/progress_window.h"
#include "panel_harness.h"
#include "tests/support/temp_dir.h"

namespace brelin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test builds its own PanelHarness, since registers and faults are fixed at construction, and
// passes it to these helpers. The usual order is Start(), Answer(), Clear() and then the menu
// action, so that the recorded traffic is the action's alone.
class ProfileMenuTest : public ::testing::Test {
 protected:
  static ProfileMenu& Menu(PanelHarness& panel) {
    // The menu is found by its type among the dialog's children; the harness has no accessor for
    // it.
    auto* menu = panel.dialog().findChild<ProfileMenu*>();
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  // The file dialog answers `path` (or nothing) and counts how often it was asked; `folder` gets
  // the folder it was opened in.
  static void Answer(PanelHarness& panel, const std::string& path, int* asked = nullptr,
                     ProfileMenu::FileMode* mode = nullptr, QString* folder = nullptr) {
    // The path and the pointers are copied into the chooser, so what they point to has to live as
    // long as the menu can still ask. A later Answer() replaces the chooser and with it all of
    // these.
    Menu(panel).set_file_chooser([=](ProfileMenu::FileMode asked_mode, const QString& opened_in) {
      if (asked != nullptr) ++*asked;
      if (mode != nullptr) *mode = asked_mode;
      if (folder != nullptr) *folder = opened_in;
      return QString::fromStdString(path);
    });
  }
  static bool Connected(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      // True for a line that begins with "init": the search is held to position 0, so the word
      // further along a line does not count.
      if (line.rfind("init", 0) == 0) return true;
    }
    return false;
  }

  // QSettings keeps its values beyond the dialog and even the process, so a folder used by one
  // test would otherwise turn up in the next.
  void SetUp() override {
    // Each test starts with no folder remembered.
    QSettings().remove(QString::fromUtf8(kLastFolderKey));
  }

  // A directory of the test's own for the files it saves and loads.
  TempDir dir_{"brelin-menu"};
};

TEST_F(ProfileMenuTest, SaveWritesWhatTheCameraHoldsAndSendsNothingToIt) {
  // The values differ from the defaults, so the file can have them only from the camera.
  PanelHarness panel("04=f2,1c=40,8b=1a");
  panel.Start();
  const std::string path = dir_.Path("saved.toml");
  int asked = 0;
  // Starts as the wrong mode, so the check for kSave also shows that the chooser set it.
  ProfileMenu::FileMode mode = ProfileMenu::FileMode::kLoad;
  Answer(panel, path, &asked, &mode);
  panel.Clear();
  Menu(panel).save_action()->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(mode, ProfileMenu::FileMode::kSave);
  EXPECT_TRUE(panel.Writes().empty());
  // Saving reads the whole camera afresh, 30 registers, and does not rely on the values the panel
  // has cached.
  EXPECT_EQ(panel.Reads().size(), 30u);
  EXPECT_TRUE(panel.sink().messages.empty());
  EXPECT_THAT(panel.sink().information, ElementsAre("The camera's settings are saved in " + path));
  const std::string text = FileContents(path);
  EXPECT_THAT(text, HasSubstr("# brelin camera profile, written by brelin-controller "));
  EXPECT_THAT(text, HasSubstr("\nshutter = \"auto-limited\""));
  // Bit 0x80 of register 0x04 is the mirror, and 0xf2 has it set.
  EXPECT_THAT(text, HasSubstr("\nmirror = true "));
  EXPECT_THAT(text, HasSubstr("\nwb = \"fluorescent\""));
  EXPECT_THAT(text, HasSubstr("\nagc-lower = 0x40 "));
  EXPECT_THAT(text, HasSubstr("\nbrightness = 0x1a "));
}

TEST_F(ProfileMenuTest, NoFileChosenDoesNothing) {
  PanelHarness panel;
  panel.Start();
  // The chooser returns without a file, as after a cancelled dialog.
  Answer(panel, "");
  panel.Clear();
  Menu(panel).save_action()->trigger();
  Menu(panel).load_action()->trigger();
  // Not even a pause or a message box: both actions end before they touch the camera.
  EXPECT_TRUE(panel.lines().empty());
}

TEST_F(ProfileMenuTest, LoadWritesTheDifferencesShowsProgressRefreshesAndOffersUndo) {
  PanelHarness panel;
  panel.Start();
  EXPECT_FALSE(Menu(panel).undo_action()->isVisible());
  Answer(panel, dir_.File("p.toml",
                          "format = 1\n[settings]\nmirror = true\nagc-lower = 0x40\n"
                          "brightness = 0x10\n"));
  bool progress_shown = false;
  // trigger() does not return until the load is over, so the progress window can be seen only from
  // inside, at the pauses the operation makes.
  panel.on_pause = [&](int) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<ProgressWindow*>(widget) != nullptr && widget->isVisible()) {
        progress_shown = true;
      }
    }
  };
  // The box that says what was written stands over a panel that already shows it.
  std::vector<std::string> shown_with_box;
  // Runs while the box is up. The field and the check box read here show whether the panel was
  // refreshed before the box or only after it.
  panel.sink().on_message = [&](const std::string&) {
    shown_with_box.push_back(panel.Text(kAgcLowerField).toStdString() +
                             (panel.Checked(kMirrorBox) ? " mirrored" : " plain"));
  };
  panel.Clear();
  Menu(panel).load_action()->trigger();
  // The hook refers to a local of this test and has done its work, so it is taken off.
  panel.on_pause = nullptr;
  EXPECT_TRUE(progress_shown);
  EXPECT_THAT(shown_with_box, ElementsAre("40 mirrored"));
  // brightness already holds 0x10: only the two that differ, in the table's order.
  EXPECT_THAT(panel.Writes(),
              ElementsAre(RegisterWrite{0x30, 0x1c, 0x40}, RegisterWrite{0x30, 0x04, 0xf8}));
  EXPECT_TRUE(panel.sink().messages.empty());
  EXPECT_THAT(panel.sink().information, ElementsAre("p.toml: 2 settings written, all read back"));
  EXPECT_THAT(panel.sink().information_details,
              ElementsAre("p.toml: set agc-lower, mirror (2 registers)"));
  // The refresh shows the camera.
  EXPECT_TRUE(panel.Checked(kMirrorBox));
  EXPECT_EQ(panel.Text(kAgcLowerField), "40");
  EXPECT_TRUE(Menu(panel).undo_action()->isVisible());
  EXPECT_EQ(Menu(panel).undo_action()->text(), "&Undo Load of p.toml");

  panel.Clear();
  // Emptied so that the undo's box is compared by itself.
  panel.sink().information.clear();
  shown_with_box.clear();
  Menu(panel).undo_action()->trigger();
  EXPECT_THAT(shown_with_box, ElementsAre("32 plain"));
  // Undo writes the values found before the load, 0x32 and 0x78, and only to the two registers the
  // load had changed.
  EXPECT_THAT(panel.Writes(),
              ElementsAre(RegisterWrite{0x30, 0x1c, 0x32}, RegisterWrite{0x30, 0x04, 0x78}));
  EXPECT_THAT(panel.sink().information,
              ElementsAre("Undo load of p.toml: 2 settings written, all read back"));
  EXPECT_FALSE(panel.Checked(kMirrorBox));
  EXPECT_EQ(panel.Text(kAgcLowerField), "32");
  // One undo uses up the offer; there is no undo of the undo.
  EXPECT_FALSE(Menu(panel).undo_action()->isVisible());
  // The trace of register 0x04: 0x78 at power-on, 0xf8 once the mirror's bit 0x80 was set, and
  // 0x78 again. The other bits came through both writes unchanged.
  EXPECT_EQ(panel.camera().Register(0x04), 0x78);
}

TEST_F(ProfileMenuTest, UndoPutsBackTheLastLoadOnly) {
  PanelHarness panel;
  panel.Start();
  Answer(panel, dir_.File("a.toml", "format = 1\n[settings]\nbrightness = 0x1a\n"));
  Menu(panel).load_action()->trigger();
  // The second load finds 0x1a where the first one left it, and that becomes the value to go back
  // to.
  Answer(panel, dir_.File("b.toml", "format = 1\n[settings]\nbrightness = 0x05\n"));
  Menu(panel).load_action()->trigger();
  panel.Clear();
  Menu(panel).undo_action()->trigger();
  // 0x1a is what the first load wrote. The 0x10 from before both loads is not restored.
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x8b, 0x1a}));
}

// "Undo load" is the last load's: after one that found the camera as the file has it, it would
// otherwise put back an earlier load the user no longer has in mind.
TEST_F(ProfileMenuTest, ALoadThatChangesNothingLeavesNothingToUndo) {
  PanelHarness panel;
  panel.Start();
  Answer(panel, dir_.File("a.toml", "format = 1\n[settings]\nbrightness = 0x1a\n"));
  Menu(panel).load_action()->trigger();
  ASSERT_TRUE(Menu(panel).undo_action()->isVisible());
  // The same file again: the camera already holds 0x1a, so there is no difference to write.
  Menu(panel).load_action()->trigger();
  EXPECT_FALSE(Menu(panel).undo_action()->isVisible());
  EXPECT_THAT(panel.sink().information,
              ElementsAre("a.toml: 1 setting written, read back",
                          "a.toml: nothing to write, the camera already holds these settings"));
  EXPECT_THAT(panel.sink().information_details,
              ElementsAre("a.toml: set brightness (1 register)", ""));
  panel.Clear();
  // Even triggered from code, the hidden item writes nothing.
  Menu(panel).undo_action()->trigger();
  EXPECT_THAT(panel.Writes(), ::testing::IsEmpty());
}

TEST_F(ProfileMenuTest, ABadFileIsNamedByLineAndKeyInABoxAndNothingIsSent) {
  PanelHarness panel;
  panel.Start();
  // The fault is in the file's fourth line, after a good one. As the file is checked to its end
  // before the camera is touched, mirror = true is not sent either.
  const std::string path = dir_.File("bad.toml",
                                     "format = 1\n[settings]\nmirror = true\n"
                                     "shutter-max = 0x40\n");
  Answer(panel, path);
  panel.Clear();
  Menu(panel).load_action()->trigger();
  // No adapter was even opened, which says more than the absence of writes.
  EXPECT_FALSE(Connected(panel.lines()));
  EXPECT_THAT(panel.sink().messages,
              ElementsAre(path + ":4: shutter-max: 0x40 is out of range 0x00..0x32\n"
                                 "Nothing was sent to the camera."));
  EXPECT_FALSE(Menu(panel).undo_action()->isVisible());
}

TEST_F(ProfileMenuTest, AnotherCameraTypeIsConfirmedFirst) {
  PanelHarness panel;
  panel.Start();
  Answer(panel, dir_.File("other.toml",
                          "format = 1\n[camera]\ntype = \"QFWPJJNUM\"\n"
                          "software-version = \"V1.4\"\n[settings]\nmirror = true\n"));
  // The recording sink answers the coming confirmation from this list, here with no.
  panel.sink().answers = {false};
  panel.Clear();
  Menu(panel).load_action()->trigger();
  EXPECT_THAT(panel.sink().confirmations,
              ElementsAre("The profile was read from a camera QFWPJJNUM V1.4, this camera is "
                          "QEMTJJ V0.0. Apply it anyway?"));
  EXPECT_TRUE(panel.Writes().empty());
  // A refused confirmation is the user's own choice and needs no further box.
  EXPECT_TRUE(panel.sink().messages.empty());

  // The same load again, now answered with yes; the chooser still gives the same file.
  panel.sink().answers = {true};
  panel.Clear();
  Menu(panel).load_action()->trigger();
  // The mirror's bit on top of the default: 0x78 | 0x80 = 0xf8.
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x04, 0xf8}));
}

TEST_F(ProfileMenuTest, ABusFailureMidwayIsToldAndThePanelShowsTheTruth) {
  // The fault strikes at register 0x1b. The load writes agc-lower at 0x1c first, so one write goes
  // through, the next fails and mirror is not tried.
  PanelHarness panel("", "send:1b=14x1");
  panel.Start();
  Answer(panel, dir_.File("p.toml",
                          "format = 1\n[settings]\nagc-upper = 0x88\nagc-lower = 0x40\n"
                          "mirror = true\n"));
  panel.Clear();
  Menu(panel).load_action()->trigger();
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x1c, 0x40}));
  EXPECT_THAT(panel.sink().messages,
              ElementsAre("error: USB_I2C_NACK", "Is board connected to camera (on?)",
                          "p.toml: stopped at a bus failure, 1 of 3 settings written"));
  // The names are sorted by what really reached the camera, so the user can tell a half-loaded
  // profile from a complete one.
  EXPECT_THAT(panel.sink().details, ElementsAre("p.toml: stopped at a bus failure\n"
                                                "written: agc-lower\n"
                                                "not written: agc-upper, mirror"));
  // The panel was read again after the failure: the written value shows, while agc-upper keeps its
  // 85 and the mirror stays off.
  EXPECT_EQ(panel.Text(kAgcLowerField), "40");
  EXPECT_EQ(panel.Text(kAgcUpperField), "85");
  EXPECT_FALSE(panel.Checked(kMirrorBox));
  // What was written can be put back.
  ASSERT_TRUE(Menu(panel).undo_action()->isVisible());
  panel.Clear();
  Menu(panel).undo_action()->trigger();
  // Only the register that was written is put back. The two settings the load did not get to are
  // left alone.
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x1c, 0x32}));
}

// Drops a file as a file manager does: a drag that enters the widget, then the drop.
bool Drop(QWidget* target, const QString& path) {
  // One QMimeData on the stack serves both events, which is enough because sendEvent() returns
  // only after they are handled.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  // The text is given along with the URL, as a line edit takes dropped text: without the panel's
  // own handling the file's address would end up in the field.
  data.setText(QUrl::fromLocalFile(path).toString());
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A target that refuses the drag gets no drop, so none is sent to it.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

TEST_F(ProfileMenuTest, AFileDroppedOntoTheWindowOrAFieldLoadsTheSameWay) {
  PanelHarness panel;
  panel.Start();
  const QString path =
      QString::fromStdString(dir_.File("drop.toml", "format = 1\n[settings]\nbrightness = 0x1a\n"));
  panel.Clear();
  // A drop loads at once, without the file dialog, and the load is over when Drop() returns.
  EXPECT_TRUE(Drop(&panel.dialog(), path));
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x8b, 0x1a}));
  EXPECT_EQ(panel.Text(kBrightnessField), "1a");

  // Onto a field, the file is loaded rather than its name typed in.
  const QString again = QString::fromStdString(
      dir_.File("again.toml", "format = 1\n[settings]\nbrightness = 0x05\n"));
  panel.Clear();
  EXPECT_TRUE(Drop(panel.dialog().Edit(kAgcLowerField), again));
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x8b, 0x05}));
  // The field under the pointer keeps its value; the drop changed brightness, which is another
  // field's setting.
  EXPECT_EQ(panel.Text(kAgcLowerField), "32");
}

TEST_F(ProfileMenuTest, ADroppedBadFileIsToldLikeALoadedOne) {
  PanelHarness panel;
  panel.Start();
  const std::string path = dir_.File("bad.toml", "format = 1\n[settings]\nwb = \"sunny\"\n");
  panel.Clear();
  // The return value is not looked at, since the message box is what counts here.
  Drop(&panel.dialog(), QString::fromStdString(path));
  EXPECT_FALSE(Connected(panel.lines()));
  ASSERT_EQ(panel.sink().messages.size(), 1u);
  // Only the start of the message is compared: the line, the key and the refused value, but not
  // the list of allowed ones.
  EXPECT_THAT(panel.sink().messages[0], HasSubstr(":3: wb: \"sunny\" is none of"));
}

// The progress window as a camera operation of the menu runs: every value its bar takes, with
// the bar's range then and the register accesses the camera had seen through by then.
struct ProgressStep {
  int value;
  // Can grow while the bar runs: a load plans one full read of 30 and ends at 34 when it turns out
  // that two settings must be written and read back.
  int maximum;
  int accesses;
};

// Follows one menu operation from inside, as the trigger blocks until it is over. The first pause
// that finds a visible progress window attaches the recorder to its bar; after that each new value
// is recorded by the bar's own signal. It takes over the harness's on_pause, so a test cannot use
// that hook at the same time, and it has to outlive the operation it watches.
class ProgressRecorder {
 public:
  explicit ProgressRecorder(PanelHarness& panel) : panel_(panel) {
    panel_.on_pause = [this](int) { Watch(); };
  }
  ~ProgressRecorder() { panel_.on_pause = nullptr; }

  const std::vector<ProgressStep>& steps() const { return steps_; }
  // The window as it was first seen, shown.
  bool seen() const { return seen_; }
  QString caption() const { return caption_; }
  QString label() const { return label_; }
  int width() const { return width_; }
  bool fits_its_layout() const { return fits_; }
  // Paint events of the bar while the operation ran.
  int paints() const { return paints_; }

 private:
  void Watch() {
    // Attached already. The QPointer turns null when the window is deleted, so a later window
    // would be looked for again.
    if (window_ != nullptr) return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<ProgressWindow*>(widget);
      if (window == nullptr || !window->isVisible()) continue;
      window_ = window;
      seen_ = true;
      caption_ = window->windowTitle();
      label_ = window->label()->text();
      width_ = window->width();
      // Everything the layout asks for is inside the window: no strip of the bar cut off.
      fits_ = window->height() >= window->layout()->totalSizeHint().height() &&
              window->rect().contains(window->bar()->geometry());
      QProgressBar* bar = window->bar();
      // The bar had its first value before anything was connected, so that one is recorded by
      // hand; the steps would otherwise lack their starting 0.
      Record(bar);
      // With the bar as context the connection ends when the bar is destroyed.
      QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, bar] { Record(bar); });
      bar->installEventFilter(&paint_counter_);
    }
  }
  void Record(QProgressBar* bar) {
    // The accesses are counted from the bus record at this very moment, so each step pairs what
    // the bar says with what the camera had done by then. The count starts at the last Clear().
    steps_.push_back({bar->value(), bar->maximum(), CompletedAccesses(panel_.Bus())});
  }

  class PaintCounter : public QObject {
   public:
    explicit PaintCounter(int& paints) : paints_(paints) {}
    // Counts and lets the event through: returning true would keep the bar from painting.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints_;
      return false;
    }

   private:
    int& paints_;
  };

  PanelHarness& panel_;
  // Not owned: the window belongs to the menu's operation, which may delete it at any time.
  QPointer<ProgressWindow> window_;
  std::vector<ProgressStep> steps_;
  bool seen_ = false;
  QString caption_;
  QString label_;
  int width_ = 0;
  bool fits_ = false;
  // Has to stand before paint_counter_, which is bound to it by reference.
  int paints_ = 0;
  PaintCounter paint_counter_{paints_};
};

enum class MenuAction { kSave, kLoad, kUndo };

struct ProgressCase {
  const char* name;
  const char* faults;
  MenuAction action;
  // The profile loaded (for kUndo: loaded first, then undone).
  const char* profile;
  const char* label;
  int accesses;  // the register accesses in all
};

class ProgressWindowTest : public ProfileMenuTest,
                           public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressWindowTest, FollowsTheRegisterAccessesAndShowsItsCaptionWhole) {
  const ProgressCase& c = GetParam();
  PanelHarness panel("", c.faults);
  panel.Start();
  if (c.action == MenuAction::kSave) {
    Answer(panel, dir_.Path("saved.toml"));
  } else {
    Answer(panel, dir_.File("p.toml", c.profile));
  }
  // The load to be undone runs before Clear() and before the recorder exists, so neither its
  // accesses nor its progress window are counted.
  if (c.action == MenuAction::kUndo) Menu(panel).load_action()->trigger();
  panel.Clear();
  // Made right after Clear(), so the bar's values and the counted accesses both begin at 0.
  ProgressRecorder recorder(panel);
  switch (c.action) {
    case MenuAction::kSave:
      Menu(panel).save_action()->trigger();
      break;
    case MenuAction::kLoad:
      Menu(panel).load_action()->trigger();
      break;
    case MenuAction::kUndo:
      Menu(panel).undo_action()->trigger();
      break;
  }
  ASSERT_TRUE(recorder.seen());
  EXPECT_EQ(recorder.label(), c.label);
  const std::vector<ProgressStep>& steps = recorder.steps();
  ASSERT_FALSE(steps.empty());
  // From nothing done of one full read planned, one step per register access, each shown once
  // that access is over, to all of them done.
  EXPECT_EQ(steps.front().value, 0);
  // How many writes there will be is known only after the camera has been read, so at first only
  // the 30 reads are planned.
  EXPECT_EQ(steps.front().maximum, 30);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // The bar may neither run ahead of the bus nor lag behind it.
    EXPECT_EQ(steps[i].value, steps[i].accesses) << "step " << i;
    if (i > 0) {
      // Steps of exactly one: no access is skipped or shown twice, and the bar does not go back
      // when its range grows.
      EXPECT_EQ(steps[i].value, steps[i - 1].value + 1) << "step " << i;
    }
  }
  EXPECT_EQ(steps.back().value, c.accesses);
  EXPECT_EQ(steps.back().maximum, c.accesses);
  // Painted as it went, not only once the operation let the event loop run again.
  EXPECT_GE(recorder.paints(), c.accesses);

  EXPECT_EQ(recorder.caption(), ProgramCaption());
  // Measured in bold, the wider case for a title bar.
  QFont title_font = QApplication::font();
  title_font.setBold(true);
  // Under openbox's default theme a caption shows whole once the window is about 7.5 lines of the
  // font wider than the caption (its icon, three buttons, their gaps and the frame).
  const QFontMetrics title(title_font);
  EXPECT_GE(recorder.width(),
            title.horizontalAdvance(recorder.caption()) + title.height() * 15 / 2);
  EXPECT_TRUE(recorder.fits_its_layout());
}

// The totals add up from full reads, writes and read-backs. The undo row counts like a load, 30 +
// 2 + 2 = 34. The row with the bus failure is 30 reads, the one write that went through and 30
// reads again, 61; the failed write does not count, and the stopped load does no read-back.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressWindowTest,
    ::testing::Values(
        ProgressCase{.name = "SaveReadsTheCamera",
                     .faults = "",
                     .action = MenuAction::kSave,
                     .profile = "",
                     .label = "Reading the camera...",
                     .accesses = 30},
        // 30 reads, two writes, two read-backs.
        ProgressCase{.name = "LoadWritesAndReadsBack",
                     .faults = "",
                     .action = MenuAction::kLoad,
                     .profile = "format = 1\n[settings]\nmirror = true\nagc-lower = 0x40\n",
                     .label = "Loading p.toml onto the camera...",
                     .accesses = 34},
        ProgressCase{.name = "LoadWithNothingToWrite",
                     .faults = "",
                     .action = MenuAction::kLoad,
                     .profile = "format = 1\n[settings]\nbrightness = 0x10\n",
                     .label = "Loading p.toml onto the camera...",
                     .accesses = 30},
        ProgressCase{.name = "UndoPutsBack",
                     .faults = "",
                     .action = MenuAction::kUndo,
                     .profile = "format = 1\n[settings]\nmirror = true\nagc-lower = 0x40\n",
                     .label = "Putting back the settings as they were...",
                     .accesses = 34},
        // One write went through, the next failed: the camera is read again.
        ProgressCase{.name = "LoadStoppedByABusFailure",
                     .faults = "send:1b=14x1",
                     .action = MenuAction::kLoad,
                     .profile = "format = 1\n[settings]\nagc-upper = 0x88\nagc-lower = 0x40\n",
                     .label = "Loading p.toml onto the camera...",
                     .accesses = 61}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileMenuTest, TheFileDialogsOpenInTheFolderLastUsedAlsoInTheNextRun) {
  const TempDir first("brelin-first");
  const TempDir second("brelin-second");
  // A value no folder has, so the first comparison can hold only if the chooser was really asked.
  QString folder = QStringLiteral("unset");
  {
    // The block ends the first panel before the next one starts, as closing the program would.
    // What the second one knows can then only come from the stored settings.
    PanelHarness panel;
    panel.Start();
    Answer(panel, (first.path() / "saved.toml").string(), nullptr, nullptr, &folder);
    Menu(panel).save_action()->trigger();
    // Nothing remembered yet: the dialog's own choice.
    EXPECT_EQ(folder, QString());
    Answer(panel, second.File("p.toml", "format = 1\n[settings]\nmirror = true\n"), nullptr,
           nullptr, &folder);
    Menu(panel).load_action()->trigger();
    // Save and load share one folder: the load opens where the save before it had written.
    EXPECT_EQ(folder, QString::fromStdString(first.path().string()));
    // A dialog closed without a file leaves the folder as it was.
    Answer(panel, "", nullptr, nullptr, &folder);
    Menu(panel).save_action()->trigger();
    // Opened in the load's folder. This dialog then gives no file, and the next run below still
    // finds the same folder.
    EXPECT_EQ(folder, QString::fromStdString(second.path().string()));
  }
  PanelHarness next_run;
  next_run.Start();
  Answer(next_run, "", nullptr, nullptr, &folder);
  Menu(next_run).load_action()->trigger();
  EXPECT_EQ(folder, QString::fromStdString(second.path().string()));
}

TEST_F(ProfileMenuTest, AFolderThatIsGoneIsNotOffered) {
  PanelHarness panel;
  panel.Start();
  QString folder;
  {
    // The directory is removed at the end of this block, after the save has made it the remembered
    // folder.
    const TempDir gone("brelin-gone");
    Answer(panel, (gone.path() / "saved.toml").string());
    Menu(panel).save_action()->trigger();
  }
  Answer(panel, "", nullptr, nullptr, &folder);
  Menu(panel).load_action()->trigger();
  // The remembered path no longer exists, so the dialog gets no folder and chooses for itself.
  EXPECT_EQ(folder, QString());
}

TEST_F(ProfileMenuTest, TheItemsHaveAccessKeysUniqueInTheWindowMenu) {
  PanelHarness panel;
  panel.Start();
  // A name with an '&' in it: taken over unchanged, it would give the undo item a second access
  // key mark.
  Answer(panel, dir_.File("R&D 1.toml", "format = 1\n[settings]\nmirror = true\n"));
  Menu(panel).load_action()->trigger();
  ASSERT_TRUE(Menu(panel).undo_action()->isVisible());
  EXPECT_EQ(Menu(panel).save_action()->text(), "&Save Settings to File...");
  EXPECT_EQ(Menu(panel).load_action()->text(), "&Load Settings from File...");
  // The '&' of the file's name shows as itself.
  EXPECT_EQ(Menu(panel).undo_action()->text(), "&Undo Load of R&&D 1.toml");
  // The picture item is added by its launcher, which this harness does not create, so its text
  // joins the list by hand; its key must not clash either.
  QStringList texts = {QString::fromUtf8(kShowPictureItem)};
  for (QAction* action : panel.dialog().SystemMenu()->actions()) {
    if (!action->isSeparator()) texts.push_back(action->text());
  }
  std::set<QKeySequence> keys;
  for (const QString& text : texts) {
    // mnemonic() takes the letter after a single '&' and skips a doubled one, so the undo item
    // counts as Alt+U and not as Alt+D.
    const QKeySequence key = QKeySequence::mnemonic(text);
    EXPECT_FALSE(key.isEmpty()) << text.toStdString();
    // insert() reports false for a key already in the set, which names the second item of a
    // clashing pair.
    EXPECT_TRUE(keys.insert(key).second) << text.toStdString() << " repeats an access key";
  }
  // The picture item and five from the menu, the undo item among them because a load came before.
  EXPECT_EQ(keys.size(), 6u);
}

struct RefusedDrop {
  const char* name;
  const char* file;
  const char* text;
  const char* why;
};

// The fixture of the menu tests again, run once for each row of the table below.
class RefusedDropTest : public ProfileMenuTest,
                        public ::testing::WithParamInterface<RefusedDrop> {};

TEST_P(RefusedDropTest, IsToldAndNeitherParsedNorSent) {
  PanelHarness panel;
  panel.Start();
  const std::string path = dir_.File(GetParam().file, GetParam().text);
  panel.Clear();
  // The drop itself is accepted even for a file that is no profile: the user is told why in a box
  // instead of seeing the drag turned away.
  EXPECT_TRUE(Drop(&panel.dialog(), QString::fromStdString(path)));
  // Stricter than having no writes: the camera is not even read.
  EXPECT_TRUE(panel.Bus().empty());
  EXPECT_THAT(panel.sink().messages,
              ElementsAre(path + ": not a settings profile (" + GetParam().why +
                          ")\nNothing was sent to the camera."));
  EXPECT_FALSE(Menu(panel).undo_action()->isVisible());
}

// The name is judged as well as the text. "notes" holds a perfectly good profile and is still
// refused for its missing .toml, while Cargo.toml has the right ending and is refused for its
// first line.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedDropTest,
    ::testing::Values(RefusedDrop{.name = "APictureByItsName",
                                  .file = "camera.png",
                                  .text = "\x89PNG\r\n\x1a\n",
                                  .why = "a profile's name ends in .toml"},
                      // Named like a profile, but its text would parse without [settings] errors as
                      // a profile with a syntax error: the first line tells it is none.
                      RefusedDrop{.name = "AnotherProgramsTomlByItsFirstLine",
                                  .file = "Cargo.toml",
                                  .text = "[package]\nname = \"camera\"\n",
                                  .why = "a profile begins with format = 1"},
                      RefusedDrop{.name = "ATextWithoutAName",
                                  .file = "notes",
                                  .text = "format = 1\n[settings]\nmirror = true\n",
                                  .why = "a profile's name ends in .toml"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileMenuTest, ADroppedProfileIsKnownByItsNameInAnyCaseAndItsFirstSettingLine) {
  PanelHarness panel;
  panel.Start();
  // Comments and blank lines before format = 1 are passed over when looking for the first setting
  // line, and the ending counts in capitals too.
  const std::string path =
      dir_.File("LINE7.TOML", "# camera 7\n\nformat = 1\n[settings]\nbrightness = 0x1a\n");
  panel.Clear();
  EXPECT_TRUE(Drop(&panel.dialog(), QString::fromStdString(path)));
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x8b, 0x1a}));
  EXPECT_TRUE(panel.sink().messages.empty());
  EXPECT_THAT(panel.sink().information, ElementsAre("LINE7.TOML: 1 setting written, read back"));
}

TEST_F(ProfileMenuTest, ProfileErrorsSpeakOfThePanel) {
  PanelHarness panel;
  panel.Start();
  const std::string path = dir_.File("zoom.toml", "format = 1\n[settings]\nzoom = 3\n");
  Answer(panel, path);
  panel.Clear();
  Menu(panel).load_action()->trigger();
  // Unknown keys are found while the file is parsed, before the camera is used.
  EXPECT_TRUE(panel.Bus().empty());
  EXPECT_THAT(panel.sink().messages,
              ElementsAre(path + ":3: zoom: unknown setting (a file saved with Save Settings to "
                                 "File... names them all)\nNothing was sent to the camera."));
}

// A camera that cannot be read was sent reads, and nothing was written to it: the box says so,
// and not that nothing was sent.
TEST_F(ProfileMenuTest, ACameraThatCannotBeReadIsToldWithoutClaimingNothingWasSent) {
  PanelHarness panel("", "receive:04=14");
  panel.Start();
  Answer(panel, dir_.File("p.toml", "format = 1\n[settings]\nmirror = true\n"));
  panel.Clear();
  // Start() reads the camera as well and may have met the same fault, so its messages are dropped
  // and the rest are the load's.
  panel.sink().messages.clear();
  Menu(panel).load_action()->trigger();
  EXPECT_TRUE(panel.Writes().empty());
  ASSERT_FALSE(panel.sink().messages.empty());
  // The load's own verdict comes last, after whatever the bus failure itself reported.
  EXPECT_EQ(panel.sink().messages.back(),
            "p.toml: the camera could not be read, nothing was written to it");
  // Checked in each message, not just in the last: the wording meant for the command line tool
  // must not reach the panel's user, nor the claim that nothing was sent, since the reads were.
  for (const std::string& message : panel.sink().messages) {
    EXPECT_THAT(message, ::testing::Not(HasSubstr("brelin-ctl")));
    EXPECT_THAT(message, ::testing::Not(HasSubstr("Nothing was sent")));
  }
}

}  // namespace
}  // namespace brelin::testing
