// What a screen reader finds in the dialog: a name for every control it can reach, each one once,
// and the sliders' values in the hex their fields show.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSlider>
#include <map>
#include <set>
#include <string>

#include "panel/hex_field.h"
#include "panel/layout.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

// Every focusable object below `node`, by its accessible name, with the widget it stands for; the
// parts of a control (a list's items) are the control's own business.
void Walk(QAccessibleInterface* node, std::multimap<QString, QObject*>& named, int& unnamed,
          std::vector<std::string>& bad) {
  if (node == nullptr) return;
  if (node->state().focusable && !node->state().invisible) {
    const QString name = node->text(QAccessible::Name);
    if (name.isEmpty()) {
      ++unnamed;
      bad.push_back("unnamed " + (node->object() ? node->object()->objectName().toStdString()
                                                 : std::string("?")));
    } else {
      named.emplace(name, node->object());
      if (name != name.simplified())
        bad.push_back("not trimmed to one line: " + name.toStdString());
    }
    return;
  }
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), named, unnamed, bad);
}

TEST(AccessibleNames, EveryFocusableControlHasAUniqueNameOnOneLine) {
  PanelHarness panel;
  panel.Start();
  std::multimap<QString, QObject*> named;
  int unnamed = 0;
  std::vector<std::string> bad;
  Walk(QAccessible::queryAccessibleInterface(&panel.dialog()), named, unnamed, bad);

  EXPECT_EQ(unnamed, 0);
  for (const std::string& line : bad) ADD_FAILURE() << line;
  for (const auto& [name, object] : named) {
    EXPECT_EQ(named.count(name), 1u) << name.toStdString();
  }
  // Every shown control of the layout was found.
  std::set<QObject*> found;
  for (const auto& [name, object] : named) found.insert(object);
  for (int id : TabOrder()) {
    QWidget* control = panel.dialog().Control(id);
    if (!control->isVisible()) continue;
    EXPECT_TRUE(found.count(control) == 1) << id;
  }
}

struct NameCase {
  int id;
  const char* name;
};

class AccessibleName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AccessibleName, ComesFromTheLabelAndTheGroupWhereNeeded) {
  PanelHarness panel;
  QAccessibleInterface* node =
      QAccessible::queryAccessibleInterface(panel.dialog().Control(GetParam().id));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text(QAccessible::Name), GetParam().name);
}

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
    if (row.slider != kNoId) sliders.emplace_back(row.slider, row.digits);
  }
  for (const WindowSliderRow& row : WindowSliders()) sliders.emplace_back(row.slider, 2);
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
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel.dialog().Slider(slider))
                  ->text(QAccessible::Description),
              panel.Text(field));
  }
  // Dragging changes what it says before the release.
  QSlider* slider = panel.dialog().Slider(kAgcUpperSlider);
  panel.DragSlider(kAgcUpperSlider, 0x70);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Description), "70");
}

}  // namespace
}  // namespace brelin::testing
