// The main window on the real dialog: its window, every control of its layout, the keys that must
// not close it, the ways that do, its window menu, the About box and the message boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "brelin_version.h"
#include "panel/about_dialog.h"
#include "panel/message_box_sink.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

enum Kind { kGroup, kLabel, kPicture, kCheck, kButton, kEdit, kReadOnly, kCombo, kSlider };

struct Row {
  int id;  // 0: no ID
  Kind kind;
  const char* text;
  QRect dlu;
  int buddy;  // labels: the control they name, or 0
};

// The window's layout in dialog units, as the camera's dialog resource has it.
const Row kRows[] = {
    {0, kGroup, "Gain control", {158, 11, 132, 107}, 0},
    {kAgcFixedBox, kCheck, "AGC fixed", {167, 21, 48, 10}, 0},
    {0, kLabel, "Fixed AGC Gain", {187, 37, 50, 8}, kAgcGainField},
    {kAgcGainSlider, kSlider, "", {161, 47, 100, 15}, 0},
    {kAgcGainField, kEdit, "", {263, 47, 20, 14}, 0},
    {0, kLabel, "AGC Lower Limitation", {183, 64, 68, 8}, kAgcLowerField},
    {kAgcLowerSlider, kSlider, "", {161, 73, 100, 15}, 0},
    {kAgcLowerField, kEdit, "", {263, 73, 20, 14}, 0},
    {0, kLabel, "AGC Upper Limitation", {183, 89, 68, 8}, kAgcUpperField},
    {kAgcUpperSlider, kSlider, "", {161, 98, 100, 15}, 0},
    {kAgcUpperField, kEdit, "", {263, 98, 20, 14}, 0},
    {0, kGroup, "Shutter control", {15, 11, 137, 68}, 0},
    {0, kLabel, "Shutter Selection", {22, 20, 56, 8}, kShutterCombo},
    {kShutterCombo, kCombo, "", {20, 31, 66, 148}, 0},
    {0, kLabel, "Minimum Shutter", {95, 20, 54, 8}, kShutterMinCombo},
    {kShutterMinCombo, kCombo, "", {93, 31, 53, 59}, 0},
    {0, kLabel, "Maxium Shutter", {51, 49, 51, 8}, kShutterMaxField},
    {kShutterMaxSlider, kSlider, "", {21, 59, 100, 15}, 0},
    {kShutterMaxField, kEdit, "", {119, 59, 21, 14}, 0},
    {0, kGroup, "Backlight compensation (BLC)", {14, 81, 140, 37}, 0},
    {kBlcCombo, kCombo, "", {56, 96, 64, 81}, 0},
    {0, kGroup, "Auto Exposure Target Point (AEX)", {14, 121, 179, 48}, 0},
    {0, kLabel, "BLC=OFF:", {20, 135, 34, 8}, kAexTargetField},
    {kAexTargetSlider, kSlider, "", {51, 131, 100, 15}, 0},
    {kAexTargetField, kEdit, "", {149, 131, 21, 14}, 0},
    {0, kLabel, "BLC=ON:", {20, 153, 31, 8}, kAexTargetBlcField},
    {kAexTargetBlcSlider, kSlider, "", {51, 149, 100, 15}, 0},
    {kAexTargetBlcField, kEdit, "", {149, 150, 21, 14}, 0},
    {0, kGroup, "Sharpness", {14, 170, 210, 32}, 0},
    {0, kLabel, "Level\t", {20, 183, 19, 8}, kSharpnessField},
    {kSharpnessSlider, kSlider, "", {40, 180, 104, 15}, 0},
    {kSharpnessField, kEdit, "", {142, 180, 19, 14}, 0},
    {kSharpnessDisableBox, kCheck, "Disable", {177, 182, 39, 10}, 0},
    {0, kGroup, "Day/night", {13, 203, 152, 101}, 0},
    {0, kLabel, "Mode", {19, 217, 21, 10}, kDayNightCombo},
    {kDayNightCombo, kCombo, "", {41, 215, 97, 81}, 0},
    {0, kLabel, "D->N", {17, 234, 22, 10}, kD2nLevelField},
    {kD2nLevelSlider, kSlider, "", {39, 232, 100, 15}, 0},
    {kD2nLevelField, kEdit, "", {141, 232, 20, 14}, 0},
    {0, kLabel, "N->D", {17, 253, 24, 10}, kN2dLevelField},
    {kN2dLevelSlider, kSlider, "", {39, 250, 100, 15}, 0},
    {kN2dLevelField, kEdit, "", {141, 250, 20, 14}, 0},
    {0, kLabel, "D->N delay", {18, 272, 40, 10}, kD2nDelayField},
    {kD2nDelaySlider, kSlider, "", {56, 268, 83, 15}, 0},
    {kD2nDelayField, kEdit, "", {142, 268, 20, 14}, 0},
    {0, kLabel, "N->D delay", {18, 290, 40, 10}, kN2dDelayField},
    {kN2dDelaySlider, kSlider, "", {56, 286, 83, 15}, 0},
    {kN2dDelayField, kEdit, "", {141, 286, 20, 14}, 0},
    {0, kGroup, "Blemish Correction", {197, 121, 93, 48}, 0},
    {kBlemishStartButton, kButton, "Start", {206, 131, 32, 14}, 0},
    {kBlemishResultField, kReadOnly, "", {243, 132, 40, 14}, 0},
    {kBlemishClearButton, kButton, "Clear All", {234, 149, 50, 14}, 0},
    {0, kGroup, "I2C Control", {175, 207, 114, 97}, 0},
    {0, kLabel, "Device addr.", {180, 222, 42, 8}, kConsoleDeviceField},
    {kConsoleDeviceField, kEdit, "", {221, 219, 20, 14}, 0},
    {0, kLabel, "Register", {194, 242, 28, 8}, kConsoleRegisterField},
    {kConsoleRegisterField, kEdit, "", {221, 239, 20, 14}, 0},
    {kConsoleRegisterPlusButton, kButton, "+", {245, 239, 18, 14}, 0},
    {kConsoleRegisterMinusButton, kButton, "-", {267, 239, 18, 14}, 0},
    {0, kLabel, "Data", {205, 261, 16, 8}, kConsoleDataField},
    {kConsoleDataField, kEdit, "", {221, 259, 20, 14}, 0},
    {kConsoleDataPlusButton, kButton, "+", {245, 259, 18, 14}, 0},
    {kConsoleDataMinusButton, kButton, "-", {267, 259, 18, 14}, 0},
    {kConsoleReadBox, kCheck, "Read", {194, 284, 33, 10}, 0},
    {kConsoleSendButton, kButton, "Send", {235, 282, 50, 14}, 0},
    {0, kGroup, "White Balance control", {295, 11, 143, 215}, 0},
    {0, kLabel, "Mode", {303, 27, 18, 8}, kWbModeCombo},
    {kWbModeCombo, kCombo, "", {326, 26, 83, 90}, 0},
    {0, kLabel, "R-gain", {300, 50, 22, 8}, kRedGainField},
    {kRedGainSlider, kSlider, "", {321, 47, 92, 15}, 0},
    {kRedGainField, kEdit, "", {410, 47, 20, 14}, 0},
    {0, kLabel, "B-gain", {301, 70, 19, 8}, kBlueGainField},
    {kBlueGainSlider, kSlider, "", {321, 67, 92, 15}, 0},
    {kBlueGainField, kEdit, "", {410, 67, 20, 14}, 0},
    {kPushToWhiteButton, kButton, "PUSH-TO-WHITE", {300, 89, 64, 14}, 0},
    {kPushToWhiteStatusField, kReadOnly, "", {367, 90, 66, 14}, 0},
    {0, kLabel, "AWB Window Weight Factor", {317, 112, 91, 8}, kAwbWeightField},
    {kAwbWeightSlider, kSlider, "", {313, 120, 100, 15}, 0},
    {kAwbWeightField, kEdit, "", {410, 120, 20, 14}, 0},
    {0, kLabel, "Window X-Pos.", {306, 150, 49, 8}, kAwbXField},
    {kAwbXSlider, kSlider, "", {354, 146, 58, 15}, 0},
    {kAwbXField, kReadOnly, "", {410, 146, 20, 14}, 0},
    {0, kLabel, "Window Y-Pos.", {306, 170, 49, 8}, kAwbYField},
    {kAwbYSlider, kSlider, "", {354, 166, 58, 15}, 0},
    {kAwbYField, kReadOnly, "", {410, 166, 20, 14}, 0},
    {0, kLabel, "Window X-Size", {307, 188, 48, 8}, kAwbWidthField},
    {kAwbWidthSlider, kSlider, "", {354, 185, 58, 15}, 0},
    {kAwbWidthField, kReadOnly, "", {410, 185, 20, 14}, 0},
    {0, kLabel, "Window Y-Size", {307, 208, 48, 8}, kAwbHeightField},
    {kAwbHeightSlider, kSlider, "", {354, 205, 58, 15}, 0},
    {kAwbHeightField, kReadOnly, "", {410, 204, 20, 14}, 0},
    {0, kGroup, "Analog output", {295, 228, 141, 29}, 0},
    {0, kLabel, "Brightness", {304, 241, 34, 10}, kBrightnessField},
    {kBrightnessSlider, kSlider, "", {344, 238, 67, 15}, 0},
    {kBrightnessField, kEdit, "", {410, 238, 20, 14}, 0},
    {0, kGroup, "Camera info", {445, 162, 60, 65}, 0},
    {0, kLabel, "Type", {449, 172, 17, 8}, kCameraTypeField},
    {kCameraTypeField, kEdit, "", {449, 183, 47, 14}, 0},
    {0, kLabel, "Software Version", {448, 199, 56, 8}, kVersionField},
    {kVersionField, kEdit, "", {449, 210, 40, 14}, 0},
    {kConnectButton, kButton, "Connect", {451, 16, 50, 14}, 0},
    {kSaveButton, kButton, "SAVE", {451, 46, 50, 14}, 0},
    {0, kLabel, "I2C Camera\rAddress", {442, 95, 41, 18}, kBusAddressField},
    {kBusAddressField, kReadOnly, "", {487, 97, 21, 14}, 0},
    {kSearchAddressButton, kButton, "Search I2C Address", {442, 114, 67, 14}, 0},
    {kMirrorBox, kCheck, "Mirror", {245, 183, 35, 10}, 0},
    {kResetButton, kButton, "RESET", {451, 241, 50, 14}, 0},
    {0, kPicture, "", {313, 261, 111, 30}, 0},
    {kExitButton, kButton, "Exit", {451, 270, 50, 14}, 0},
};

