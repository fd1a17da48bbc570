// The window menu's settings files: save the camera's settings, load a profile, undo the load.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "camera/profile.h"

class QAction;
class QEvent;
class QMenu;
class QMimeData;
class QWidget;

namespace brelin {

class DataExchange;

inline constexpr const char* kSaveProfileItem = "&Save Settings to File...";
inline constexpr const char* kLoadProfileItem = "&Load Settings from File...";
// %1 is the name of the file the last load read.
inline constexpr const char* kUndoLoadItem = "&Undo Load of %1";
// The folder the file dialogs opened a file in last, kept in the panel's settings (QSettings).
inline constexpr const char* kLastFolderKey = "profiles/last-folder";

// Adds its items to the dialog's window menu, before the separator above About, and takes profile
// files dropped onto the window. Everything it tells the user goes through the link's message
// sink, as the dialog's own messages do: a line on what each save, load and undo did, and for a
// file it does not apply, why, and that nothing was sent. The dialog's controls and rules are not
// touched, and after a load the dialog refreshes from the camera.
class ProfileMenu : public QObject {
  Q_OBJECT
 public:
  enum class FileMode { kSave, kLoad };
  // The file the user chose, or an empty text for none, in a dialog that opens in `folder` (empty:
  // the dialog's own choice). The desktop's QFileDialog unless a test replaces it.
  using FileChooser = std::function<QString(FileMode mode, const QString& folder)>;

  // `window` is the dialog's window (the drops, the parent of the file and progress dialogs) and
  // `menu` its window menu.
  ProfileMenu(DataExchange& dialog, QWidget& window, QMenu& menu);

  void set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }

  // The menu items' actions.
  void SaveToFile();
  void LoadFromFile();
  void UndoLoad();
  // Loads a profile: the file is read first (an error names file, line and key, and nothing is
  // sent), then applied with a progress window, then the dialog refreshes.
  void Load(const QString& path);
  // Loads a file dropped onto the window; one whose name or first line is no profile's is
  // refused before it is parsed.
  void LoadDropped(const QString& path);

  QAction* save_action() const { return save_; }
  QAction* load_action() const { return load_; }
  QAction* undo_action() const { return undo_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString ChooseFile(FileMode mode);
  // The one local file a drag carries, or an empty text.
  static QString DroppedFile(const QMimeData* data);
  // Applies with progress; returns the report.
  camera::ApplyReport Apply(const camera::Profile& profile, const QString& label);
  void LoadProfile(const QString& path, const camera::Profile& profile);
  // Tells what an apply did, in one line, with the details behind the box's button.
  void TellApplied(const camera::ApplyReport& report, const std::string& what);
  // Tells what the apply did and shows the camera's values again (not after an unread camera).
  void Finish(const camera::ApplyReport& report, const std::string& what);

  DataExchange& dialog_;
  QWidget& window_;
  FileChooser choose_file_;
  QAction* save_ = nullptr;
  QAction* load_ = nullptr;
  QAction* undo_ = nullptr;
  // What puts back the settings the last load changed, and the name of the file it read.
  std::optional<camera::Profile> undo_profile_;
  QString undo_name_;
};

}  // namespace brelin
