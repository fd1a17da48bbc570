// The picture window's menu item, its device choice and its snapshot metadata.
#include "panel/picture_launcher.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTimer>

#include "brelin_version.h"
#include "camera/profile.h"
#include "capture/v4l2_source.h"
#include "panel/data_exchange.h"
#include "panel/window_menu.h"

namespace brelin {
namespace {

// Decides where the picture comes from and opens the picture window on it. ChoosePictureSource
// packs a factory together with a text on how the choice fell, and the launcher keeps both for as
// long as it lives, so that a closed window can be built again from them. Show() hands them to a
// new window along with two callbacks that read the panel's cache when a snapshot asks for them.
// At start, an event filter delays Show() until the panel itself is being shown.
constexpr char kHowToChoose[] = "choose with --video /dev/videoN or BRELIN_VIDEO_DEVICE";

// Stands for "no grabber": its opening fails with what was found.
class NoGrabber : public capture::FrameSource {
 public:
  // The text is built here because Open() has to give the same reason on every call. Without
  // devices it says what to plug in, otherwise it lists them one per line.
  explicit NoGrabber(std::vector<capture::VideoDevice> devices) {
    // With an empty device name PictureWindow::device_text() gives just how the source was chosen.
    info_.device = "";
    std::string text = "No video grabber found";
    if (devices.empty()) {
      text += ": no video devices (/dev/video*) at all. Plug in a USB video grabber";
    } else {
      text += ". Video devices:";
      for (const capture::VideoDevice& device : devices) text += "\n  " + device.Describe();
    }
    error_ = text;
  }
  bool Open(std::string& error) override {
    error = error_;
    return false;
  }
  const capture::SourceInfo& info() const override { return info_; }
  capture::ReadStatus Read(capture::Frame&, int, std::string&) override {
    return capture::ReadStatus::kLost;
  }
  bool SelectInput(int, std::string&) override { return false; }
  bool SelectStandard(std::uint64_t, std::string&) override { return false; }
  capture::Signal signal() override { return capture::Signal::kUnknown; }

 private:
  capture::SourceInfo info_;
  std::string error_;
};

}  // namespace

PictureSource ChoosePictureSource(const std::optional<std::string>& video_option,
                                  capture::SimRegisterBoard* board) {
  std::optional<std::string> path = video_option;
  QString how;
  if (path) {
    // The assignment inside the condition below is intended: the environment is asked when the
    // option is absent, and its value lands in the same `path`.
    how = QStringLiteral("named by --video; ");
  } else if ((path = capture::VideoDeviceFromEnvironment())) {
    how = QStringLiteral("named by BRELIN_VIDEO_DEVICE; ");
  }
  if (path) {
    // The lambda holds its own copy of the path, since the local one is gone by the time the
    // factory runs.
    return {.factory = [device = *path] { return std::make_unique<capture::V4l2Source>(device); },
            .how_chosen = how + QString::fromLatin1(kHowToChoose)};
  }
  if (board != nullptr) {
    // Here the pointer alone is captured, so the board must outlive the factory and the sources it
    // makes.
    return {.factory = [board] { return std::make_unique<capture::SimulatedSource>(*board); },
            .how_chosen = QStringLiteral("as the panel talks to the simulated camera; for a "
                                         "grabber, ") +
                          QString::fromLatin1(kHowToChoose)};
  }
  return {.factory = []() -> std::unique_ptr<capture::FrameSource> {
            std::vector<capture::VideoDevice> devices = capture::ListVideoDevices();
            // The first device able to capture wins: if /dev/video0 cannot and /dev/video1 can,
            // the latter is opened. The list is moved into NoGrabber after the loop has found
            // none.
            for (const capture::VideoDevice& device : devices) {
              if (device.capture) return std::make_unique<capture::V4l2Source>(device.path);
            }
            return std::make_unique<NoGrabber>(std::move(devices));
          },
          .how_chosen = QStringLiteral("the first V4L2 capture device; ") +
                        QString::fromLatin1(kHowToChoose)};
}

PictureLauncher::PictureLauncher(DataExchange& dialog, QWidget& window, QMenu& menu,
                                 PictureSource source)
    : QObject(&window), dialog_(dialog), parent_(window), source_(std::move(source)) {
  setObjectName(QStringLiteral("pictureLauncher"));
  QAction* before = BeforeAbout(menu);
  action_ = new QAction(QString::fromUtf8(kShowPictureItem), &menu);
  menu.insertAction(before, action_);
  connect(action_, &QAction::triggered, this, &PictureLauncher::Show);
}

// The window is a child of the panel's window, which may have deleted it already; the QPointer is
// null then and the delete does nothing. Otherwise it must go now, as its callbacks hold `this`.
PictureLauncher::~PictureLauncher() { delete window_.data(); }

void PictureLauncher::Show() {
  // Closing deletes the window and so clears the QPointer, which is why a later call builds a new
  // one.
  if (window_ == nullptr) {
    PictureSetup setup{
        .source = source_.factory,
        .how_chosen = source_.how_chosen,
        .camera_text = [this] { return camera::CameraDescription(dialog_.slots().cache()); },
        .profile_text =
            [this] {
              const camera::ProfileOrigin origin{
                  .program = std::string("brelin-controller ") + kVersion,
                  .device = dialog_.link().adapter().Describe(),
                  .address = dialog_.slots().GetSlot(CameraBusAddress)};
              return camera::FormatProfile(camera::ProfileFromBytes(dialog_.slots().cache()),
                                           origin);
            }};
    // A window of the panel's, so that the panel's modal run leaves it its input.
    window_ = new PictureWindow(std::move(setup), &parent_);
    window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void PictureLauncher::ShowWhenPanelShows() {
  show_at_start_ = true;
  parent_.installEventFilter(this);
}

bool PictureLauncher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &parent_ && event->type() == QEvent::Show && show_at_start_) {
    show_at_start_ = false;
    parent_.removeEventFilter(this);
    // The Show event arrives before the panel is on screen. The zero timer lets the event loop
    // finish showing it first, so that the picture window is raised above it.
    QTimer::singleShot(0, this, &PictureLauncher::Show);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace brelin