// Dialog units in pixels of a font, the way dialog templates convert them.
class Units {
 public:
  explicit Units(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    base_x_ = (width / 26 + 1) / 2;
    base_y_ = metrics.height();
  }
  int X(int dlu) const { return (dlu * base_x_ + 2) / 4; }
  int Y(int dlu) const { return (dlu * base_y_ + 4) / 8; }
  QRect Px(const QRect& dlu) const {
    return QRect(X(dlu.x()), Y(dlu.y()), X(dlu.width()), Y(dlu.height()));
  }

 private:
  int base_x_ = 0;
  int base_y_ = 0;
};

QString Shown(const char* text) { return QString::fromUtf8(text).replace(u'\r', u'\n'); }

std::string Name(const Row& row) {
  return row.id != 0 ? std::to_string(row.id) : std::string("\"") + row.text + "\"";
}

// The widget the dialog's controls lie on.
QWidget& Client(QWidget& dialog) {
  auto* client = dialog.findChild<QWidget*>(QStringLiteral("client"));
  return client != nullptr ? *client : dialog;
}

QWidget* ById(QWidget& dialog, int id) {
  return Client(dialog).findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

template <typename T>
T* AtRect(QWidget& dialog, const QRect& rect) {
  for (T* widget : Client(dialog).findChildren<T*>(Qt::FindDirectChildrenOnly)) {
    if (widget->geometry() == rect) return widget;
  }
  return nullptr;
}

// What the user can see of every control: texts, check states, positions, selections, states.
std::map<QString, QString> Snapshot(QWidget& dialog) {
  std::map<QString, QString> seen;
  for (QWidget* widget : Client(dialog).findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    bool numeric = false;
    widget->objectName().toInt(&numeric);
    if (!numeric) continue;
    QString state = QStringLiteral("%1%2 ").arg(widget->isEnabled()).arg(widget->isHidden());
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) state += edit->text();
    if (auto* check = qobject_cast<QCheckBox*>(widget))
      state += QString::number(check->isChecked());
    if (auto* slider = qobject_cast<QSlider*>(widget)) {
      state += QString::number(slider->sliderPosition());
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      state += QString::number(combo->currentIndex());
    }
    seen[widget->objectName()] = state;
  }
  return seen;
}

