// A running camera operation keeps the user's input out, shows the busy cursor, and its pauses
// keep the window alive without ever ending early.
#include "panel/busy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "panel/combo_box.h"
#include "panel/layout.h"
#include "panel/message_box_sink.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

// What every control shows: texts, check states, slider positions, combo selections.
std::map<int, std::string> Snapshot(CMyBrelin_ControllerDlg& dialog) {
  std::map<int, std::string> shown;
  for (const ControlRow& row : DialogLayout()) {
    const int id = row.id;
    if (id == kNoId) continue;
    if (QLineEdit* edit = dialog.Edit(id)) {
      shown[id] = edit->text().toStdString();
    } else if (QCheckBox* box = dialog.CheckBox(id)) {
      shown[id] = box->isChecked() ? "checked" : "clear";
    } else if (QSlider* slider = dialog.Slider(id)) {
      shown[id] = std::to_string(slider->sliderPosition());
    } else if (CloseUpComboBox* combo = dialog.Combo(id)) {
      shown[id] = std::to_string(combo->currentIndex());
    }
  }
  return shown;
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Notes when the system menu opens, and hides it again so that nothing waits on it.
void WatchSystemMenu(CMyBrelin_ControllerDlg& dialog) {
  QMenu* menu = dialog.SystemMenu();
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
    menu->setProperty("opened", true);
    QTimer::singleShot(0, menu, &QMenu::hide);
  });
}

bool SystemMenuOpened(CMyBrelin_ControllerDlg& dialog) {
  return dialog.SystemMenu()->property("opened").toBool();
}

void CloseLeftOverPopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->hide();
}

QWidget* FocusOr(QWidget* fallback) {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus : fallback;
}

void PostClick(QWidget* widget) {
  const QPointF at = widget->rect().center();
  const QPointF global = widget->mapToGlobal(at);
  QCoreApplication::postEvent(
      widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier));
  QCoreApplication::postEvent(
      widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier));
}

