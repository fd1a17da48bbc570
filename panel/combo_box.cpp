// The close-up notification of the dialog's drop-down lists.
#include "panel/combo_box.h"

#include <QAbstractItemView>
#include <QMetaObject>
#include <QWheelEvent>

#include "panel/wheel_scroll.h"

namespace brelin {

CloseUpComboBox::CloseUpComboBox(QWidget* parent) : QComboBox(parent) {
  // QComboBox takes the focus from the wheel, so that a list scrolled past on a small screen
  // would count as chosen; the wheel gives the focus here only where it is the list's own.
  setFocusPolicy(Qt::StrongFocus);
}

bool CloseUpComboBox::PopupShown() const { return view() != nullptr && view()->isVisible(); }

void CloseUpComboBox::hidePopup() {
  const bool was_open = PopupShown();
  QComboBox::hidePopup();
  if (was_open) QMetaObject::invokeMethod(this, &CloseUpComboBox::closeUp, Qt::QueuedConnection);
}

template <typename Handler>
void CloseUpComboBox::ChangeClosed(Handler&& handler) {
  const bool was_closed = !PopupShown();
  const int before = currentIndex();
  handler();
  // A key that opened the list (Alt+Down, F4, Space) closes up when the list closes.
  if (was_closed && !PopupShown() && currentIndex() != before) Q_EMIT closeUp();
}

void CloseUpComboBox::keyPressEvent(QKeyEvent* event) {
  ChangeClosed([&] { QComboBox::keyPressEvent(event); });
}

void CloseUpComboBox::wheelEvent(QWheelEvent* event) {
  if (PassWheelToWindow(*this, event)) return;
  // Where the window does not scroll the wheel still gives the list the focus, as QComboBox's own
  // focus policy would.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  ChangeClosed([&] { QComboBox::wheelEvent(event); });
}

}  // namespace brelin