TEST(MainWindow, HasItsCaptionFixedSizeCloseBoxOnlyAndTheIcon) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  const Units units(QApplication::font());

  EXPECT_EQ(dialog.windowTitle(), "Brelin controller R1.4");
  const QSize size(units.X(522), units.Y(317));
  EXPECT_EQ(dialog.size(), size);
  EXPECT_EQ(dialog.minimumSize(), size);
  EXPECT_EQ(dialog.maximumSize(), size);

  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_EQ(dialog.windowType(), Qt::Window);
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Its own task-bar entry: a window of its own, owned by no other.
  EXPECT_EQ(dialog.parentWidget(), nullptr);
  ASSERT_NE(dialog.windowHandle(), nullptr);
  EXPECT_EQ(dialog.windowHandle()->transientParent(), nullptr);

  const QList<QSize> sizes = dialog.windowIcon().availableSizes();
  for (int side : {16, 32, 48}) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

TEST(MainWindow, EveryControlHasItsIdKindTextAndPlace) {
  PanelHarness panel;
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  const Units units(QApplication::font());

  for (const Row& row : kRows) {
    SCOPED_TRACE(Name(row));
    const QRect px = units.Px(row.dlu);
    if (row.id == 0) {
      switch (row.kind) {
        case kGroup: {
          auto* box = AtRect<QGroupBox>(dialog, px);
          ASSERT_NE(box, nullptr);
          EXPECT_EQ(box->title(), Shown(row.text));
          EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
          break;
        }
        case kLabel: {
          auto* label = AtRect<QLabel>(dialog, px);
          ASSERT_NE(label, nullptr);
          // A tab in a static text shows as a gap.
          EXPECT_EQ(label->text().trimmed(), Shown(row.text).trimmed());
          EXPECT_EQ(label->textFormat(), Qt::PlainText);
          EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
          break;
        }
        case kPicture: {
          // The logo keeps its own 166 x 49 pixels at the layout's corner.
          auto* picture = AtRect<QLabel>(dialog, QRect(px.topLeft(), QSize(166, 49)));
          ASSERT_NE(picture, nullptr);
          EXPECT_EQ(picture->pixmap().size(), QSize(166, 49));
          break;
        }
        default:
          ADD_FAILURE() << "a control without ID";
      }
      continue;
    }
    QWidget* widget = ById(dialog, row.id);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->pos(), px.topLeft());
    EXPECT_EQ(widget->width(), px.width());
    switch (row.kind) {
      case kCheck:
        ASSERT_NE(qobject_cast<QCheckBox*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<QCheckBox*>(widget)->text(), Shown(row.text));
        EXPECT_EQ(widget->height(), px.height());
        break;
      case kButton:
        ASSERT_NE(qobject_cast<QPushButton*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<QPushButton*>(widget)->text(), Shown(row.text));
        EXPECT_EQ(widget->height(), px.height());
        break;
      case kEdit:
      case kReadOnly:
        ASSERT_NE(qobject_cast<QLineEdit*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<QLineEdit*>(widget)->isReadOnly(), row.kind == kReadOnly);
        EXPECT_EQ(widget->height(), px.height());
        break;
      case kCombo: {
        auto* combo = qobject_cast<QComboBox*>(widget);
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable());
        // The layout's height includes the opened list; the closed box is one line.
        EXPECT_LT(widget->height(), px.height());
        EXPECT_GE(widget->height(), combo->fontMetrics().height());
        break;
      }
      case kSlider: {
        auto* slider = qobject_cast<QSlider*>(widget);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
        EXPECT_EQ(widget->height(), px.height());
        break;
      }
      default:
        ADD_FAILURE() << "a label, group or picture with an ID";
    }
  }
}

