// Every text of the dialog within its control, and no control's visible part over another's, at
// the desktop's default font and at a larger one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "font_size_fixture.h"
#include "panel/control_factory.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

struct Ink {
  std::string name;
  QRect rect;  // in the client's coordinates
};

// Where a widget lies on the client (the controls lie on it or in a group frame on it).
QPoint OnClient(const QWidget* widget) {
  const QWidget* client = widget->window()->findChild<QWidget*>(QStringLiteral("client"));
  return client != nullptr ? widget->mapTo(client, QPoint(0, 0)) : widget->pos();
}

QRect TextRect(const QWidget* widget, const QString& text) {
  const QFontMetrics metrics = widget->fontMetrics();
  int width = 0;
  const QStringList lines = text.split(u'\n');
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  return QRect(OnClient(widget), QSize(width, metrics.height() * lines.size()));
}

// The part of a slider that it draws, with its thumb at either end: the pixels of its picture that
// are not its background.
QRect SliderInk(QSlider* slider) {
  const QSignalBlocker quiet(slider);
  const int value = slider->value();
  QRect drawn;
  for (int end : {slider->minimum(), slider->maximum()}) {
    slider->setValue(end);
    const QImage image = slider->grab().toImage();
    const QRgb background = slider->palette().color(QPalette::Window).rgb();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != background) drawn |= QRect(x, y, 1, 1);
      }
    }
  }
  slider->setValue(value);
  return drawn;
}

class TextFit : public PanelAtFontSize {
 protected:
  QWidget& client() { return *panel_->dialog().client(); }
};

TEST_P(TextFit, EveryTextShowsWholeInItsControl) {
  for (QLabel* label : client().findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    SCOPED_TRACE(label->text().toStdString());
    const QRect text = TextRect(label, label->text());
    EXPECT_LE(text.width(), label->width());
    EXPECT_LE(text.height(), label->height());
  }
  for (QComboBox* combo : client().findChildren<QComboBox*>()) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    for (int i = 0; i < combo->count(); ++i) {
      SCOPED_TRACE(combo->itemText(i).toStdString());
      EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(i)), field.width());
    }
  }
  for (QPushButton* button : client().findChildren<QPushButton*>()) {
    SCOPED_TRACE(button->text().toStdString());
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width());
  }
  for (QCheckBox* box : client().findChildren<QCheckBox*>()) {
    SCOPED_TRACE(box->text().toStdString());
    EXPECT_LE(box->sizeHint().width(), box->width());
  }
}

TEST_P(TextFit, NoControlRunsIntoAnother) {
  std::vector<Ink> inks;
  for (QWidget* widget : client().findChildren<QWidget*>()) {
    // The controls, not the parts of a drop-down list.
    if (!widget->isVisible() || qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr)
      continue;
    const std::string name = widget->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (!label->text().isEmpty())
        inks.push_back({label->text().toStdString(), TextRect(label, label->text())});
      else
        inks.push_back({"logo", QRect(OnClient(label), label->size())});
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
      inks.push_back({name, SliderInk(slider).translated(OnClient(slider))});
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      inks.push_back({name, QRect(OnClient(box), QSize(box->sizeHint().width(), box->height()))});
    } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPushButton*>(widget) ||
               qobject_cast<QComboBox*>(widget)) {
      inks.push_back({name, QRect(OnClient(widget), widget->size())});
    }
  }
  for (std::size_t i = 0; i < inks.size(); ++i) {
    for (std::size_t j = i + 1; j < inks.size(); ++j) {
      const QRect both = inks[i].rect.intersected(inks[j].rect);
      EXPECT_TRUE(both.isEmpty()) << inks[i].name << " and " << inks[j].name << " share "
                                  << both.width() << "x" << both.height() << " px";
    }
  }
}