void PostKey(QWidget* widget, int key) {
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

struct Interference {
  const char* name;
  std::function<void(PanelHarness&)> act;
};

void PrintTo(const Interference& input, std::ostream* out) { *out << input.name; }

const std::vector<Interference>& Interferences() {
  static const std::vector<Interference> table = {
      {.name = "click on Connect",
       .act =
           [](PanelHarness& p) {
             QTest::mouseClick(p.dialog().Button(kConnectButton), Qt::LeftButton);
           }},
      {.name = "click on Exit",
       .act =
           [](PanelHarness& p) {
             QTest::mouseClick(p.dialog().Button(kExitButton), Qt::LeftButton);
           }},
      {.name = "Escape",
       .act = [](PanelHarness& p) { QTest::keyClick(FocusOr(&p.dialog()), Qt::Key_Escape); }},
      {.name = "close box", .act = [](PanelHarness& p) { p.dialog().close(); }},
      {.name = "Alt+Space for the system menu",
       .act =
           [](PanelHarness& p) {
             QTest::keyClick(FocusOr(&p.dialog()), Qt::Key_Space, Qt::AltModifier);
           }},
      {.name = "typing a value into a field",
       .act =
           [](PanelHarness& p) {
             QLineEdit* edit = p.dialog().Edit(kAgcLowerField);
             QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(edit, "40");
           }},
      {.name = "mouse wheel on a slider",
       .act =
           [](PanelHarness& p) {
             QSlider* slider = p.dialog().Slider(kBrightnessSlider);
             const QPointF at = slider->rect().center();
             QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(slider, &wheel);
           }},
      {.name = "click that opens a drop-down list",
       .act =
           [](PanelHarness& p) {
             QTest::mouseClick(p.dialog().Combo(kWbModeCombo), Qt::LeftButton);
           }},
      {.name = "queued click on Connect taken by a real pause",
       .act =
           [](PanelHarness& p) {
             PostClick(p.dialog().Button(kConnectButton));
             MakeResponsivePause()(10);
           }},
      {.name = "queued click on Connect still waiting when the handler ends",
       .act = [](PanelHarness& p) { PostClick(p.dialog().Button(kConnectButton)); }},
      {.name = "queued Escape still waiting when the handler ends",
       .act = [](PanelHarness& p) { PostKey(FocusOr(&p.dialog()), Qt::Key_Escape); }},
      {.name = "queued close request",
       .act = [](PanelHarness& p) { QCoreApplication::postEvent(&p.dialog(), new QCloseEvent); }},
  };
  return table;
}

class InputDuringConnect : public ::testing::TestWithParam<Interference> {};

// Each input, given to an idle panel, does something; given while Connect is reading the camera,
// it does nothing, neither then nor afterwards: the bus sees exactly one refresh, every control
// ends as after an undisturbed Connect, and the window stays open.
TEST_P(InputDuringConnect, IsDroppedWhileIdleInputActs) {
  const Interference& input = GetParam();

  std::vector<std::string> undisturbed_lines;
  std::map<int, std::string> undisturbed_controls;
  {
    PanelHarness panel;
    panel.Start();
    panel.Clear();
    panel.Click(kConnectButton);
    Settle();
    undisturbed_lines = panel.lines();
    undisturbed_controls = Snapshot(panel.dialog());
  }
  ASSERT_FALSE(undisturbed_lines.empty());

  {
    PanelHarness idle;
    idle.Start();
    WatchSystemMenu(idle.dialog());
    idle.Clear();
    const auto before = Snapshot(idle.dialog());
    input.act(idle);
    Settle();
    const bool acted = !idle.lines().empty() || Snapshot(idle.dialog()) != before ||
                       !idle.dialog().isVisible() || SystemMenuOpened(idle.dialog()) ||
                       QApplication::activePopupWidget() != nullptr;
    CloseLeftOverPopups();
    ASSERT_TRUE(acted) << "the input has no effect even on an idle panel";
  }

  PanelHarness panel;
  panel.Start();
  WatchSystemMenu(panel.dialog());
  panel.Clear();
  const int dropped_before = panel.dialog().gate().dropped();
  bool done = false;
  std::map<int, std::string> before_input, after_input;
  panel.on_pause = [&](int) {
    if (done) return;
    done = true;
    before_input = Snapshot(panel.dialog());
    input.act(panel);
    after_input = Snapshot(panel.dialog());
  };
  panel.Click(kConnectButton);
  Settle();
  panel.on_pause = nullptr;

  ASSERT_TRUE(done);
  EXPECT_EQ(after_input, before_input) << "the input reached a control during the refresh";
  EXPECT_EQ(panel.lines(), undisturbed_lines);
  EXPECT_EQ(Snapshot(panel.dialog()), undisturbed_controls);
  EXPECT_TRUE(panel.dialog().isVisible());
  EXPECT_FALSE(SystemMenuOpened(panel.dialog()));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_GT(panel.dialog().gate().dropped(), dropped_before);
  CloseLeftOverPopups();

  // The gate opens again once the handler is done: Connect reads the camera as before.
  panel.Clear();
  panel.Click(kConnectButton);
  EXPECT_EQ(panel.lines(), undisturbed_lines);
}

INSTANTIATE_TEST_SUITE_P(Busy, InputDuringConnect, ::testing::ValuesIn(Interferences()),
                         [](const ::testing::TestParamInfo<Interference>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// Push-to-white blocks for seven one-second steps of its countdown; Connect clicked in the middle
// of it, directly or queued, neither starts a refresh inside the countdown nor after it.
TEST(Busy, ConnectDuringPushToWhiteCountdownNeitherNestsNorRunsAfterwards) {
  // The button acts in the white-balance mode Push-to-White only.
  const std::string push_to_white_mode = "04=7d";
  std::vector<std::string> undisturbed;
  {
    PanelHarness panel(push_to_white_mode);
    panel.Start();
    panel.Clear();
    panel.Click(kPushToWhiteButton);
    Settle();
    undisturbed = panel.lines();
  }
  int countdown_steps = 0;
  for (const std::string& line : undisturbed) countdown_steps += line == "pause 1000";
  ASSERT_EQ(countdown_steps, 7);

  PanelHarness panel(push_to_white_mode);
  panel.Start();
  panel.Clear();
  int seconds = 0;
  panel.on_pause = [&](int milliseconds) {
    if (milliseconds != 1000) return;
    ++seconds;
    if (seconds == 2) QTest::mouseClick(panel.dialog().Button(kConnectButton), Qt::LeftButton);
    if (seconds == 4) PostClick(panel.dialog().Button(kConnectButton));
  };
  panel.Click(kPushToWhiteButton);
  Settle();
  EXPECT_EQ(seconds, 7);
  EXPECT_EQ(panel.lines(), undisturbed);
}

TEST(Busy, CursorIsBusyDuringAPauseAndRestoredAfter) {
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  PanelHarness panel;
  panel.Start();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "start-up left the busy cursor on";

  std::vector<Qt::CursorShape> during;
  panel.on_pause = [&](int) {
    const QCursor* cursor = QApplication::overrideCursor();
    during.push_back(cursor == nullptr ? Qt::ArrowCursor : cursor->shape());
  };
  panel.Click(kConnectButton);
  panel.on_pause = nullptr;
  ASSERT_FALSE(during.empty());
  for (Qt::CursorShape shape : during) EXPECT_EQ(shape, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A refresh inside a running operation (RESET, a successful search) keeps it busy to the end.
  {
    BusyScope outer(panel.dialog().gate());
    // The operation begins with its first pause or adapter call.
    panel.dialog().link().Pause(0);
    { BusyScope inner(panel.dialog().gate()); }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(panel.dialog().gate().busy());
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(panel.dialog().gate().busy());
}

// A bus error's box, and how the user answers it.
struct BusyAnswer {
  const char* name;
  bool confirm;
  std::function<void(QMessageBox&)> answer;
  bool expected;
};

void PrintTo(const BusyAnswer& c, std::ostream* out) { *out << c.name; }

class MessageBoxShownWhileBusy : public ::testing::TestWithParam<BusyAnswer> {};

// A bus error's box shown in the middle of an operation must be answerable, or the panel hangs.
TEST_P(MessageBoxShownWhileBusy, TakesTheUsersAnswer) {
  const BusyAnswer& c = GetParam();
  PanelHarness panel;
  panel.Start();
  MessageBoxSink boxes;
  boxes.set_parent(&panel.dialog());
  // In the middle of an operation, which begins with its first pause or adapter call.
  BusyScope busy(panel.dialog().gate());
  panel.dialog().link().Pause(0);
  bool answered = false, stuck = false;
  Qt::CursorShape shape_over_box = Qt::BlankCursor;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shape_over_box = QApplication::overrideCursor()->shape();
    c.answer(*box);
    answered = !box->isVisible();
  });
  // Should the answer not get through, end the box so that the test reports instead of hanging
  // (by hiding it: closing it would be refused as well).
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    stuck = true;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->hide();
  });
  rescue.start(3000);
  bool result = true;
  if (c.confirm) {
    result = boxes.Confirm("Store the settings?");
  } else {
    boxes.ShowWarning("error: USB_I2C_NACK");
  }
  EXPECT_FALSE(stuck);
  EXPECT_TRUE(answered);
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(shape_over_box, Qt::ArrowCursor);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

const BusyAnswer kBusyAnswers[] = {
    {.name = "OkClicked",
     .confirm = false,
     .answer =
         [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton); },
     .expected = true},
    {.name = "Enter",
     .confirm = false,
     .answer = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
     .expected = true},
    {.name = "CancelClicked",
     .confirm = true,
     .answer =
         [](QMessageBox& box) {
           QTest::mouseClick(box.button(QMessageBox::Cancel), Qt::LeftButton);
         },
     .expected = false},
    {.name = "Escape",
     .confirm = true,
     .answer = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
     .expected = false},
};

INSTANTIATE_TEST_SUITE_P(Busy, MessageBoxShownWhileBusy, ::testing::ValuesIn(kBusyAnswers),
                         [](const ::testing::TestParamInfo<BusyAnswer>& info) {
                           return std::string(info.param.name);
                         });

class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), Qt::white);
  }
};