TEST(MainWindow, LabelsNameTheirControlsForScreenReaders) {
  PanelHarness panel;
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  const Units units(QApplication::font());
  for (const Row& row : kRows) {
    if (row.kind != kLabel) continue;
    SCOPED_TRACE(Name(row));
    auto* label = AtRect<QLabel>(dialog, units.Px(row.dlu));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(row.buddy, 0);
    EXPECT_EQ(label->buddy(), ById(dialog, row.buddy));
  }
}

TEST(MainWindow, EveryControlIsVisibleAndEnabledAtCreation) {
  PanelHarness panel;
  for (const Row& row : kRows) {
    if (row.id == 0) continue;
    SCOPED_TRACE(Name(row));
    QWidget* widget = ById(panel.dialog(), row.id);
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->isHidden());
    EXPECT_TRUE(widget->isEnabled());
  }
}

TEST(MainWindow, EveryTextShowsWhole) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  for (QLabel* label : Client(dialog).findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->text().isEmpty()) continue;
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_LE(label->sizeHint().height(), label->height());
  }
  for (QCheckBox* box : Client(dialog).findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
    SCOPED_TRACE(box->text().toStdString());
    EXPECT_LE(box->sizeHint().width(), box->width());
  }
  for (QPushButton* button :
       Client(dialog).findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    SCOPED_TRACE(button->text().toStdString());
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width());
  }
  for (QGroupBox* box : Client(dialog).findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
    SCOPED_TRACE(box->title().toStdString());
    EXPECT_LT(box->fontMetrics().horizontalAdvance(box->title()), box->width());
  }
}

TEST(MainWindow, CombosHoldTheirItemsInOrder) {
  const std::map<int, std::vector<QString>> lists = {
      {kWbModeCombo,
       {"AUTO1", "AUTO2", "WB1:Indoor", "WB2:Fluorescentr", "WB3:Outdoor", "Push-to-White"}},
      // Item 7 names shutter code 7, by the project's decision "1/10000" rather than a second
      // "1/1000".
      {kShutterCombo,
       {"1/50(1/60)", "1/120(1/100)FLK", "1/250", "1/500", "1/1000", "1/2000", "1/5000", "1/10000",
        "1/20000", "1/50000", "1/100000", "Auto Limited", "Auto"}},
      {kShutterMinCombo, {"1/50(1/60)", "1/100(1/120)"}},
      {kBlcCombo, {"OFF", "ON: even", "ON: accent center", "ON: only center", "ON: user defined"}},
      {kDayNightCombo, {"B/W without color burst", "B/W with color burst", "Color", "Automatic"}},
  };
  PanelHarness panel;
  for (const auto& [id, items] : lists) {
    SCOPED_TRACE(id);
    auto* combo = qobject_cast<QComboBox*>(ById(panel.dialog(), id));
    ASSERT_NE(combo, nullptr);
    std::vector<QString> shown;
    for (int i = 0; i < combo->count(); ++i) shown.push_back(combo->itemText(i));
    EXPECT_EQ(shown, items);
  }
}

