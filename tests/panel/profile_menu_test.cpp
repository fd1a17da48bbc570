// The window menu's settings files on the real dialog: save, load, undo, drops, bad files, faults.
#include "panel/profile_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QUrl>
#include <filesystem>
#include <string>

#include "panel_harness.h"
#include "tests/support/temp_dir.h"

namespace brelin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ProfileMenuTest : public ::testing::Test {
 protected:
  static ProfileMenu& Menu(PanelHarness& panel) {
    auto* menu = panel.dialog().findChild<ProfileMenu*>();
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  // The file dialog answers `path` (or nothing) and counts how often it was asked.
  static void Answer(PanelHarness& panel, const std::string& path, int* asked = nullptr,
                     ProfileMenu::FileMode* mode = nullptr) {
    Menu(panel).set_file_chooser([=](ProfileMenu::FileMode asked_mode) {
      if (asked != nullptr) ++*asked;
      if (mode != nullptr) *mode = asked_mode;
      return QString::fromStdString(path);
    });
  }
  static bool Connected(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (line.rfind("init", 0) == 0) return true;
    }
    return false;
  }

  // A directory of the test's own for the files it saves and loads.
  TempDir dir_{"brelin-menu"};
};

TEST_F(ProfileMenuTest, SaveWritesWhatTheCameraHoldsAndSendsNothingToIt) {
  PanelHarness panel("04=f2,1c=40,8b=1a");
  panel.Start();
  const std::string path = dir_.Path("saved.toml");
  int asked = 0;
  ProfileMenu::FileMode mode = ProfileMenu::FileMode::kLoad;
  Answer(panel, path, &asked, &mode);
  panel.Clear();
  Menu(panel).save_action()->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(mode, ProfileMenu::FileMode::kSave);
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_EQ(panel.Reads().size(), 30u);
  EXPECT_TRUE(panel.sink().messages.empty());
  const std::string text = FileContents(path);
  EXPECT_THAT(text, HasSubstr("# brelin camera profile, written by brelin-controller "));
  EXPECT_THAT(text, HasSubstr("\nshutter = \"auto-limited\""));
  EXPECT_THAT(text, HasSubstr("\nmirror = true "));
  EXPECT_THAT(text, HasSubstr("\nwb = \"fluorescent\""));
  EXPECT_THAT(text, HasSubstr("\nagc-lower = 0x40 "));
  EXPECT_THAT(text, HasSubstr("\nbrightness = 0x1a "));
}

TEST_F(ProfileMenuTest, NoFileChosenDoesNothing) {
  PanelHarness panel;
  panel.Start();
  Answer(panel, "");
  panel.Clear();
  Menu(panel).save_action()->trigger();
  Menu(panel).load_action()->trigger();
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
  panel.on_pause = [&](int) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QProgressDialog*>(widget) != nullptr && widget->isVisible()) {
        progress_shown = true;
      }
    }
  };
  panel.Clear();
  Menu(panel).load_action()->trigger();
  panel.on_pause = nullptr;
  EXPECT_TRUE(progress_shown);
  // brightness already holds 0x10: only the two that differ, in the table's order.
  EXPECT_THAT(panel.Writes(),
              ElementsAre(RegisterWrite{0x30, 0x1c, 0x40}, RegisterWrite{0x30, 0x04, 0xf8}));
  EXPECT_TRUE(panel.sink().messages.empty());
  // The refresh shows the camera.
  EXPECT_TRUE(panel.Checked(kMirrorBox));
  EXPECT_EQ(panel.Text(kAgcLowerField), "40");
  EXPECT_TRUE(Menu(panel).undo_action()->isVisible());

  panel.Clear();
  Menu(panel).undo_action()->trigger();
  EXPECT_THAT(panel.Writes(),
              ElementsAre(RegisterWrite{0x30, 0x1c, 0x32}, RegisterWrite{0x30, 0x04, 0x78}));
  EXPECT_FALSE(panel.Checked(kMirrorBox));
  EXPECT_EQ(panel.Text(kAgcLowerField), "32");
  EXPECT_FALSE(Menu(panel).undo_action()->isVisible());
  EXPECT_EQ(panel.camera().Register(0x04), 0x78);
}

