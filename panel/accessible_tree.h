// The dialog as a screen reader walks it: each control inside its group, in reading order.
#pragma once

class QWidget;

namespace brelin {

// Puts every label and control that lies inside a group frame into that frame (same place on the
// screen), and orders the frames and controls in reading order: top to bottom, and left to right
// along a line. The accessibility tree is the widget tree, so a screen reader then finds each
// control under its group, in the order a sighted user reads them, and takes the group's title as
// a label of each control in it. Call it once the controls are built and fitted.
void NestInGroups(QWidget& client);

// Installs the accessibility of the dialog's own widgets: a group lists only the controls that
// are shown, and a drop-down list is named by its label and has its item as its value and text.
// Once per program, before the first window is shown.
void InstallAccessibility();

}  // namespace brelin