// The key of a hex digit or letter, with its text.
QKeyEvent* KeyEvent(QEvent::Type type, QChar c) {
  const char16_t u = c.toLower().unicode();
  const int key = u >= u'a' && u <= u'z' ? Qt::Key_A + (u - u'a') : Qt::Key_0 + (u - u'0');
  return new QKeyEvent(type, key, Qt::NoModifier, QString(c));
}

// Queues keys at the window, as the window system hands them over in a burst (a remote desktop,
// an input tool, a loaded machine): all of them are waiting before the first is handled.
// Tab is written as '\t'.
void PostKeys(CMyBrelin_ControllerDlg& dialog, const QString& keys) {
  QWindow* window = dialog.windowHandle();
  ASSERT_NE(window, nullptr);
  for (QChar c : keys) {
    if (c == u'\t') {
      QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, {}));
      QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, {}));
      continue;
    }
    QCoreApplication::postEvent(window, KeyEvent(QEvent::KeyPress, c));
    QCoreApplication::postEvent(window, KeyEvent(QEvent::KeyRelease, c));
  }
}

struct Burst {
  const char* name;
  const char* registers;
  int field;  // focused first; its text is cleared beforehand
  const char* keys;
  std::vector<RegisterWrite> writes;
  std::vector<std::pair<int, const char*>> texts;
};