TEST(MainWindow, TabOrderIsTheLayoutsAndFocusStartsOnExit) {
  const std::vector<int> order = {kExitButton,
                                  kAgcFixedBox,
                                  kAgcGainSlider,
                                  kAgcGainField,
                                  kAgcLowerSlider,
                                  kAgcLowerField,
                                  kAgcUpperSlider,
                                  kAgcUpperField,
                                  kWbModeCombo,
                                  kShutterCombo,
                                  kShutterMinCombo,
                                  kShutterMaxSlider,
                                  kShutterMaxField,
                                  kBlcCombo,
                                  kAexTargetSlider,
                                  kAexTargetBlcSlider,
                                  kAexTargetField,
                                  kAexTargetBlcField,
                                  kMirrorBox,
                                  kAwbWeightSlider,
                                  kAwbXSlider,
                                  kAwbYSlider,
                                  kAwbWidthSlider,
                                  kAwbHeightSlider,
                                  kAwbWeightField,
                                  kAwbXField,
                                  kSharpnessDisableBox,
                                  kSharpnessSlider,
                                  kSharpnessField,
                                  kBlemishStartButton,
                                  kAwbYField,
                                  kAwbWidthField,
                                  kAwbHeightField,
                                  kBlemishClearButton,
                                  kConnectButton,
                                  kResetButton,
                                  kVersionField,
                                  kConsoleDeviceField,
                                  kConsoleRegisterField,
                                  kConsoleDataField,
                                  kConsoleRegisterPlusButton,
                                  kConsoleRegisterMinusButton,
                                  kConsoleDataPlusButton,
                                  kConsoleDataMinusButton,
                                  kConsoleReadBox,
                                  kConsoleSendButton,
                                  kSaveButton,
                                  kBlemishResultField,
                                  kCameraTypeField,
                                  kSearchAddressButton,
                                  kBusAddressField,
                                  kRedGainSlider,
                                  kRedGainField,
                                  kBlueGainSlider,
                                  kBlueGainField,
                                  kPushToWhiteButton,
                                  kPushToWhiteStatusField,
                                  kD2nLevelSlider,
                                  kD2nLevelField,
                                  kN2dLevelSlider,
                                  kN2dLevelField,
                                  kN2dDelaySlider,
                                  kN2dDelayField,
                                  kDayNightCombo,
                                  kD2nDelaySlider,
                                  kD2nDelayField,
                                  kBrightnessSlider,
                                  kBrightnessField};
  PanelHarness panel;
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  QWidget* exit = ById(dialog, kExitButton);
  ASSERT_NE(exit, nullptr);

  std::vector<int> chain;
  QWidget* widget = exit;
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->parentWidget() == &Client(dialog)) {
      chain.push_back(widget->objectName().toInt());
    }
    widget = widget->nextInFocusChain();
  } while (widget != exit && chain.size() <= order.size());
  EXPECT_EQ(chain, order);

  panel.Start();
  EXPECT_EQ(dialog.focusWidget(), exit);
}

// The controls Enter must leave alone, one of each kind, and the Exit button that has the focus.
class EnterKey : public ::testing::TestWithParam<std::tuple<int, Qt::Key>> {};