// A text is narrowed (or made smaller) only where the font it is shown in would cut it off: one
// step wider, in the size it is shown at, it no longer fits its box.
TEST_P(TextFit, TextsAreNarrowedOnlyWhereTheirShownFontWouldCutThemOff) {
  const QFont text_font = panel_->dialog().font();
  // What the control's size hint asks for in `font`, from a twin that is given that font.
  auto needed = [](QWidget* widget, const QFont& font) {
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      QCheckBox twin(box->text());
      twin.setFont(font);
      return twin.sizeHint().width();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      QLabel twin(label->text());
      twin.setTextFormat(label->textFormat());
      twin.setAlignment(label->alignment());
      twin.setFont(font);
      return twin.sizeHint().width();
    }
    return NeededTextWidth(*widget, font).value_or(0);
  };
  // A label may end next to the control beside it, or reach into it: its text then ends a gap
  // before that control's visible part (a slider's groove), not at the end of its box.
  auto ends_at_a_control = [&](const QWidget* label) {
    const QRect box(OnClient(label), label->size());
    for (QWidget* other : client().findChildren<QWidget*>()) {
      const QRect rect(OnClient(other), other->size());
      if (other != label && other->isVisible() && qobject_cast<const QLabel*>(other) == nullptr &&
          qobject_cast<QGroupBox*>(other) == nullptr &&
          qobject_cast<QComboBox*>(other->parentWidget()) == nullptr && rect.left() > box.left() &&
          rect.left() <= box.right() + 10 && rect.top() <= box.bottom() &&
          rect.bottom() >= box.top())
        return true;
    }
    return false;
  };
  int fitted = 0;
  for (QWidget* widget : client().findChildren<QWidget*>()) {
    const bool has_text = (qobject_cast<QLabel*>(widget) != nullptr &&
                           !qobject_cast<QLabel*>(widget)->text().isEmpty()) ||
                          qobject_cast<QAbstractButton*>(widget) != nullptr ||
                          qobject_cast<QComboBox*>(widget) != nullptr ||
                          qobject_cast<QGroupBox*>(widget) != nullptr;
    const QFont font = widget->font();
    const int stretch = font.stretch() == QFont::AnyStretch ? 100 : font.stretch();
    if (!has_text || (stretch == 100 && font.pointSizeF() == text_font.pointSizeF())) continue;
    if (qobject_cast<QLabel*>(widget) != nullptr && ends_at_a_control(widget)) continue;
    SCOPED_TRACE(widget->objectName().toStdString() + " " + font.toString().toStdString());
    EXPECT_LE(font.pointSizeF(), text_font.pointSizeF());
    QFont wider = font;
    if (font.pointSizeF() < text_font.pointSizeF()) {
      wider.setPointSizeF(font.pointSizeF() + 0.25);
    } else {
      wider.setStretch(stretch + 5);
    }
    EXPECT_GT(needed(widget, wider), widget->width());
    ++fitted;
  }
  // At these fonts some texts of the layout must be narrowed to fit.
  EXPECT_GT(fitted, 0);
}

// The fitting measures the fonts it tries without giving them to a label: each measure must be the
// width the label's own size hint asks for in that font, or the fitting would choose another font
// than the one that fits.
TEST_P(TextFit, LabelWidthsMeasuredInAFontAreTheLabelsOwn) {
  struct Variant {
    const char* name;
    std::function<void(QFont&)> change;
  };
  const std::vector<Variant> variants = {
      {"its font", [](QFont&) {}},
      {"narrowed", [](QFont& font) { font.setStretch(85); }},
      {"smaller", [](QFont& font) { font.setPointSizeF(font.pointSizeF() * 0.8); }},
      {"larger and bold",
       [](QFont& font) {
         font.setPointSizeF(font.pointSizeF() * 1.3);
         font.setBold(true);
       }},
  };
  int measured = 0;
  for (QLabel* label : client().findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    // Twice the text a label of the layout shows: one line, and a line with a tab and a break.
    for (const QString& text : {label->text(), label->text() + QStringLiteral("\tA\nB")}) {
      QLabel twin(text);
      twin.setTextFormat(Qt::PlainText);
      twin.setAlignment(label->alignment());
      twin.setFont(label->font());
      for (const Variant& variant : variants) {
        SCOPED_TRACE(text.toStdString() + ", " + variant.name);
        QFont font = label->font();
        variant.change(font);
        const std::optional<int> width = NeededTextWidth(twin, font);
        QLabel in_font(text);
        in_font.setTextFormat(Qt::PlainText);
        in_font.setAlignment(label->alignment());
        in_font.setFont(font);
        ASSERT_TRUE(width.has_value());
        EXPECT_EQ(*width, in_font.sizeHint().width());
        ++measured;
      }
    }
  }
  EXPECT_GT(measured, 100);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextFit, ::testing::Values(0.0, 11.0), [](const auto& info) {
  return info.param > 0 ? std::to_string(int(info.param)) + "pt" : std::string("DefaultFont");
});

}  // namespace
}  // namespace brelin::testing
