// What a screen reader finds in the dialog: a name for every control it can reach, each one once,
// and the sliders' values in the hex their fields show.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QSlider>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "panel/combo_box.h"
#include "panel/hex_field.h"
#include "panel/layout.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

// Every focusable object below `node`, by its accessible name, with the widget it stands for; the
// parts of a control (a list's items) are the control's own business.
void Walk(QAccessibleInterface* node, std::multimap<QString, QObject*>& named, int& unnamed,
          std::vector<std::string>& bad) {
  // The recursion passes child(i) straight in, so a null child ends here and needs no check at the
  // call.
  if (node == nullptr) return;
  // An invisible focusable node fails this test as well and is handled like a plain container: it
  // is not recorded, but its children are still visited.
  if (node->state().focusable && !node->state().invisible) {
    const QString name = node->text(QAccessible::Name);
    if (name.isEmpty()) {
      ++unnamed;
      // An accessible node need not stand for a QObject, so object() is tested before its name is
      // used; such a node is reported as "?".
      bad.push_back("unnamed " + (node->object() ? node->object()->objectName().toStdString()
                                                 : std::string("?")));
    } else {
      // The multimap keeps both entries when two controls share a name. With a plain map the
      // second would vanish, and the uniqueness check in the test could never fail.
      named.emplace(name, node->object());
      // simplified() trims the ends and turns each inner run of whitespace into one space, so a
      // line break, a tab or a double space inside the name is reported too, not just blanks at
      // the ends.
      if (name != name.simplified())
        bad.push_back("not trimmed to one line: " + name.toStdString());
    }
    return;
  }
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), named, unnamed, bad);
}

// Checks both directions: what the walk reached must be named properly, and what the tab order
// lists must have been reached. The second half catches a control that is missing from the
// accessible tree, which the walk alone could not notice.
TEST(AccessibleNames, EveryFocusableControlHasAUniqueNameOnOneLine) {
  PanelHarness panel;
  panel.Start();
  std::multimap<QString, QObject*> named;
  int unnamed = 0;
  std::vector<std::string> bad;
  Walk(QAccessible::queryAccessibleInterface(&panel.dialog()), named, unnamed, bad);

  EXPECT_EQ(unnamed, 0);
  // ADD_FAILURE does not end the test, so one run lists all the bad names.
  for (const std::string& line : bad) ADD_FAILURE() << line;
  for (const auto& [name, object] : named) {
    // A name held by two controls has count 2 and is reported twice, once for each entry.
    EXPECT_EQ(named.count(name), 1u) << name.toStdString();
  }
  // Every shown control of the layout was found.
  std::set<QObject*> found;
  for (const auto& [name, object] : named) found.insert(object);
  for (int id : TabOrder()) {
    QWidget* control = panel.dialog().Control(id);
    // Hidden controls are skipped because Walk leaves invisible nodes out; without this they would
    // count as not found.
    if (!control->isVisible()) continue;
    EXPECT_TRUE(found.count(control) == 1) << id;
  }
}

struct NameCase {
  int id;
  const char* name;
};

class AccessibleName : public ::testing::TestWithParam<NameCase> {};

// Unlike the other tests here this one never calls Start(), so the names have to be in place once
// the harness is built.
TEST_P(AccessibleName, ComesFromTheLabelAndTheGroupWhereNeeded) {
  PanelHarness panel;
  QAccessibleInterface* node =
      QAccessible::queryAccessibleInterface(panel.dialog().Control(GetParam().id));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text(QAccessible::Name), GetParam().name);
}

// The id becomes the test's name suffix, and GoogleTest needs those to be unique, so an id may
// appear only once in this list. A slider and its field share a label; the "(hex)" ending keeps
// their names apart.
INSTANTIATE_TEST_SUITE_P(
    AccessibleNames, AccessibleName,
    ::testing::Values(NameCase{.id = kAgcGainSlider, .name = "Fixed AGC Gain"},
                      NameCase{.id = kAgcGainField, .name = "Fixed AGC Gain (hex)"},
                      NameCase{.id = kBusAddressField, .name = "I2C Camera Address (hex)"},
                      NameCase{.id = kSharpnessField, .name = "Level (hex)"},
                      NameCase{.id = kSharpnessSlider, .name = "Level"},
                      NameCase{.id = kConsoleRegisterPlusButton, .name = "Register +"},
                      NameCase{.id = kConsoleDataMinusButton, .name = "Data -"},
                      NameCase{.id = kWbModeCombo, .name = "White balance mode"},
                      NameCase{.id = kDayNightCombo, .name = "Day/night mode"},
                      NameCase{.id = kShutterCombo, .name = "Shutter Selection"},
                      NameCase{.id = kBlemishResultField, .name = "Blemish correction result"},
                      NameCase{.id = kPushToWhiteStatusField, .name = "Push-to-white status"},
                      NameCase{.id = kAwbXSlider, .name = "Window X-Pos."},
                      NameCase{.id = kAwbXField, .name = "Window X-Pos. (hex)"},
                      NameCase{.id = kConnectButton, .name = "Connect"},
                      NameCase{.id = kCameraTypeField, .name = "Type"}),
    [](const auto& info) { return std::to_string(info.param.id); });