TEST_P(EnterKey, ChangesNothingAndLeavesTheWindowOpen) {
  const auto [id, key] = GetParam();
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  QWidget* widget = dialog.Control(id);
  widget->setFocus();
  const std::map<QString, QString> before = Snapshot(dialog);
  panel.Clear();

  QTest::keyClick(widget, key);
  // A combo's close-up would arrive queued.
  QApplication::processEvents();
  QApplication::processEvents();

  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(Snapshot(dialog), before);
  EXPECT_TRUE(panel.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(MainWindow, EnterKey,
                         ::testing::Combine(::testing::Values(kAgcGainField, kAgcFixedBox,
                                                              kAgcGainSlider, kWbModeCombo,
                                                              kExitButton),
                                            ::testing::Values(Qt::Key_Return, Qt::Key_Enter)));

struct CloseWay {
  const char* name;
  std::function<void(PanelHarness&)> act;
};

class Closing : public ::testing::TestWithParam<CloseWay> {};

TEST_P(Closing, EndsTheModalRunWithoutBusTraffic) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  QTimer::singleShot(0, [&] { GetParam().act(panel); });
  const int result = panel.dialog().exec();
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(panel.dialog().isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, Closing,
    ::testing::Values(
        CloseWay{"Exit", [](PanelHarness& panel) { panel.Click(kExitButton); }},
        CloseWay{"Escape",
                 [](PanelHarness& panel) {
                   QWidget* focus = panel.dialog().focusWidget();
                   QTest::keyClick(focus != nullptr ? focus : &panel.dialog(), Qt::Key_Escape);
                 }},
        // What the window manager's close box asks of the window.
        CloseWay{"CloseBox", [](PanelHarness& panel) { panel.dialog().windowHandle()->close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The window menu's entries as shown (hidden ones left out), "" for a separator.
std::vector<QString> Entries(QMenu* menu) {
  std::vector<QString> entries;
  for (QAction* action : menu->actions()) {
    if (!action->isVisible()) continue;
    entries.push_back(action->isSeparator() ? QString() : action->text());
  }
  return entries;
}

// Runs `open`, and reports the window menu that it opened (then closed), if any.
std::vector<QString> OpenedMenu(const std::function<void()>& open, QPoint* at = nullptr) {
  std::vector<QString> entries;
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      entries = Entries(menu);
      if (at != nullptr) *at = menu->pos();
      menu->hide();
    }
  });
  open();
  QApplication::processEvents();
  return entries;
}

const std::vector<QString> kWindowMenu = {"&Close", "Save Settings to File...",
                                          "Load Settings from File...", "",
                                          "&About Brelin_Controller..."};

TEST(WindowMenu, AltSpaceOpensItWithAboutLastAfterASeparator) {
  PanelHarness panel;
  panel.Start();
  panel.dialog().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel.dialog()));
  panel.Clear();
  const std::vector<QString> entries = OpenedMenu(
      [&] { QTest::keyClick(panel.dialog().focusWidget(), Qt::Key_Space, Qt::AltModifier); });
  EXPECT_EQ(entries, kWindowMenu);
  EXPECT_TRUE(panel.dialog().isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

// A right-click somewhere in the window: on its background, or on a control.
struct RightClick {
  const char* name;
  std::function<QPoint(CMyBrelin_ControllerDlg&)> at;
  bool opens;
};

class RightClickMenu : public ::testing::TestWithParam<RightClick> {};

TEST_P(RightClickMenu, OpensTheWindowMenuOnlyOnTheBackground) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  const QPoint at = GetParam().at(dialog);
  QWidget* target = dialog.childAt(at);
  if (target == nullptr) target = &dialog;
  const std::vector<QString> entries = OpenedMenu([&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(&dialog, at),
                            dialog.mapToGlobal(at));
    QApplication::sendEvent(target, &event);
  });
  EXPECT_EQ(entries, GetParam().opens ? kWindowMenu : std::vector<QString>{});
  EXPECT_TRUE(panel.lines().empty());
}

QPoint CenterOf(CMyBrelin_ControllerDlg& dialog, int id) {
  return dialog.Control(id)->geometry().center();
}

QPoint LabelCenter(CMyBrelin_ControllerDlg& dialog, const QString& text) {
  for (QLabel* label : Client(dialog).findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->text() == text) return label->geometry().center();
  }
  return {};
}

