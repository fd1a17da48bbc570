// A drop-down list that tells when its list closes, which QComboBox itself does not, and treats the
// user's change of a closed list as a close on the new item.
#pragma once

#include <QComboBox>

namespace brelin {

// A list acts when its list closes. A user may also change a closed list (the arrow, page and
// letter keys while it has the focus, the wheel over it): the list then shows an item the camera
// does not have, so such a change closes the list as well, on the new item, at once. Only a change
// of the shown item counts; a key or a turn of the wheel at either end changes nothing.
class CloseUpComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CloseUpComboBox(QWidget* parent = nullptr);

  void hidePopup() override;

 Q_SIGNALS:
  // After the open list closed, queued: QComboBox updates currentIndex() only after hidePopup()
  // has returned. After a change of the closed list, at once: currentIndex() is already new.
  void closeUp();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool PopupShown() const;
  // Runs one of QComboBox's own handlers and closes up on the item it chose, if it chose another.
  template <typename Handler>
  void ChangeClosed(Handler&& handler);
};

}  // namespace brelin
