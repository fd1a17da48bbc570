// The control factory: the dialog's controls, labels and group frames from the layout table.
#include "panel/control_factory.h"

#include <qdrawutil.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <algorithm>
#include <map>
#include <optional>

#include "panel/app_resources.h"
#include "panel/combo_box.h"
#include "panel/layout.h"
#include "panel/thumb_slider.h"
#include "panel/typing_limit.h"

namespace brelin {
namespace {

// Windows draws a lone carriage return in a static text as a line break; a tab as a gap.
QString ShownText(const char* text) {
  QString shown = QString::fromUtf8(text);
  shown.replace(u'\r', u'\n');
  shown.replace(u'\t', u' ');
  return shown;
}

// A group box whose frame line runs through the middle of its title, as dialog layouts expect: the
// controls placed just below the title then lie inside the frame. Styles that draw the title above
// the frame would put that line across them.
class DialogGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

  int TitleIndent() const { return TitleIndent(fontMetrics()); }
  int TitleWidth() const { return TitleWidth(fontMetrics()); }
  // The same in another font than the box's own.
  static int TitleIndent(const QFontMetrics& metrics) { return metrics.averageCharWidth(); }
  int TitleWidth(const QFontMetrics& metrics) const {
    return metrics.horizontalAdvance(title()) + 2 * (metrics.horizontalAdvance(u' ') / 2 + 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // An etched line, drawn here: styles place their own group frame below the title.
    const QRect frame = rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
    qDrawShadeRect(&painter, frame, palette(), true, 1, 0);
    if (title().isEmpty()) return;
    const QRect text(TitleIndent(), 0, std::min(TitleWidth(), width() - TitleIndent()),
                     fontMetrics().height());
    painter.fillRect(text, palette().brush(backgroundRole()));
    style()->drawItemText(&painter, text, Qt::AlignCenter | Qt::TextHideMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
  }
};

// A label's own width for its text, as its size hint computes it, for the plain one-line labels
// the layout makes: no frame, margin, indent, word wrap, picture or mnemonic.
std::optional<int> PlainLabelWidth(const QLabel& label, const QFontMetrics& metrics) {
  if (label.textFormat() != Qt::PlainText || label.wordWrap() || label.margin() != 0 ||
      label.indent() != -1 || label.frameWidth() != 0 || label.buddy() != nullptr ||
      !label.contentsMargins().isNull() || label.minimumWidth() != 0 || label.text().isEmpty()) {
    return std::nullopt;
  }
  const Qt::LayoutDirection direction =
      label.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  const int flags = (QStyle::visualAlignment(direction, label.alignment()) | Qt::TextExpandTabs) &
                    ~(Qt::AlignVCenter | Qt::AlignHCenter);
  return metrics.boundingRect(0, 0, 2000, 2000, flags, label.text()).width();
}

}  // namespace

std::optional<int> NeededTextWidth(const QWidget& widget, const QFont& font) {
  const QFontMetrics metrics(font);
  if (const auto* box = dynamic_cast<const DialogGroupBox*>(&widget)) {
    return DialogGroupBox::TitleIndent(metrics) + box->TitleWidth(metrics);
  }
  if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
    // Any item may become the closed box's current one: the widest must fit its text field.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.fontMetrics = metrics;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
      widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    }
    return widest + combo->width() - field.width() + 2;
  }
  if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
    // sizeHint() adds the style's minimum button width, which says nothing about the text.
    const QStyle* style = button->style();
    return metrics.horizontalAdvance(button->text()) +
           2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  }
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    return PlainLabelWidth(*label, metrics);
  }
  return std::nullopt;
}