void PrintTo(const Burst& burst, std::ostream* out) { *out << burst.name; }

class KeysInOneBurst : public ::testing::TestWithParam<Burst> {};

// Keys that wait together are all delivered: a digit that completes no value runs no camera
// operation and drops nothing, and keys still queued when a write begins are handled after it,
// in their order and where the focus then is.
TEST_P(KeysInOneBurst, AllReachTheirFields) {
  const Burst& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  panel.ClearField(c.field);
  Settle();
  panel.Clear();
  const int dropped_before = panel.dialog().gate().dropped();

  PostKeys(panel.dialog(), QString::fromLatin1(c.keys));
  Settle();

  EXPECT_EQ(panel.Writes(), c.writes);
  for (const auto& [field, text] : c.texts) EXPECT_EQ(panel.Text(field), text) << field;
  EXPECT_EQ(panel.dialog().gate().dropped(), dropped_before);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Busy, KeysInOneBurst,
    ::testing::Values(
        Burst{.name = "TwoDigitField",
              .registers = "",
              .field = kAgcLowerField,
              .keys = "3c",
              .writes = {W(0x1C, 0x3C)},
              .texts = {{kAgcLowerField, "3c"}}},
        Burst{.name = "ThreeDigitField",
              .registers = "02=2b",
              .field = kAgcGainField,
              .keys = "1a5",
              .writes = {W(0x1D, 0xA5), W(0x1E, 0x08)},
              .texts = {{kAgcGainField, "1a5"}}},
        // Tab, Tab: from the lower limit over its neighbour slider to the upper limit.
        Burst{.name = "OnToTheNextFieldAfterAWrite",
              .registers = "",
              .field = kAgcLowerField,
              .keys = "3c\t\t70",
              .writes = {W(0x1C, 0x3C), W(0x1B, 0x70)},
              .texts = {{kAgcLowerField, "3c"}, {kAgcUpperField, "70"}}},
        Burst{.name = "ConsoleField",
              .registers = "",
              .field = kConsoleRegisterField,
              .keys = "1c",
              .writes = {},
              .texts = {{kConsoleRegisterField, "1c"}}}),
    [](const ::testing::TestParamInfo<Burst>& info) { return std::string(info.param.name); });

// The console keeps the register typed in one burst, so Send reads that register.
TEST(Busy, ConsoleRegisterTypedInOneBurstIsTheOneSendReads) {
  PanelHarness panel;
  panel.Start();
  panel.ClearField(kConsoleRegisterField);
  PostKeys(panel.dialog(), QStringLiteral("1c"));
  Settle();
  EXPECT_EQ(panel.dialog().BoundText(kConsoleRegisterField), "1c");
  panel.Clear();
  panel.Click(kConsoleSendButton);
  EXPECT_EQ(panel.Reads(), std::vector<std::uint8_t>{0x1C});
}

