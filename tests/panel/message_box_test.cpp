// The panel's message boxes on the offscreen platform: every kind is wide enough for the window
// manager to show its caption whole, and a success is told as information.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>

#include "panel/message_box_sink.h"

namespace brelin {
namespace {

struct BoxKind {
  const char* name;
  std::function<void(MessageBoxSink&)> show;
  QMessageBox::Icon icon;
};

class MessageBoxWidth : public ::testing::TestWithParam<BoxKind> {};

TEST_P(MessageBoxWidth, ShowsItsCaptionWholeUnderTheWindowManager) {
  MessageBoxSink sink;
  struct Seen {
    bool found = false;
    QString caption;
    int width = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool holds_its_text = false;
  } seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen.found = true;
    seen.caption = box->windowTitle();
    seen.width = box->width();
    seen.icon = box->icon();
    // The text keeps its place in the widened box: nothing of it is cut off.
    seen.holds_its_text = true;
    for (QWidget* child : box->findChildren<QWidget*>()) {
      if (child->isVisible() && child->parentWidget() == box &&
          !box->rect().contains(child->geometry())) {
        seen.holds_its_text = false;
      }
    }
    box->done(QMessageBox::Ok);
  });
  GetParam().show(sink);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, "message_box_test");
  EXPECT_EQ(seen.icon, GetParam().icon);
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QFontMetrics title(bold);
  // Under openbox's default theme a caption shows whole once the window is about 7.5 lines of
  // the font wider than the caption (its icon, three buttons, their gaps and the frame);
  // QMessageBox by itself gives it 50 px.
  EXPECT_GE(seen.width, title.horizontalAdvance(seen.caption) + title.height() * 15 / 2);
  EXPECT_TRUE(seen.holds_its_text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxWidth,
    ::testing::Values(
        BoxKind{.name = "Warning",
                .show = [](MessageBoxSink& sink) { sink.ShowWarning("error: USB_I2C_NACK"); },
                .icon = QMessageBox::Warning},
        BoxKind{.name = "WarningWithDetails",
                .show =
                    [](MessageBoxSink& sink) {
                      sink.ShowWarningWithDetails("init error", "Run as root?");
                    },
                .icon = QMessageBox::Warning},
        BoxKind{.name = "Information",
                .show = [](MessageBoxSink& sink) { sink.ShowInformation("a.toml: saved", ""); },
                .icon = QMessageBox::Information},
        BoxKind{.name = "InformationWithDetails",
                .show =
                    [](MessageBoxSink& sink) {
                      sink.ShowInformation("p.toml: 1 setting written, read back",
                                           "p.toml: set mirror (1 register)");
                    },
                .icon = QMessageBox::Information},
        BoxKind{.name = "Confirmation",
                .show = [](MessageBoxSink& sink) { sink.Confirm("Store?"); },
                .icon = QMessageBox::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxInformation, CarriesItsDetailsBehindTheButtonOnlyWhereThereAreSome) {
  MessageBoxSink sink;
  for (const std::string& details :
       {std::string(), std::string("p.toml: set mirror (1 register)")}) {
    QString seen = QStringLiteral("no box");
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen = box->detailedText();
      box->done(QMessageBox::Ok);
    });
    sink.ShowInformation("p.toml: 1 setting written, read back", details);
    EXPECT_EQ(seen.toStdString(), details);
  }
}

}  // namespace
}  // namespace brelin