INSTANTIATE_TEST_SUITE_P(
    WindowMenu, RightClickMenu,
    ::testing::Values(
        RightClick{"Background",
                   [](CMyBrelin_ControllerDlg& d) { return QPoint(d.width() - 4, d.height() / 2); },
                   true},
        RightClick{"Label",
                   [](CMyBrelin_ControllerDlg& d) {
                     return LabelCenter(d, QStringLiteral("AGC Lower Limitation"));
                   },
                   true},
        RightClick{"Slider",
                   [](CMyBrelin_ControllerDlg& d) { return CenterOf(d, kAgcLowerSlider); }, false},
        RightClick{"CheckBox", [](CMyBrelin_ControllerDlg& d) { return CenterOf(d, kMirrorBox); },
                   false},
        RightClick{"Button", [](CMyBrelin_ControllerDlg& d) { return CenterOf(d, kConnectButton); },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A key that opens the window menu, with the focus on one control of each kind.
struct MenuKey {
  const char* name;
  int focus;
  std::function<void(QWidget* focused)> press;
};

class MenuKeys : public ::testing::TestWithParam<MenuKey> {};

TEST_P(MenuKeys, OpenTheWindowMenuAtTheFocusedControl) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QWidget* control = dialog.Control(GetParam().focus);
  control->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(dialog.focusWidget(), control);
  panel.Clear();

  QPoint at;
  const std::vector<QString> entries = OpenedMenu([&] { GetParam().press(control); }, &at);

  EXPECT_EQ(entries, kWindowMenu);
  EXPECT_EQ(at, control->mapToGlobal(control->rect().center()));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

void ShiftF10(QWidget* focused) { QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier); }
void MenuKeyPress(QWidget* focused) { QTest::keyClick(focused, Qt::Key_Menu); }
// What X11 makes of the Menu key besides the key press.
void KeyboardContextMenu(QWidget* focused) {
  const QPoint center = focused->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, center, focused->mapToGlobal(center));
  QApplication::sendEvent(focused, &event);
}

INSTANTIATE_TEST_SUITE_P(
    WindowMenu, MenuKeys,
    ::testing::Values(MenuKey{"ShiftF10OnExit", 2, ShiftF10},
                      MenuKey{"ShiftF10OnField", kAgcLowerField, ShiftF10},
                      MenuKey{"ShiftF10OnSlider", kAgcLowerSlider, ShiftF10},
                      MenuKey{"ShiftF10OnList", kWbModeCombo, ShiftF10},
                      MenuKey{"ShiftF10OnCheckBox", kMirrorBox, ShiftF10},
                      MenuKey{"MenuKeyOnExit", 2, MenuKeyPress},
                      MenuKey{"MenuKeyOnField", kConsoleRegisterField, MenuKeyPress},
                      MenuKey{"MenuKeyOnList", kDayNightCombo, MenuKeyPress},
                      MenuKey{"ContextEventOnField", kAgcLowerField, KeyboardContextMenu},
                      MenuKey{"ContextEventOnSlider", kBrightnessSlider, KeyboardContextMenu},
                      MenuKey{"ContextEventOnButton", kConnectButton, KeyboardContextMenu}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowMenu, TheMouseStillGetsAFieldsOwnMenu) {
  PanelHarness panel;
  panel.Start();
  QLineEdit* field = panel.dialog().Edit(kAgcLowerField);
  std::vector<QString> entries = OpenedMenu([&] {
    const QPoint center = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, center, field->mapToGlobal(center));
    QApplication::sendEvent(field, &event);
  });
  EXPECT_FALSE(entries.empty());
  EXPECT_NE(entries, kWindowMenu);
}

TEST(AboutBox, OpensWithF1) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  panel.Clear();
  QString caption;
  QTimer::singleShot(0, [&] {
    if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
      caption = about->windowTitle();
      about->accept();
    }
  });
  QTest::keyClick(dialog.Control(kAgcLowerField), Qt::Key_F1);
  EXPECT_EQ(caption, "About Brelin_Controller");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

TEST(AboutBox, RunsModallyFromTheWindowMenuWithItsTexts) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();

  struct Seen {
    bool shown = false;
    QString caption, name, adapter;
    bool icon = false, modal = false, blocks_main = false, ok_default = false;
    QSize size;
  } seen;
  QSize expected_size;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QTimer::singleShot(0, [&] {
      auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(about, nullptr);
      seen.shown = about->isVisible();
      seen.caption = about->windowTitle();
      auto* name = about->findChild<QLabel*>(QStringLiteral("name"));
      auto* adapter = about->findChild<QLabel*>(QStringLiteral("adapter"));
      auto* icon = about->findChild<QLabel*>(QStringLiteral("icon"));
      auto* ok = about->findChild<QPushButton*>(QStringLiteral("1"));
      ASSERT_TRUE(name != nullptr && adapter != nullptr && icon != nullptr && ok != nullptr);
      seen.name = name->text();
      seen.adapter = adapter->text();
      seen.icon = !icon->pixmap().isNull();
      seen.modal = about->isModal();
      seen.blocks_main = about->windowModality() != Qt::NonModal &&
                         QGuiApplication::modalWindow() == about->windowHandle();
      seen.ok_default = ok->isDefault() && ok->text() == "OK";
      seen.size = about->size();
      const Units units(QApplication::font());
      expected_size = QSize(units.X(170), units.Y(62));
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    // The About item's mnemonic.
    QTest::keyClick(menu, Qt::Key_A);
  });
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Space, Qt::AltModifier);
  QApplication::processEvents();

  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.caption, "About Brelin_Controller");
  EXPECT_EQ(seen.name, "Brelin_Controller, Version 1.0");
  // The release the program is, with the bus it talks to.
  EXPECT_EQ(seen.adapter.toStdString(),
            std::string("Release ") + brelin::kVersion + ", simulated camera");
  EXPECT_TRUE(seen.icon);
  EXPECT_TRUE(seen.modal);
  EXPECT_TRUE(seen.blocks_main);
  EXPECT_TRUE(seen.ok_default);
  EXPECT_FALSE(seen.size.isEmpty());
  EXPECT_EQ(seen.size, expected_size);
  // Closed with OK and gone; the main window goes on.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(dialog.findChildren<CAboutDlg*>().isEmpty());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(panel.lines().empty());
}

