// The window menu's settings files, their file dialogs, the progress of a load and the drops.
#include "panel/profile_menu.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QUrl>
#include <string>

#include "brelin_version.h"
#include "panel/busy.h"
#include "panel/data_exchange.h"
#include "panel/window_menu.h"

namespace brelin {
namespace {

constexpr char kFileFilter[] = "Camera profiles (*.toml);;All files (*)";
constexpr char kProfileSuffix[] = "toml";

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

ProfileMenu::ProfileMenu(DataExchange& dialog, QWidget& window, QMenu& menu)
    : QObject(&window), dialog_(dialog), window_(window) {
  setObjectName(QStringLiteral("profileMenu"));
  QAction* before = BeforeAbout(menu);
  save_ = new QAction(QString::fromUtf8(kSaveProfileItem), &menu);
  load_ = new QAction(QString::fromUtf8(kLoadProfileItem), &menu);
  undo_ = new QAction(QString::fromUtf8(kUndoLoadItem), &menu);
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
  if (choose_file_) return choose_file_(mode);
  QFileDialog chooser(&window_);
  chooser.setNameFilter(QString::fromUtf8(kFileFilter));
  if (mode == FileMode::kSave) {
    chooser.setWindowTitle(QString::fromUtf8(kSaveProfileItem).chopped(3));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(QString::fromUtf8(kProfileSuffix));
  } else {
    chooser.setWindowTitle(QString::fromUtf8(kLoadProfileItem).chopped(3));
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
  }
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
  return chooser.selectedFiles().constFirst();
}

void ProfileMenu::SaveToFile() {
  const QString path = ChooseFile(FileMode::kSave);
  if (path.isEmpty()) return;
  camera::RegisterBytes bytes{};
  {
    BusyScope busy(dialog_.gate());
    QProgressDialog progress(QStringLiteral("Reading the camera..."), QString(), 0, 1, &window_);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    const std::uint8_t failed = camera::ReadCamera(dialog_.slots(), bytes);
    progress.setValue(1);
    if (failed != 0) {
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
  }
}

void ProfileMenu::LoadFromFile() {
  const QString path = ChooseFile(FileMode::kLoad);
  if (!path.isEmpty()) Load(path);
}

camera::ApplyReport ProfileMenu::Apply(const camera::Profile& profile, const QString& label) {
  BusyScope busy(dialog_.gate());
  QProgressDialog progress(label, QString(), 0, 1, &window_);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  camera::ApplyHooks hooks;
  hooks.confirm = [this](const std::string& question) { return dialog_.link().Confirm(question); };
  hooks.progress = [&progress](int done, int total) {
    progress.setMaximum(total);
    progress.setValue(done);
  };
  camera::ApplyReport report = camera::ApplyProfile(dialog_.slots(), profile, hooks);
  progress.close();
  return report;
}

void ProfileMenu::Load(const QString& path) {
  camera::Profile profile;
  camera::ProfileError error;
  if (!camera::ReadProfileFile(Utf8(path), profile, error)) {
    dialog_.link().ShowMessage(error.Message());
    return;
  }
  const std::string name = Utf8(QFileInfo(path).fileName());
  const camera::ApplyReport report = Apply(
      profile, QStringLiteral("Loading %1 onto the camera...").arg(QFileInfo(path).fileName()));
  using camera::ApplyOutcome;
  if (report.outcome == ApplyOutcome::kRefused) return;
  if (report.outcome != ApplyOutcome::kApplied) {
    dialog_.link().ShowMessage(camera::DescribeApply(report, name));
  }
  if (report.outcome == ApplyOutcome::kReadFailed) return;
  // This load's undo replaces the last one's; a load that changed nothing leaves nothing to undo.
  // (A refused file, a cancelled question or an unread camera was no load: the last undo stays.)
  if (report.writes > 0 || report.outcome == ApplyOutcome::kBusFailure) {
    undo_profile_ = camera::UndoProfile(report);
  } else {
    undo_profile_.reset();
  }
  undo_->setVisible(undo_profile_.has_value());
  dialog_.RefreshFromCamera();
}

void ProfileMenu::UndoLoad() {
  if (!undo_profile_) return;
  const camera::ApplyReport report =
      Apply(*undo_profile_, QStringLiteral("Putting back the settings as they were..."));
  if (report.outcome != camera::ApplyOutcome::kApplied) {
    dialog_.link().ShowMessage(
        camera::DescribeApply(report, Utf8(QString::fromUtf8(kUndoLoadItem))));
  }
  // A failed undo may be tried again; one that went through is done.
  if (report.outcome == camera::ApplyOutcome::kApplied ||
      report.outcome == camera::ApplyOutcome::kMismatch) {
    undo_profile_.reset();
    undo_->setVisible(false);
  }
  if (report.outcome != camera::ApplyOutcome::kReadFailed) dialog_.RefreshFromCamera();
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
      Load(path);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace brelin
