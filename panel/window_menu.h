// Where the dialog's window menu takes the items of its parts.
#pragma once

#include <QAction>
#include <QList>
#include <QMenu>

namespace brelin {

// The separator above the About item, which stays last: the parts insert their items before it
// (null when the menu has none, which appends them).
inline QAction* BeforeAbout(const QMenu& menu) {
  const QList<QAction*> actions = menu.actions();
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    if ((*it)->isSeparator()) return *it;
  }
  return nullptr;
}

}  // namespace brelin