namespace {

// The width a control needs to show its whole text in `font`. Where it cannot be told from the
// font alone (a check box's indicator and spacing), the control is given the font and asked.
int NeededWidth(QWidget* widget, const QFont& font) {
  if (const std::optional<int> width = NeededTextWidth(*widget, font)) return *width;
  if (font != widget->font() || font.resolveMask() != widget->font().resolveMask()) {
    widget->setFont(font);
  }
  return widget->sizeHint().width();
}

// The layout's boxes were fitted to another font: where this desktop's font would cut a text off,
// that control's font is narrowed first, which keeps it as tall as its neighbours' texts, and only
// then made smaller, down to three quarters of its size. The fonts tried are measured, and only
// the one that fits (or the last, smallest one) is given to the control.
void FitText(QWidget* widget, int room) {
  QFont font = widget->font();
  if (NeededWidth(widget, font) <= room) return;
  for (int stretch = 95; stretch >= 80 && NeededWidth(widget, font) > room; stretch -= 5) {
    font.setStretch(stretch);
  }
  const bool points = font.pointSizeF() > 0;
  const qreal size = points ? font.pointSizeF() : font.pixelSize();
  const qreal step = points ? 0.25 : 1.0;
  for (qreal smaller = size - step; NeededWidth(widget, font) > room && smaller >= size * 0.75;
       smaller -= step) {
    if (points) {
      font.setPointSizeF(smaller);
    } else {
      font.setPixelSize(static_cast<int>(smaller));
    }
  }
  widget->setFont(font);
}

void FitText(QWidget* widget) { FitText(widget, widget->width()); }

// The layout lets some labels reach into the slider beside them, and some sliders under the field
// beside them: a label's text is fitted to end before its neighbour, and a slider draws and takes
// clicks only in the part of its box that no field covers.
class FittedSlider : public ThumbSlider {
 public:
  using ThumbSlider::ThumbSlider;
  void set_covered(int pixels) {
    covered_ = pixels;
    update();
  }

 protected:
  void initStyleOption(QStyleOptionSlider* option) const override {
    ThumbSlider::initStyleOption(option);
    option->rect.setRight(option->rect.right() - covered_);
  }

 private:
  int covered_ = 0;
};

// Where a slider's groove starts in its box.
int GrooveLeft(const QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.maximum = slider->maximum();
  option.minimum = slider->minimum();
  return slider->style()
      ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider)
      .left();
}

// The first control to the right of `rect` on its line, where its visible part starts, or none.
std::optional<int> NeighbourLeft(const QRect& rect, const std::map<int, QWidget*>& controls) {
  std::optional<int> left;
  for (const auto& [id, control] : controls) {
    const QRect other = control->geometry();
    if (other.left() <= rect.left() || other.top() > rect.bottom() || other.bottom() < rect.top()) {
      continue;
    }
    int start = other.left();
    if (const auto* slider = qobject_cast<const QSlider*>(control)) start += GrooveLeft(slider);
    if (!left || start < *left) left = start;
  }
  return left;
}

void FitNeighbours(QWidget* client, const std::map<int, QWidget*>& controls) {
  constexpr int kGap = 2;
  for (QLabel* label : client->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->text().isEmpty()) continue;
    const std::optional<int> neighbour = NeighbourLeft(label->geometry(), controls);
    if (neighbour && *neighbour - kGap < label->geometry().right()) {
      FitText(label, *neighbour - kGap - label->x());
    }
  }
  for (const auto& [id, control] : controls) {
    auto* slider = dynamic_cast<FittedSlider*>(control);
    if (slider == nullptr) continue;
    for (const auto& [other_id, other] : controls) {
      if (other == slider || qobject_cast<QLineEdit*>(other) == nullptr) continue;
      const QRect covered = slider->geometry().intersected(other->geometry());
      if (!covered.isEmpty() && other->x() > slider->x()) {
        slider->set_covered(slider->geometry().right() - other->x() + 1 + kGap);
      }
    }
  }
}

// The group boxes, labels and the picture, made before the controls so that they lie beneath them.
void BuildBackground(QWidget* client, const DialogUnits& units) {
  for (const ControlRow& row : DialogLayout()) {
    const QRect rect = units.Rect(row.x, row.y, row.width, row.height);
    switch (row.kind) {
      case ControlKind::kGroupBox: {
        auto* box = new DialogGroupBox(ShownText(row.text), client);
        box->setGeometry(rect);
        box->setFocusPolicy(Qt::NoFocus);
        FitText(box);
        break;
      }
      case ControlKind::kLabel: {
        auto* label = new QLabel(ShownText(row.text), client);
        label->setGeometry(rect);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        FitText(label);
        if (row.buddy != kNoId) label->setObjectName(QStringLiteral("label%1").arg(row.buddy));
        break;
      }
      case ControlKind::kPicture: {
        auto* picture = new QLabel(client);
        picture->setGeometry(units.X(row.x), units.Y(row.y), 166, 49);
        picture->setPixmap(LogoPicture());
        picture->setObjectName(QStringLiteral("logo"));
        break;
      }
      default:
        break;
    }
  }
}