// Keys that come while a write's pauses run are still dropped, and those queued before it are
// not: the burst "3c" then "12" for the next field, with "45" typed during the write.
TEST(Busy, KeysThatComeDuringAWriteAreDroppedThoseQueuedBeforeItAreNot) {
  PanelHarness panel;
  panel.Start();
  panel.ClearField(kAgcLowerField);
  panel.ClearField(kAexTargetField);
  Settle();
  panel.Clear();
  const int dropped_before = panel.dialog().gate().dropped();
  bool typed = false;
  panel.on_pause = [&](int) {
    if (typed) return;
    typed = true;
    EXPECT_TRUE(panel.dialog().gate().busy());
    PostKeys(panel.dialog(), QStringLiteral("45"));
    // Taken by a pause that lets the window paint, as the running panel's pauses do.
    MakeResponsivePause()(5);
  };
  QLineEdit* lower = panel.dialog().Edit(kAgcLowerField);
  lower->setFocus();
  // Posted to the controls themselves: the gate holds what waits for a control as well.
  for (QChar c : QStringLiteral("3c")) {
    QCoreApplication::postEvent(lower, KeyEvent(QEvent::KeyPress, c));
    QCoreApplication::postEvent(lower, KeyEvent(QEvent::KeyRelease, c));
  }
  QLineEdit* target = panel.dialog().Edit(kAexTargetField);
  for (QChar c : QStringLiteral("12")) {
    QCoreApplication::postEvent(target, KeyEvent(QEvent::KeyPress, c));
    QCoreApplication::postEvent(target, KeyEvent(QEvent::KeyRelease, c));
  }
  Settle();
  panel.on_pause = nullptr;

  ASSERT_TRUE(typed);
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x1C, 0x3C), W(0x06, 0x12)}));
  EXPECT_EQ(panel.Text(kAgcLowerField), "3c");
  EXPECT_EQ(panel.Text(kAexTargetField), "12");
  EXPECT_GT(panel.dialog().gate().dropped(), dropped_before);
}

// A click queued behind the keys that start a write is delivered once the write is done.
TEST(Busy, AClickQueuedBeforeAWriteActsAfterIt) {
  PanelHarness panel;
  panel.Start();
  panel.ClearField(kAgcLowerField);
  Settle();
  panel.Clear();
  panel.dialog().Edit(kAgcLowerField)->setFocus();
  PostKeys(panel.dialog(), QStringLiteral("3c"));
  PostClick(panel.dialog().Button(kConsoleSendButton));
  Settle();
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x1C, 0x3C)});
  EXPECT_EQ(panel.Reads(), std::vector<std::uint8_t>{0x04});
  // The console's read request came after the write's data byte.
  const std::vector<std::string>& lines = panel.lines();
  const auto write = std::find(lines.begin(), lines.end(), "send 70 3c -> 0");
  const auto read = std::find(lines.begin(), lines.end(), "sendsub 70 1 31 04 -> 0");
  ASSERT_NE(write, lines.end());
  ASSERT_NE(read, lines.end());
  EXPECT_LT(write, read);
}

TEST(ResponsivePause, PaintsAndRunsTimersWithinThePause) {
  PaintCounter window;
  window.resize(80, 40);
  window.show();
  Settle();
  window.paints = 0;
  window.update();
  bool fired = false;
  QTimer::singleShot(5, [&] { fired = true; });
  MakeResponsivePause()(40);
  EXPECT_TRUE(fired);
  EXPECT_GT(window.paints, 0);
}

TEST(ResponsivePause, NeverEndsBeforeTheTimeAsked) {
  using Clock = std::chrono::steady_clock;
  const PauseFunction pause = MakeResponsivePause();
  // Around the point where the pause switches from a plain sleep to an event loop, and beyond.
  for (int milliseconds : {0, 1, 2, 3, 4, 5, 7, 16, 50}) {
    SCOPED_TRACE(milliseconds);
    const auto start = Clock::now();
    pause(milliseconds);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace
}  // namespace brelin::testing