// One message box of the message sink, and how the user closes it.
struct BoxCase {
  const char* name;
  bool confirm;
  std::function<void(QMessageBox*)> answer;
  bool expected_answer;
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxes, AreModalWarningsCaptionedWithTheProgramsName) {
  const BoxCase& c = GetParam();
  MessageBoxSink sink;
  struct Seen {
    bool found = false, modal = false;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  } seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen.found = true;
    seen.modal = box->isModal();
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.default_button = box->standardButton(box->defaultButton());
    c.answer(box);
  });
  bool answer = true;
  if (c.confirm) {
    answer = sink.Confirm("Store the settings?");
  } else {
    sink.ShowWarning("error: USB_I2C_NACK");
  }

  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.modal);
  // The test program's file is dialog_test.
  EXPECT_EQ(seen.caption, "dialog_test");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  if (c.confirm) {
    EXPECT_EQ(seen.text, "Store the settings?");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(seen.default_button, QMessageBox::Ok);
    EXPECT_EQ(answer, c.expected_answer);
  } else {
    EXPECT_EQ(seen.text, "error: USB_I2C_NACK");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

void Press(QMessageBox* box, QMessageBox::StandardButton which) {
  QTest::mouseClick(box->button(which), Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(
    MessageBoxSink, MessageBoxes,
    ::testing::Values(
        BoxCase{"WarningOk", false, [](QMessageBox* b) { Press(b, QMessageBox::Ok); }, true},
        BoxCase{"WarningEnter", false, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); },
                true},
        BoxCase{"ConfirmOk", true, [](QMessageBox* b) { Press(b, QMessageBox::Ok); }, true},
        BoxCase{"ConfirmCancel", true, [](QMessageBox* b) { Press(b, QMessageBox::Cancel); },
                false},
        BoxCase{"ConfirmEnterTakesTheDefault", true,
                [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
        BoxCase{"ConfirmEscapeCancels", true,
                [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxSink, AdviceShowsBehindTheDetailsButton) {
  MessageBoxSink sink;
  struct Seen {
    bool found = false;
    QString caption, text, details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
  } seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen = {true,        box->windowTitle(),    box->text(), box->detailedText(),
            box->icon(), box->standardButtons()};
    box->accept();
  });
  sink.ShowWarningWithDetails("error USB_DEVICE_NOT_FOUND", "sudo modprobe i2c-dev");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, "dialog_test");
  EXPECT_EQ(seen.text, "error USB_DEVICE_NOT_FOUND");
  EXPECT_EQ(seen.details, "sudo modprobe i2c-dev");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(MessageBoxSink, BoxesOfAShownWindowBelongToIt) {
  PanelHarness panel;
  panel.Start();
  MessageBoxSink sink;
  sink.set_parent(&panel.dialog());
  QWidget* parent = nullptr;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    parent = box->parentWidget();
    box->accept();
  });
  sink.ShowWarning("init error");
  EXPECT_EQ(parent, &panel.dialog());
}

TEST(DataExchange, PushDeliversBoundValuesAndRunsNoRule) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  std::vector<std::string> ran;
  dialog.SetWriteAction(kAgcLowerField, [&](unsigned) { ran.push_back("write 1005"); });
  dialog.SetClickRule(kMirrorBox, [&] { ran.push_back("click 1018"); });
  const bool mirror = panel.Checked(kMirrorBox);
  panel.Clear();

  dialog.SetBoundText(kAgcLowerField, QStringLiteral("3c"));
  dialog.SetBoundText(kCameraTypeField, QStringLiteral("typed"));
  dialog.SetBoundCheck(kMirrorBox, mirror ? 0 : 1);
  dialog.Push();

  EXPECT_EQ(panel.Text(kAgcLowerField), "3c");
  EXPECT_EQ(panel.Text(kCameraTypeField), "typed");
  EXPECT_EQ(panel.Checked(kMirrorBox), !mirror);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(panel.lines().empty());
}

TEST(DataExchange, PullTakesShownValuesAndChangesNoControl) {
  PanelHarness panel;
  panel.Start();
  CMyBrelin_ControllerDlg& dialog = panel.dialog();
  panel.ClearField(kCameraTypeField);
  panel.Type(kCameraTypeField, QStringLiteral("abc"));
  // An incomplete hex text is not taken by the change rule, only by a pull.
  panel.ClearField(kAexTargetField);
  panel.Type(kAexTargetField, QStringLiteral("7"));
  QCheckBox* read = dialog.CheckBox(kConsoleReadBox);
  read->setChecked(!read->isChecked());
  const std::map<QString, QString> before = Snapshot(dialog);
  panel.Clear();

  dialog.Pull();

  EXPECT_EQ(dialog.BoundText(kCameraTypeField), "abc");
  EXPECT_EQ(dialog.BoundText(kAexTargetField), "7");
  EXPECT_EQ(dialog.BoundCheck(kConsoleReadBox), read->isChecked() ? 1 : 0);
  EXPECT_EQ(Snapshot(dialog), before);
  EXPECT_TRUE(panel.lines().empty());
  // A push now shows what was pulled.
  dialog.Push();
  EXPECT_EQ(Snapshot(dialog), before);
}

}  // namespace
}  // namespace brelin::testing
