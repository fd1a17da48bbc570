// The close-up notification of the dialog's drop-down lists.
#include "panel/combo_box.h"

#include <QAbstractItemView>
#include <QMetaObject>

namespace brelin {

void CloseUpComboBox::hidePopup() {
  const bool was_open = view() != nullptr && view()->isVisible();
  QComboBox::hidePopup();
  if (was_open) QMetaObject::invokeMethod(this, &CloseUpComboBox::closeUp, Qt::QueuedConnection);
}

}  // namespace brelin
