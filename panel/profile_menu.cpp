// The window menu's settings files, their file dialogs, the progress of a load and the drops.
#include "panel/profile_menu.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <string>

#include "brelin_version.h"
#include "panel/busy.h"
#include "panel/data_exchange.h"
#include "panel/progress_window.h"
#include "panel/window_menu.h"

namespace brelin {
namespace {

constexpr char kFileFilter[] = "Camera profiles (*.toml);;All files (*)";
// Said wherever it is true: a file the panel does not apply never reaches the bus.
constexpr char kNothingSent[] = "Nothing was sent to the camera.";
// Where a user of the panel finds the names a profile may hold.
constexpr char kSettingsListed[] = "a file saved with Save Settings to File... names them all";

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A menu item's text without its access key, for a window's caption.
QString WithoutAccessKey(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

std::string FileError(const camera::ProfileError& error) {
  return error.Message(kSettingsListed, "") + "\n" + kNothingSent;
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What an apply did, in one line.
std::string Summary(const camera::ApplyReport& report) {
  using camera::ApplyOutcome;
  const std::size_t changed = report.changed.size();
  const std::string written = Count(report.written.size(), "setting", "settings") + " written";
  switch (report.outcome) {
    case ApplyOutcome::kApplied:
      if (report.writes == 0) return "nothing to write, the camera already holds these settings";
      return written + (report.written.size() == 1 ? ", read back" : ", all read back");
    case ApplyOutcome::kMismatch:
      return written + ", but " + Count(report.mismatches.size(), "register", "registers") +
             " read back otherwise";
    case ApplyOutcome::kBusFailure:
      return "stopped at a bus failure, " + std::to_string(report.written.size()) + " of " +
             Count(changed, "setting", "settings") + " written";
    case ApplyOutcome::kInterrupted:
      return "interrupted, " + std::to_string(report.written.size()) + " of " +
             Count(changed, "setting", "settings") + " written";
    case ApplyOutcome::kReadFailed:
      return "the camera could not be read, nothing was written to it";
    case ApplyOutcome::kRefused:
      return "nothing was written to the camera";
  }
  return {};
}

// Profiles are named *.toml; a drop of anything else is a slip of the mouse.
bool HasProfileSuffix(const QString& path) {
  return QFileInfo(path).suffix().compare(
             QString::fromUtf8(camera::kProfileSuffix.data(), camera::kProfileSuffix.size()),
             Qt::CaseInsensitive) == 0;
}

}  // namespace

ProfileMenu::ProfileMenu(DataExchange& dialog, QWidget& window, QMenu& menu)
    : QObject(&window), dialog_(dialog), window_(window) {
  setObjectName(QStringLiteral("profileMenu"));
  QAction* before = BeforeAbout(menu);
  save_ = new QAction(QString::fromUtf8(kSaveProfileItem), &menu);
  load_ = new QAction(QString::fromUtf8(kLoadProfileItem), &menu);
  undo_ = new QAction(&menu);
  undo_->setVisible(false);
  menu.insertActions(before, {save_, load_, undo_});
  connect(save_, &QAction::triggered, this, &ProfileMenu::SaveToFile);
  connect(load_, &QAction::triggered, this, &ProfileMenu::LoadFromFile);
  connect(undo_, &QAction::triggered, this, &ProfileMenu::UndoLoad);

  // A file dropped anywhere on the window, its fields included (which would otherwise take the
  // file's name as typed text).
  window_.setAcceptDrops(true);
  window_.installEventFilter(this);
  for (QWidget* child : window_.findChildren<QWidget*>()) child->installEventFilter(this);
}

QString ProfileMenu::ChooseFile(FileMode mode) {
  QSettings settings;
  QString folder = settings.value(QString::fromUtf8(kLastFolderKey)).toString();
  if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder.clear();
  QString path;
  if (choose_file_) {
    path = choose_file_(mode, folder);
  } else {
    QFileDialog chooser(&window_);
    chooser.setNameFilter(QString::fromUtf8(kFileFilter));
    if (!folder.isEmpty()) chooser.setDirectory(folder);
    if (mode == FileMode::kSave) {
      chooser.setWindowTitle(WithoutAccessKey(QString::fromUtf8(kSaveProfileItem)).chopped(3));
      chooser.setAcceptMode(QFileDialog::AcceptSave);
      chooser.setDefaultSuffix(
          QString::fromUtf8(camera::kProfileSuffix.data(), camera::kProfileSuffix.size()));
    } else {
      chooser.setWindowTitle(WithoutAccessKey(QString::fromUtf8(kLoadProfileItem)).chopped(3));
      chooser.setAcceptMode(QFileDialog::AcceptOpen);
      chooser.setFileMode(QFileDialog::ExistingFile);
    }
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
      path = chooser.selectedFiles().constFirst();
    }
  }
  if (!path.isEmpty()) {
    settings.setValue(QString::fromUtf8(kLastFolderKey), QFileInfo(path).absolutePath());
  }
  return path;
}

void ProfileMenu::SaveToFile() {
  const QString path = ChooseFile(FileMode::kSave);
  if (path.isEmpty()) return;
  camera::RegisterBytes bytes{};
  {
    BusyScope busy(dialog_.gate());
    ProgressWindow progress(QStringLiteral("Reading the camera..."), &window_);
    const std::uint8_t failed =
        camera::ReadCamera(dialog_.slots(), bytes,
                           [&progress](int done, int planned) { progress.Tell(done, planned); });
    if (failed != 0) {
      progress.hide();
      dialog_.link().ShowMessage(Utf8(path) + ": not saved, the camera could not be read");
      return;
    }
  }
  const camera::ProfileOrigin origin{.program = std::string("brelin-controller ") + kVersion,
                                     .device = dialog_.link().adapter().Describe(),
                                     .address = dialog_.slots().GetSlot(CameraBusAddress)};
  std::string error;
  if (!camera::WriteProfileFile(Utf8(path), camera::ProfileFromBytes(bytes), origin, error)) {
    dialog_.link().ShowMessage(error + "; the settings were not saved");
    return;
  }
  dialog_.link().sink().ShowInformation("The camera's settings are saved in " + Utf8(path), {});
}

void ProfileMenu::LoadFromFile() {
  const QString path = ChooseFile(FileMode::kLoad);
  if (!path.isEmpty()) Load(path);
}

camera::ApplyReport ProfileMenu::Apply(const camera::Profile& profile, const QString& label) {
  BusyScope busy(dialog_.gate());
  ProgressWindow progress(label, &window_);
  camera::ApplyHooks hooks;
  hooks.confirm = [this](const std::string& question) { return dialog_.link().Confirm(question); };
  hooks.progress = [&progress](int done, int planned) { progress.Tell(done, planned); };
  return camera::ApplyProfile(dialog_.slots(), profile, hooks);
}

void ProfileMenu::TellApplied(const camera::ApplyReport& report, const std::string& what) {
  using camera::ApplyOutcome;
  const std::string line = what + ": " + Summary(report);
  // Which settings and registers, where the line only counts them.
  const bool counted = report.writes > 0 || report.outcome == ApplyOutcome::kBusFailure ||
                       report.outcome == ApplyOutcome::kInterrupted;
  const std::string details = counted ? camera::DescribeApply(report, what) : std::string();
  MessageSink& sink = dialog_.link().sink();
  if (report.outcome == ApplyOutcome::kApplied) {
    sink.ShowInformation(line, details);
  } else if (details.empty()) {
    sink.ShowWarning(line);
  } else {
    sink.ShowWarningWithDetails(line, details);
  }
}

void ProfileMenu::Finish(const camera::ApplyReport& report, const std::string& what) {
  using camera::ApplyOutcome;
  // What went wrong is told first: the refresh may add bus errors of its own. An apply that went
  // through is told over the panel that already shows what the camera now holds.
  const bool applied = report.outcome == ApplyOutcome::kApplied;
  if (!applied) TellApplied(report, what);
  if (report.outcome != ApplyOutcome::kReadFailed) dialog_.RefreshFromCamera();
  if (applied) TellApplied(report, what);
}

void ProfileMenu::Load(const QString& path) {
  camera::Profile profile;
  camera::ProfileError error;
  if (!camera::ReadProfileFile(Utf8(path), profile, error)) {
    dialog_.link().ShowMessage(FileError(error));
    return;
  }
  LoadProfile(path, profile);
}

void ProfileMenu::LoadDropped(const QString& path) {
  const std::string refused = Utf8(path) + ": not a settings profile ";
  if (!HasProfileSuffix(path)) {
    dialog_.link().ShowMessage(refused + "(a profile's name ends in ." +
                               std::string(camera::kProfileSuffix) + ")\n" + kNothingSent);
    return;
  }
  std::string text;
  camera::ProfileError error;
  if (!camera::ReadProfileText(Utf8(path), text, error)) {
    dialog_.link().ShowMessage(FileError(error));
    return;
  }
  if (!camera::BeginsLikeProfile(text)) {
    dialog_.link().ShowMessage(refused + "(a profile begins with format = " +
                               std::to_string(camera::kProfileFormat) + ")\n" + kNothingSent);
    return;
  }
  camera::Profile profile;
  if (!camera::ParseProfile(text, Utf8(path), profile, error)) {
    dialog_.link().ShowMessage(FileError(error));
    return;
  }
  LoadProfile(path, profile);
}

void ProfileMenu::LoadProfile(const QString& path, const camera::Profile& profile) {
  const QString name = QFileInfo(path).fileName();
  const camera::ApplyReport report =
      Apply(profile, QStringLiteral("Loading %1 onto the camera...").arg(name));
  using camera::ApplyOutcome;
  // A question the user answered with Cancel needs no box to say so.
  if (report.outcome == ApplyOutcome::kRefused) return;
  if (report.outcome == ApplyOutcome::kReadFailed) {
    Finish(report, Utf8(name));
    return;
  }
  // This load's undo replaces the last one's; a load that changed nothing leaves nothing to undo.
  // (A refused file, a cancelled question or an unread camera was no load: the last undo stays.)
  if (report.writes > 0 || report.outcome == ApplyOutcome::kBusFailure) {
    undo_profile_ = camera::UndoProfile(report);
    undo_name_ = name;
    // The name as the file has it: an '&' in it is no access key.
    QString shown = name;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    undo_->setText(QString::fromUtf8(kUndoLoadItem).arg(shown));
  } else {
    undo_profile_.reset();
  }
  undo_->setVisible(undo_profile_.has_value());
  Finish(report, Utf8(name));
}

void ProfileMenu::UndoLoad() {
  if (!undo_profile_) return;
  const camera::ApplyReport report =
      Apply(*undo_profile_, QStringLiteral("Putting back the settings as they were..."));
  // A failed undo may be tried again; one that went through is done.
  if (report.outcome == camera::ApplyOutcome::kApplied ||
      report.outcome == camera::ApplyOutcome::kMismatch) {
    undo_profile_.reset();
    undo_->setVisible(false);
  }
  Finish(report, "Undo load of " + Utf8(undo_name_));
}

QString ProfileMenu::DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.constFirst().isLocalFile()) return {};
  return urls.constFirst().toLocalFile();
}

bool ProfileMenu::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFile(drag->mimeData()).isEmpty()) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = DroppedFile(drop->mimeData());
      if (path.isEmpty()) break;
      drop->acceptProposedAction();
      LoadDropped(path);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace brelin
