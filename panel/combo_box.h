// A drop-down list that tells when its list closes, which QComboBox itself does not.
#pragma once

#include <QComboBox>

namespace brelin {

class CloseUpComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;

  void hidePopup() override;

 Q_SIGNALS:
  // Queued: QComboBox updates currentIndex() only after hidePopup() has returned.
  void closeUp();
};

}  // namespace brelin
