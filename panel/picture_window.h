// The picture window: the grabber's live picture beside the panel, with the figures that tell
// whether a setting did what it should, a held frame to compare with, and snapshots.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/capture_session.h"
#include "capture/figures.h"
#include "capture/frame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace brelin {

inline constexpr const char* kPictureWindowTitle = "Picture";

// A frame scaled to the widget keeping its aspect ratio, with the measured rectangle drawn on
// it; a rectangle dragged with the mouse (or moved with the arrow keys, resized with Shift) is
// the region the figures are taken over.
class PictureView : public QWidget {
  Q_OBJECT
 public:
  explicit PictureView(QWidget* parent = nullptr);

  void SetFrame(std::shared_ptr<const capture::Frame> frame);
  const std::shared_ptr<const capture::Frame>& frame() const { return frame_; }
  void SetRegion(const capture::Region& region);
  const capture::Region& region() const { return region_; }
  // Whether the user may choose the region here (the live view) or only sees it (the held one).
  void set_interactive(bool interactive);
  // Where the frame lies in the widget.
  QRect ImageRect() const;
  // The frame pixel under a widget point, clamped into the frame.
  QPoint FramePoint(const QPoint& point) const;

  // Called after every paint that showed a new frame, with the frame's capture time.
  std::function<void(std::int64_t captured_ns)> on_new_frame_painted;

 Q_SIGNALS:
  void RegionChosen(const capture::Region& region);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QSize sizeHint() const override;

 private:
  capture::Region DragRegion(const QPoint& end) const;

  std::shared_ptr<const capture::Frame> frame_;
  QImage image_;
  bool painted_ = true;
  capture::Region region_;
  bool interactive_ = true;
  std::optional<QPoint> drag_start_;  // in frame pixels
};

// The luma histogram, 256 bars, with the black and white levels marked.
class HistogramView : public QWidget {
  Q_OBJECT
 public:
  explicit HistogramView(QWidget* parent = nullptr);
  void SetFigures(const capture::Figures& figures);

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override { return {256, 80}; }

 private:
  capture::Figures figures_;
};

// What the window is told of its surroundings.
struct PictureSetup {
  capture::CaptureSession::SourceFactory source;  // runs on the capture thread
  // How the device was chosen, for the one line that says which and how to choose another.
  QString how_chosen;
  // For a snapshot's metadata: the camera's type and version, the settings in effect (as a
  // profile file would hold them), and the program.
  std::function<std::string()> camera_text;
  std::function<std::string()> profile_text;
};

// Figures as text, over several lines.
QString FiguresText(const capture::Figures& figures);

class PictureWindow : public QWidget {
  Q_OBJECT
 public:
  using FileChooser = std::function<QString()>;

  explicit PictureWindow(PictureSetup setup, QWidget* parent = nullptr);
  ~PictureWindow() override;

  // The snapshot's file; the desktop's file dialog (not waited for) unless a test sets one.
  void set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }

  // Writes the shown frame (the held one while holding) to a PNG with its metadata; false with
  // the reason shown in the window.
  bool SaveSnapshot(const QString& path);
  void SetHold(bool hold);
  void SetRegion(const capture::Region& region);

  // What the window shows, for tests and the bench.
  PictureView* live_view() const { return live_; }
  PictureView* held_view() const { return held_; }
  const capture::Figures& live_figures() const { return live_figures_; }
  const capture::Figures& held_figures() const { return held_figures_; }
  capture::State state() const { return state_; }
  QString status_text() const;
  QString device_text() const;
  const capture::SourceInfo& info() const { return info_; }
  double measured_fps() const { return measured_fps_; }

  // Frames shown on screen: how many, the longest time between two, and the time from capture
  // to the end of their paint.
  struct DisplayStats {
    std::int64_t frames = 0;
    std::int64_t longest_gap_ns = 0;
    std::int64_t latency_sum_ns = 0;
    std::int64_t latency_max_ns = 0;
    std::int64_t last_shown_ns = 0;
  };
  const DisplayStats& display_stats() const { return stats_; }
  void ResetDisplayStats() { stats_ = {}; }

 private:
  // Runs on the capture thread: keeps the newest report and wakes the window once.
  void Deliver(capture::Report report);
  void TakeReport();
  void Apply(capture::Report report);
  void UpdateChoices();
  void ShowStatus();
  void ChooseSnapshotFile();
  void ShowMessage(const QString& text);

  PictureSetup setup_;
  FileChooser choose_file_;
  QLabel* device_label_ = nullptr;
  QLabel* status_label_ = nullptr;
  QLabel* message_label_ = nullptr;
  QComboBox* input_ = nullptr;
  QComboBox* standard_ = nullptr;
  QPushButton* hold_ = nullptr;
  QPushButton* snapshot_ = nullptr;
  QPushButton* whole_ = nullptr;
  PictureView* live_ = nullptr;
  PictureView* held_ = nullptr;
  QLabel* held_caption_ = nullptr;
  HistogramView* live_histogram_ = nullptr;
  HistogramView* held_histogram_ = nullptr;
  QLabel* live_figures_label_ = nullptr;
  QLabel* held_figures_label_ = nullptr;
  QWidget* held_panel_ = nullptr;

  capture::State state_ = capture::State::kOpening;
  QString state_text_;
  capture::SourceInfo info_;
  double measured_fps_ = 0;
  capture::Figures live_figures_;
  capture::Figures held_figures_;
  bool updating_choices_ = false;
  DisplayStats stats_;

  std::mutex pending_mutex_;
  std::optional<capture::Report> pending_;
  bool posted_ = false;
  // Last, so that the thread stops before anything it reports to goes away.
  std::unique_ptr<capture::CaptureSession> session_;
};

}  // namespace brelin