TEST(AccessibleNames, EachSliderSaysItsValueInItsFieldsHex) {
  PanelHarness panel;
  panel.Start();
  std::vector<std::pair<int, int>> sliders;  // slider, digits
  for (const HexFieldRow& row : HexFields()) {
    // Rows with kNoId have no slider beside the field and nothing to check.
    if (row.slider != kNoId) sliders.emplace_back(row.slider, row.digits);
  }
  for (const WindowSliderRow& row : WindowSliders()) sliders.emplace_back(row.slider, 2);
  // Guards the loop below: if the tables came back empty or short, it would pass without checking
  // enough. A slider added to or removed from either table changes this number.
  ASSERT_EQ(sliders.size(), 19u);
  for (const auto& [id, digits] : sliders) {
    SCOPED_TRACE(id);
    QSlider* slider = panel.dialog().Slider(id);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Description),
              FormatHex(static_cast<unsigned>(slider->value()), digits));
  }
  // As the fields beside them show the camera's defaults: three digits for the fixed gain.
  for (const auto& [slider, field] : std::map<int, int>{{kAgcGainSlider, kAgcGainField},
                                                        {kAgcUpperSlider, kAgcUpperField},
                                                        {kSharpnessSlider, kSharpnessField}}) {
    SCOPED_TRACE(slider);
    // Compared with the text the field really shows, so this does not depend on FormatHex or on
    // the digit counts used above.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel.dialog().Slider(slider))
                  ->text(QAccessible::Description),
              panel.Text(field));
  }
  // Dragging changes what it says before the release.
  QSlider* slider = panel.dialog().Slider(kAgcUpperSlider);
  panel.DragSlider(kAgcUpperSlider, 0x70);
  // 0x70 is 112, so a description in decimal would read "112" and fail here.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Description), "70");
}

struct ListName {
  const char* name;
  int combo;
  const char* item;  // at the simulated camera's power-on registers
};

// A fixture of its own, since a parameterized fixture is tied to one parameter type and these
// cases also carry the expected item.
class ListNames : public ::testing::TestWithParam<ListName> {};

// A list says its own name, not its item (two lists on the same item would sound alike), and its
// item as its value and its text.
TEST_P(ListNames, ANameOfItsOwnAndItsItemAsValue) {
  const ListName& c = GetParam();
  PanelHarness panel;
  panel.Start();
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(panel.dialog().Combo(c.combo));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::ComboBox);
  EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(c.name));
  EXPECT_EQ(node->text(QAccessible::Value), QString::fromUtf8(c.item));
  // Must be an ASSERT: the next check dereferences the text interface.
  ASSERT_NE(node->textInterface(), nullptr);
  EXPECT_EQ(node->textInterface()->text(0, node->textInterface()->characterCount()),
            QString::fromUtf8(c.item));

  panel.CloseList(c.combo, 1);
  // The node fetched before the selection changed is asked again, so its value has to follow the
  // combo box while its name stays the same.
  EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(c.name));
  EXPECT_EQ(node->text(QAccessible::Value), panel.dialog().Combo(c.combo)->itemText(1));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListNames,
    ::testing::Values(
        ListName{.name = "White balance mode", .combo = kWbModeCombo, .item = "AUTO1"},
        ListName{.name = "Shutter Selection", .combo = kShutterCombo, .item = "Auto"},
        ListName{.name = "Minimum Shutter", .combo = kShutterMinCombo, .item = "1/50(1/60)"},
        ListName{.name = "Backlight compensation (BLC)", .combo = kBlcCombo, .item = "OFF"},
        ListName{.name = "Day/night mode", .combo = kDayNightCombo, .item = "Automatic"}),
    [](const auto& info) { return std::to_string(info.param.combo); });

// The objects a group lists to a screen reader.
std::vector<QObject*> GroupChildren(QWidget* control) {
  std::vector<QObject*> children;
  // The control must have an accessible parent, as the result is used unchecked. The children are
  // kept in the group's order, which the reading-order check relies on.
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control)->parent();
  for (int i = 0; i < group->childCount(); ++i) children.push_back(group->child(i)->object());
  return children;
}

TEST(AccessibleTree, EachControlIsInItsGroupAndAHiddenSliderIsNot) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dialog.Edit(kAgcGainField));
  ASSERT_EQ(field->parent()->role(), QAccessible::Grouping);
  EXPECT_EQ(field->parent()->text(QAccessible::Name), "Gain control");
  // indexOfChild gives -1 for a node that is not a child. The field naming the group as its parent
  // is not enough; the group must list the field as well.
  EXPECT_GE(field->parent()->indexOfChild(field), 0);
  // Automatic gain: the fixed gain's slider is hidden, and out of the tree.
  ASSERT_FALSE(panel.Shown(kAgcGainSlider));
  std::vector<QObject*> children = GroupChildren(dialog.Edit(kAgcGainField));
  EXPECT_EQ(std::count(children.begin(), children.end(), dialog.Slider(kAgcGainSlider)), 0);

  panel.Click(kAgcFixedBox);
  ASSERT_TRUE(panel.Shown(kAgcGainSlider));
  // The earlier list is a snapshot from before the click, so it is read again.
  children = GroupChildren(dialog.Edit(kAgcGainField));
  const auto slider = std::find(children.begin(), children.end(), dialog.Slider(kAgcGainSlider));
  ASSERT_NE(slider, children.end());
  // Read before its field, as it stands left of it.
  EXPECT_EQ(*(slider + 1), dialog.Edit(kAgcGainField));
}

TEST(AccessibleTree, TheResultFieldsAreLabelledByTheirGroups) {
  PanelHarness panel;
  panel.Start();
  for (const auto& [id, group] :
       std::map<int, QString>{{kBlemishResultField, "Blemish Correction"},
                              {kPushToWhiteStatusField, "White Balance control"}}) {
    SCOPED_TRACE(id);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(panel.dialog().Control(id));
    std::vector<QString> labels;
    // A node can have several labels, so all their names are collected and the group's title only
    // has to be among them.
    for (const auto& [other, relation] : node->relations(QAccessible::Label)) {
      labels.push_back(other->text(QAccessible::Name));
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), group), labels.end());
  }
}

}  // namespace
}  // namespace brelin::testing