TEST_F(ProfileMenuTest, UndoPutsBackTheLastLoadOnly) {
  PanelHarness panel;
  panel.Start();
  Answer(panel, dir_.File("a.toml", "format = 1\n[settings]\nbrightness = 0x1a\n"));
  Menu(panel).load_action()->trigger();
  Answer(panel, dir_.File("b.toml", "format = 1\n[settings]\nbrightness = 0x05\n"));
  Menu(panel).load_action()->trigger();
  panel.Clear();
  Menu(panel).undo_action()->trigger();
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
  Menu(panel).load_action()->trigger();
  EXPECT_FALSE(Menu(panel).undo_action()->isVisible());
  panel.Clear();
  Menu(panel).undo_action()->trigger();
  EXPECT_THAT(panel.Writes(), ::testing::IsEmpty());
}

TEST_F(ProfileMenuTest, ABadFileIsNamedByLineAndKeyInABoxAndNothingIsSent) {
  PanelHarness panel;
  panel.Start();
  const std::string path = dir_.File("bad.toml",
                                     "format = 1\n[settings]\nmirror = true\n"
                                     "shutter-max = 0x40\n");
  Answer(panel, path);
  panel.Clear();
  Menu(panel).load_action()->trigger();
  EXPECT_FALSE(Connected(panel.lines()));
  EXPECT_THAT(panel.sink().messages,
              ElementsAre(path + ":4: shutter-max: 0x40 is out of range 0x00..0x32"));
  EXPECT_FALSE(Menu(panel).undo_action()->isVisible());
}

TEST_F(ProfileMenuTest, AnotherCameraTypeIsConfirmedFirst) {
  PanelHarness panel;
  panel.Start();
  Answer(panel, dir_.File("other.toml",
                          "format = 1\n[camera]\ntype = \"QFWPJJNUM\"\n"
                          "software-version = \"V1.4\"\n[settings]\nmirror = true\n"));
  panel.sink().answers = {false};
  panel.Clear();
  Menu(panel).load_action()->trigger();
  EXPECT_THAT(panel.sink().confirmations,
              ElementsAre("The profile was read from a camera QFWPJJNUM V1.4, this camera is "
                          "QEMTJJ V0.0. Apply it anyway?"));
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_TRUE(panel.sink().messages.empty());

  panel.sink().answers = {true};
  panel.Clear();
  Menu(panel).load_action()->trigger();
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x04, 0xf8}));
}

TEST_F(ProfileMenuTest, ABusFailureMidwayIsToldAndThePanelShowsTheTruth) {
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
                          "p.toml: stopped at a bus failure\nwritten: agc-lower\n"
                          "not written: agc-upper, mirror"));
  EXPECT_EQ(panel.Text(kAgcLowerField), "40");
  EXPECT_EQ(panel.Text(kAgcUpperField), "85");
  EXPECT_FALSE(panel.Checked(kMirrorBox));
  // What was written can be put back.
  ASSERT_TRUE(Menu(panel).undo_action()->isVisible());
  panel.Clear();
  Menu(panel).undo_action()->trigger();
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x1c, 0x32}));
}

// Drops a file as a file manager does: a drag that enters the widget, then the drop.
bool Drop(QWidget* target, const QString& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  data.setText(QUrl::fromLocalFile(path).toString());
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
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
  EXPECT_TRUE(Drop(&panel.dialog(), path));
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x8b, 0x1a}));
  EXPECT_EQ(panel.Text(kBrightnessField), "1a");

  // Onto a field, the file is loaded rather than its name typed in.
  const QString again = QString::fromStdString(
      dir_.File("again.toml", "format = 1\n[settings]\nbrightness = 0x05\n"));
  panel.Clear();
  EXPECT_TRUE(Drop(panel.dialog().Edit(kAgcLowerField), again));
  EXPECT_THAT(panel.Writes(), ElementsAre(RegisterWrite{0x30, 0x8b, 0x05}));
  EXPECT_EQ(panel.Text(kAgcLowerField), "32");
}

TEST_F(ProfileMenuTest, ADroppedBadFileIsToldLikeALoadedOne) {
  PanelHarness panel;
  panel.Start();
  const std::string path = dir_.File("bad.toml", "format = 1\n[settings]\nwb = \"sunny\"\n");
  panel.Clear();
  Drop(&panel.dialog(), QString::fromStdString(path));
  EXPECT_FALSE(Connected(panel.lines()));
  ASSERT_EQ(panel.sink().messages.size(), 1u);
  EXPECT_THAT(panel.sink().messages[0], HasSubstr(":3: wb: \"sunny\" is none of"));
}

}  // namespace
}  // namespace brelin::testing
