// The mouse wheel over a control of a window that scrolls: the window's scroll gesture or the
// control's own.
#pragma once

class QWheelEvent;
class QWidget;

namespace brelin {

// Hands the wheel over `control` to the scroll area around it, and tells whether it did: it does
// where the area has somewhere to scroll and the control does not have the focus. On a small
// screen the wheel is how the window is scrolled, and a list or slider passing under the pointer
// must not take the gesture (and change the camera); once the user has chosen the control, the
// wheel is its own.
bool PassWheelToWindow(QWidget& control, QWheelEvent* event);

}  // namespace brelin
