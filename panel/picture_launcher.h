// Opens the picture window from the window menu ("Show Picture...") or at start (--picture), with
// the video device chosen by --video, BRELIN_VIDEO_DEVICE, or the first capture device.
#pragma once

#include <QObject>
#include <QPointer>
#include <optional>
#include <string>

#include "capture/capture_session.h"
#include "capture/sim_picture.h"
#include "panel/picture_window.h"

class QAction;
class QMenu;

namespace brelin {

class DataExchange;

inline constexpr const char* kShowPictureItem = "Show &Picture...";

// Where the picture comes from, and the one line that says so.
struct PictureSource {
  capture::CaptureSession::SourceFactory factory;
  QString how_chosen;
};

// --video over BRELIN_VIDEO_DEVICE over the simulated picture (when the panel talks to the
// simulated camera, whose register file `board` carries) over the first V4L2 capture device.
// Devices are looked for on the capture thread, again at each try, so a grabber plugged in
// later is found.
PictureSource ChoosePictureSource(const std::optional<std::string>& video_option,
                                  capture::SimRegisterBoard* board);

class PictureLauncher : public QObject {
  Q_OBJECT
 public:
  // `dialog` is the panel (the window's parent, the cache behind a snapshot's settings), `menu`
  // its window menu. Nothing is opened until Show().
  PictureLauncher(DataExchange& dialog, QWidget& window, QMenu& menu, PictureSource source);
  ~PictureLauncher() override;

  // Opens the window, or raises it.
  void Show();
  // Show() once the panel's window is on screen.
  void ShowWhenPanelShows();
  PictureWindow* window() const { return window_; }
  QAction* action() const { return action_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DataExchange& dialog_;
  QWidget& parent_;
  PictureSource source_;
  QAction* action_ = nullptr;
  QPointer<PictureWindow> window_;
  bool show_at_start_ = false;
};

}  // namespace brelin