// A drop-down list with its setting's items, none chosen, fitted to its widest item; returns the
// closed box's height (the layout's includes the opened list).
int FillList(CloseUpComboBox* combo, const ControlRow& row, const QRect& rect,
             const DialogUnits& units) {
  for (const camera::Item& item : row.shows.setting->items) {
    combo->addItem(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
  }
  combo->setCurrentIndex(-1);
  combo->setMaxVisibleItems(combo->count());
  combo->setGeometry(rect);
  FitText(combo);
  return std::max(units.Y(14), combo->sizeHint().height());
}

// The control of one row with an ID, named by its number and placed.
QWidget* MakeControl(const ControlRow& row, QWidget* client, const DialogUnits& units,
                     const TextSource& text_source) {
  QRect rect = units.Rect(row.x, row.y, row.width, row.height);
  QWidget* widget = nullptr;
  switch (row.kind) {
    case ControlKind::kCheckBox:
      widget = new QCheckBox(ShownText(row.text), client);
      break;
    case ControlKind::kPushButton: {
      auto* button = new QPushButton(ShownText(row.text), client);
      // Enter must never click a button: none is a default button.
      button->setAutoDefault(false);
      button->setDefault(false);
      widget = button;
      break;
    }
    case ControlKind::kEdit:
    case ControlKind::kEditReadOnly:
    case ControlKind::kEditDoubleBorder: {
      auto* edit = new QLineEdit(client);
      edit->setReadOnly(row.kind == ControlKind::kEditReadOnly);
      edit->setValidator(new TypingLimit(edit, text_source));
      widget = edit;
      break;
    }
    case ControlKind::kCombo: {
      auto* combo = new CloseUpComboBox(client);
      rect.setHeight(FillList(combo, row, rect, units));
      widget = combo;
      break;
    }
    case ControlKind::kSlider: {
      auto* slider = new FittedSlider(Qt::Horizontal, client);
      slider->setTickPosition(QSlider::NoTicks);
      widget = slider;
      break;
    }
    case ControlKind::kGroupBox:
    case ControlKind::kLabel:
    case ControlKind::kPicture:
      return nullptr;
  }
  widget->setObjectName(QString::number(row.id));
  widget->setGeometry(rect);
  if (row.kind == ControlKind::kCheckBox || row.kind == ControlKind::kPushButton) {
    FitText(widget);
  }
  return widget;
}

// Each label that names a field becomes that field's buddy.
void SetBuddies(QWidget* client, const DataExchange& exchange) {
  for (QLabel* label : client->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QString name = label->objectName();
    if (name.startsWith(QStringLiteral("label"))) {
      label->setBuddy(exchange.Control(name.mid(5).toInt()));
    }
  }
}

}  // namespace

QWidget* BuildControls(QWidget* window, const DialogUnits& units, DataExchange& exchange) {
  // The controls lie on a client of the layout's size, which scrolls where the screen is smaller.
  auto* client = new QWidget(window);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(units.X(kDialogWidthDlu), units.Y(kDialogHeightDlu));

  BuildBackground(client, units);
  // The controls in the tab order, which is the order they are made in.
  QWidget* previous = nullptr;
  for (int id : TabOrder()) {
    const ControlRow& row = *FindControlRow(id);
    QWidget* widget = MakeControl(row, client, units, exchange.text_source());
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
    exchange.AddControl(id, widget, row.binding);
  }
  FitNeighbours(client, exchange.controls());
  SetBuddies(client, exchange);
  return client;
}

}  // namespace brelin
