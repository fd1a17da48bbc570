// The accessibility tree of the dialog: controls nested in their groups, in reading order; groups
// that list only what is shown; drop-down lists named by their labels.
#include "panel/accessible_tree.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "panel/combo_box.h"

namespace brelin {
namespace {

// The object name of the widget the controls lie on (the control factory names it).
const QLatin1String kClientName("client");

// Reading order: lines from top to bottom, each from left to right. A widget belongs to the line
// of the first widget above it whose height its middle lies within (a label beside a taller
// slider sits a few pixels lower than the slider's top).
std::vector<QWidget*> InReadingOrder(std::vector<QWidget*> widgets) {
  std::stable_sort(widgets.begin(), widgets.end(),
                   [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
  std::vector<std::vector<QWidget*>> lines;
  for (QWidget* widget : widgets) {
    const int middle = widget->geometry().center().y();
    if (!lines.empty()) {
      const QRect first = lines.back().front()->geometry();
      if (middle >= first.top() && middle <= first.bottom()) {
        lines.back().push_back(widget);
        continue;
      }
    }
    lines.push_back({widget});
  }
  for (std::vector<QWidget*>& line : lines) {
    std::stable_sort(line.begin(), line.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
  }
  std::vector<QWidget*> ordered;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool labels_only = std::all_of(lines[i].begin(), lines[i].end(), [](const QWidget* w) {
      return qobject_cast<const QLabel*>(w) != nullptr;
    });
    // A line of labels over a line of their controls: each label is read with its control.
    if (labels_only && lines[i].size() > 1 && i + 1 < lines.size()) {
      std::vector<QWidget*>& next = lines[i + 1];
      for (QWidget* widget : lines[i]) {
        ordered.push_back(widget);
        const auto buddy =
            std::find(next.begin(), next.end(), static_cast<const QLabel*>(widget)->buddy());
        if (buddy == next.end()) continue;
        ordered.push_back(*buddy);
        next.erase(buddy);
      }
      continue;
    }
    ordered.insert(ordered.end(), lines[i].begin(), lines[i].end());
  }
  return ordered;
}

std::vector<QWidget*> ChildWidgets(const QWidget& parent) {
  std::vector<QWidget*> children;
  for (QObject* object : parent.children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && !widget->isWindow()) children.push_back(widget);
  }
  return children;
}

// The window's own order: its columns of groups from left to right, each from top to bottom. A
// widget belongs to the column of the first widget to its left whose width its middle lies within.
std::vector<QWidget*> InColumns(std::vector<QWidget*> widgets) {
  std::stable_sort(widgets.begin(), widgets.end(),
                   [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
  std::vector<std::vector<QWidget*>> columns;
  for (QWidget* widget : widgets) {
    const int middle = widget->geometry().center().x();
    if (!columns.empty()) {
      const QRect first = columns.back().front()->geometry();
      if (middle >= first.left() && middle <= first.right()) {
        columns.back().push_back(widget);
        continue;
      }
    }
    columns.push_back({widget});
  }
  std::vector<QWidget*> ordered;
  for (std::vector<QWidget*>& column : columns) {
    std::stable_sort(column.begin(), column.end(), [](const QWidget* a, const QWidget* b) {
      return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    ordered.insert(ordered.end(), column.begin(), column.end());
  }
  return ordered;
}

// The widget tree's order is the stacking order and the order Qt's accessibility lists children
// in: raised one after the other, the widgets end up in that order. Later ones lie on top, as the
// controls lay over their labels before (a label that runs into the slider after it).
// A label's control comes right after the label, wherever the columns put it.
std::vector<QWidget*> BuddiesAfterLabels(std::vector<QWidget*> ordered) {
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const auto* label = qobject_cast<const QLabel*>(ordered[i]);
    if (label == nullptr || label->buddy() == nullptr) continue;
    const auto buddy = std::find(ordered.begin(), ordered.end(), label->buddy());
    if (buddy == ordered.end()) continue;
    QWidget* control = *buddy;
    ordered.erase(buddy);
    const auto at = std::find(ordered.begin(), ordered.end(), label);
    ordered.insert(at + 1, control);
  }
  return ordered;
}

void Raise(const std::vector<QWidget*>& ordered) {
  for (QWidget* widget : ordered) widget->raise();
}

// A group frame: its controls, only those shown, in the order of the widget tree.
class GroupAccessible : public QAccessibleWidget {
 public:
  explicit GroupAccessible(QGroupBox* box) : QAccessibleWidget(box, QAccessible::Grouping) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? static_cast<QGroupBox*>(widget())->title() : name;
    }
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return static_cast<int>(Shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<QWidget*> shown = Shown();
    if (index < 0 || index >= static_cast<int>(shown.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(shown[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<QWidget*> shown = Shown();
    const auto it = std::find(shown.begin(), shown.end(), child->object());
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
  }

 private:
  std::vector<QWidget*> Shown() const {
    std::vector<QWidget*> shown;
    for (QWidget* child : ChildWidgets(*widget())) {
      if (!child->isHidden()) shown.push_back(child);
    }
    return shown;
  }
};

// A drop-down list. Qt names a combo box on Linux by its current item and leaves its label to the
// label relation, so that two lists on the same item sound alike and the names set here never
// reach the reader: here the name is the list's own, and the item is its value and its text.
class ComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ComboAccessible(CloseUpComboBox* combo)
      : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  CloseUpComboBox* combo() const { return static_cast<CloseUpComboBox*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return combo()->currentText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = combo()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
  }

  // The opened list with its items, as Qt's own combo box has it.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == combo()->view() ? 0 : -1;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction()) {
      combo()->showPopup();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

  // The item's text, read-only.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    return combo()->currentText().mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(combo()->currentText().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }
};

QAccessibleInterface* DialogAccessibility(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(CloseUpComboBox::staticMetaObject.className())) {
    return new ComboAccessible(static_cast<CloseUpComboBox*>(object));
  }
  // Only the dialog's group frames, which carry the controls.
  if (auto* box = qobject_cast<QGroupBox*>(object);
      box != nullptr && box->parentWidget() != nullptr &&
      box->parentWidget()->objectName() == kClientName) {
    return new GroupAccessible(box);
  }
  return nullptr;
}

}  // namespace

void NestInGroups(QWidget& client) {
  std::vector<QGroupBox*> groups;
  std::vector<QWidget*> loose;
  for (QWidget* widget : ChildWidgets(client)) {
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      groups.push_back(box);
    } else {
      loose.push_back(widget);
    }
  }
  std::map<QGroupBox*, std::vector<QWidget*>> members;
  std::vector<QWidget*> top_level(groups.begin(), groups.end());
  for (QWidget* widget : loose) {
    // The smallest frame around the widget's middle.
    QGroupBox* home = nullptr;
    for (QGroupBox* box : groups) {
      if (!box->geometry().contains(widget->geometry().center())) continue;
      if (home == nullptr || box->width() * box->height() < home->width() * home->height()) {
        home = box;
      }
    }
    if (home == nullptr) {
      top_level.push_back(widget);
      continue;
    }
    // The font and the hidden state are the widget's own, not its new parent's (a frame whose
    // title was narrowed to fit would hand its font down).
    const QFont font = widget->font();
    const bool hidden = widget->isHidden();
    const QPoint at = widget->pos() - home->pos();
    widget->setParent(home);
    widget->move(at);
    if (home->testAttribute(Qt::WA_SetFont) && !widget->testAttribute(Qt::WA_SetFont)) {
      widget->setFont(font);
    }
    widget->setHidden(hidden);
    members[home].push_back(widget);
  }
  for (QGroupBox* box : groups) Raise(InReadingOrder(members[box]));
  // On the window's own level the address field stands right of its two-line label, in a column
  // of its own.
  Raise(BuddiesAfterLabels(InColumns(top_level)));
}

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(DialogAccessibility);
    return true;
  }();
  (void)installed;
}

}  // namespace brelin
