// The picture window: live view, held view, figures, input and standard, snapshot.
#include "panel/picture_window.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>

#include "brelin_version.h"

namespace brelin {
namespace {

using capture::Figures;
using capture::Frame;
using capture::Region;
using capture::State;

// Shows the reports of a capture session and lets the user measure, hold and save the picture.
// Deliver() keeps the newest report under a mutex and posts TakeReport(), which passes it to
// Apply() in the window's thread; Apply() updates the live view, figures, choices and status. A
// region picked in the live view goes through SetRegion() to both views and the session, so live
// and held figures cover the same part. SaveSnapshot() writes the held frame if there is one,
// otherwise the live one, with its figures as text.
QString Percent(double share) {
  return QString::number(share * 100.0, 'f', 1) + QStringLiteral(" %");
}

QString Ratio(const std::optional<double>& ratio) {
  return ratio ? QString::number(*ratio, 'f', 3) : QStringLiteral("-");
}

// `frame` may be null; the region is then given by its numbers. For a 720x576 frame, 720x576 at
// 0,0 reads as the whole picture, while 100x50 at 10,20 reads "100x50 at 10,20".
QString RegionText(const Region& region, const Frame* frame) {
  if (frame != nullptr &&
      region == Region{.x = 0, .y = 0, .width = frame->width, .height = frame->height}) {
    return QStringLiteral("whole picture, %1x%2").arg(region.width).arg(region.height);
  }
  return QStringLiteral("%1x%2 at %3,%4")
      .arg(region.width)
      .arg(region.height)
      .arg(region.x)
      .arg(region.y);
}

// Wraps the frame's bytes without copying them, so the frame must outlive the image. The line
// length is passed because QImage otherwise expects lines padded to 4 bytes: 10 pixels take 30
// bytes here, not 32.
QImage ImageOf(const Frame& frame) {
  return QImage(frame.rgb.data(), frame.width, frame.height, frame.width * 3,
                QImage::Format_RGB888);
}

}  // namespace

QString FiguresText(const Figures& figures) {
  if (figures.pixels == 0) return QStringLiteral("No picture measured yet.");
  // Each arg() call fills the lowest numbered markers still open, so the calls must stay in the
  // order of the numbers.
  return QStringLiteral(
             "Mean luma: %1 (black 16, white 235)\nClipped: %2 under 16, %3 over 235\n"
             "Mean R %4  G %5  B %6\nR/G %7  B/G %8")
      .arg(figures.mean_luma, 0, 'f', 1)
      .arg(Percent(figures.under_black), Percent(figures.over_white))
      .arg(figures.mean_r, 0, 'f', 1)
      .arg(figures.mean_g, 0, 'f', 1)
      .arg(figures.mean_b, 0, 'f', 1)
      .arg(Ratio(figures.r_over_g), Ratio(figures.b_over_g));
}

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(180, 144);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Qt no longer clears the background before painting, so paintEvent() has to cover the whole
  // widget, which its black fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize PictureView::sizeHint() const { return {360, 288}; }

// `image_` points into the bytes of `frame_`, so the two are always replaced together. Null clears
// the view. Resetting `painted_` makes the next paint report this frame.
void PictureView::SetFrame(std::shared_ptr<const Frame> frame) {
  frame_ = std::move(frame);
  image_ = frame_ != nullptr ? ImageOf(*frame_) : QImage();
  painted_ = false;
  update();
}

// Sends no RegionChosen, so the window can answer that signal by calling this without going round
// in a loop.
void PictureView::SetRegion(const Region& region) {
  region_ = region;
  update();
}

void PictureView::set_interactive(bool interactive) {
  interactive_ = interactive;
  // A view that is not interactive can still be reached with Tab, but a click does not take the
  // focus to it.
  setFocusPolicy(interactive ? Qt::StrongFocus : Qt::TabFocus);
}

// The largest rectangle of the frame's proportions that fits, centred: a 720x576 frame in a
// 400x400 view gets 400x320 at 0,40. Painting and mouse mapping both use it and so agree.
QRect PictureView::ImageRect() const {
  if (frame_ == nullptr || frame_->empty()) return rect();
  QSize size(frame_->width, frame_->height);
  size.scale(this->size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// Turns a widget position into frame pixels: with a 720x576 frame drawn at 360x288 from 0,0, the
// point 90,72 becomes 180,144.
QPoint PictureView::FramePoint(const QPoint& point) const {
  if (frame_ == nullptr || frame_->empty()) return {};
  const QRect image = ImageRect();
  // The max() keeps the division defined when the view is so small that the scaled picture has no
  // width.
  const int x = (point.x() - image.x()) * frame_->width / std::max(1, image.width());
  const int y = (point.y() - image.y()) * frame_->height / std::max(1, image.height());
  // The limits include the width and height themselves, because the points are edges of a
  // rectangle: a drag from 0 to the far edge must give the full width, not one pixel less.
  // Positions in the black border end up on the picture's edge.
  return {std::clamp(x, 0, frame_->width), std::clamp(y, 0, frame_->height)};
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // No image means that `frame_` may be null; everything below relies on this return.
  if (image_.isNull()) return;
  const QRect target = ImageRect();
  painter.drawImage(target, image_);
  if (!region_.empty()) {
    const double sx = static_cast<double>(target.width()) / frame_->width;
    const double sy = static_cast<double>(target.height()) / frame_->height;
    const QRectF box(target.x() + region_.x * sx, target.y() + region_.y * sy, region_.width * sx,
                     region_.height * sy);
    // A thin yellow line on a wider black one stays visible on bright and on dark parts of the
    // picture.
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(box);
    painter.setPen(QPen(Qt::yellow, 1));
    painter.drawRect(box);
  }
  if (hasFocus()) {
    painter.setPen(QPen(palette().highlight().color(), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
  // Reports a frame once, at its first paint. Repaints caused by a new region or a focus change
  // must not count as frames in the window's statistics.
  if (!painted_) {
    painted_ = true;
    if (on_new_frame_painted) on_new_frame_painted(frame_->captured_ns);
  }
}

// Needs `drag_start_` to be set. The drag may go in either direction: from 100,80 to 40,120 gives
// 60x40 at 40,80.
Region PictureView::DragRegion(const QPoint& end) const {
  const QPoint a = *drag_start_;
  return {.x = std::min(a.x(), end.x()),
          .y = std::min(a.y(), end.y()),
          .width = std::abs(end.x() - a.x()),
          .height = std::abs(end.y() - a.y())};
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  // The press is where a drag is allowed or refused; move and release just look at whether
  // `drag_start_` is set.
  if (!interactive_ || frame_ == nullptr || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  drag_start_ = FramePoint(event->position().toPoint());
  event->accept();
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_start_) return;
  // While dragging, only the outline follows. RegionChosen waits for the release, so the held
  // frame is not measured again at every mouse move.
  SetRegion(DragRegion(FramePoint(event->position().toPoint())));
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (!drag_start_ || event->button() != Qt::LeftButton) return;
  // Computed before the reset, because DragRegion() reads `drag_start_`.
  const Region region = DragRegion(FramePoint(event->position().toPoint()));
  drag_start_.reset();
  // A click without a drag measures the whole picture again.
  const Region chosen = region.width < 2 || region.height < 2 ? Region{} : region;
  // Under 2 pixels in either direction counts as a click, so a drag of 200x1 also ends up as the
  // empty region.
  SetRegion(chosen);
  Q_EMIT RegionChosen(chosen);
}

void PictureView::keyPressEvent(QKeyEvent* event) {
  if (!interactive_ || frame_ == nullptr) {
    QWidget::keyPressEvent(event);
    return;
  }
  int dx = 0;
  int dy = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      dx = -1;
      break;
    case Qt::Key_Right:
      dx = 1;
      break;
    case Qt::Key_Up:
      dy = -1;
      break;
    case Qt::Key_Down:
      dy = 1;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // The first arrow takes the middle quarter of the picture; then arrows move the rectangle by
  // 1/40 of the picture, with Shift they size it.
  const int step_x = std::max(1, frame_->width / 40);
  const int step_y = std::max(1, frame_->height / 40);
  Region region = region_;
  if (region.empty()) {
    // In a 720x576 picture this is 360x288 at 180,144. The direction of this first arrow does not
    // matter.
    region = {.x = frame_->width / 4,
              .y = frame_->height / 4,
              .width = frame_->width / 2,
              .height = frame_->height / 2};
  } else if ((event->modifiers() & Qt::ShiftModifier) != 0) {
    region.width = std::clamp(region.width + dx * step_x, step_x, frame_->width - region.x);
    region.height = std::clamp(region.height + dy * step_y, step_y, frame_->height - region.y);
  } else {
    // The limit is the picture's size less the rectangle's, so a move stops at the edge and keeps
    // the size: 360 wide in a picture of 720 goes no further than x 360.
    region.x = std::clamp(region.x + dx * step_x, 0, frame_->width - region.width);
    region.y = std::clamp(region.y + dy * step_y, 0, frame_->height - region.height);
  }
  SetRegion(region);
  // The signal is sent here by hand, as the SetRegion() above just updates this view.
  Q_EMIT RegionChosen(region);
  event->accept();
}

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(256, 60);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistogramView::SetFigures(const Figures& figures) {
  figures_ = figures;
  update();
}

void HistogramView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  // The bars are scaled to the highest count, so the shape shows whatever the size of the measured
  // region.
  const std::uint32_t peak =
      *std::max_element(figures_.histogram.begin(), figures_.histogram.end());
  const double bar = width() / 256.0;
  // With nothing measured all counts are zero, and dividing by the peak would make no sense; the
  // base colour and the level lines are still drawn.
  if (peak > 0) {
    for (int code = 0; code < 256; ++code) {
      // The highest bar leaves 2 pixels free at the top: with a height of 60 it is 58 high, and a
      // count of half the peak gives 29.
      const int h =
          static_cast<int>(static_cast<double>(figures_.histogram[code]) / peak * (height() - 2));
      // Red marks the codes outside the black and white levels, the clipped share that the figures
      // give in percent.
      const QColor colour = code < capture::kBlackLevel || code > capture::kWhiteLevel
                                ? Qt::red
                                : palette().text().color();
      painter.fillRect(QRectF(code * bar, height() - h, std::max(1.0, bar), h), colour);
    }
  }
  // Drawn after the bars so that the two levels stay visible across them.
  painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
  for (int level : {capture::kBlackLevel, capture::kWhiteLevel}) {
    painter.drawLine(QPointF(level * bar, 0), QPointF(level * bar, height()));
  }
}

PictureWindow::PictureWindow(PictureSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("pictureWindow"));
  setWindowTitle(QString::fromUtf8(kPictureWindowTitle));
  setAccessibleName(QStringLiteral("Camera picture"));

  device_label_ = new QLabel(this);
  device_label_->setWordWrap(true);
  device_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  device_label_->setAccessibleName(QStringLiteral("Video device"));
  status_label_ = new QLabel(QStringLiteral("Opening the video device..."), this);
  status_label_->setWordWrap(true);
  status_label_->setAccessibleName(QStringLiteral("Picture status"));
  message_label_ = new QLabel(this);
  message_label_->setWordWrap(true);
  message_label_->setAccessibleName(QStringLiteral("Snapshot result"));

  input_ = new QComboBox(this);
  input_->setObjectName(QStringLiteral("input"));
  input_->setAccessibleName(QStringLiteral("Input"));
  auto* input_label = new QLabel(QStringLiteral("&Input:"), this);
  input_label->setBuddy(input_);
  standard_ = new QComboBox(this);
  standard_->setObjectName(QStringLiteral("standard"));
  standard_->setAccessibleName(QStringLiteral("TV standard"));
  auto* standard_label = new QLabel(QStringLiteral("&TV standard:"), this);
  standard_label->setBuddy(standard_);
  hold_ = new QPushButton(QStringLiteral("&Hold"), this);
  hold_->setObjectName(QStringLiteral("hold"));
  hold_->setCheckable(true);
  hold_->setAccessibleName(QStringLiteral("Hold this frame beside the live picture"));
  snapshot_ = new QPushButton(QStringLiteral("&Snapshot..."), this);
  snapshot_->setObjectName(QStringLiteral("snapshot"));
  snapshot_->setAccessibleName(QStringLiteral("Save a snapshot as PNG"));
  whole_ = new QPushButton(QStringLiteral("&Whole Picture"), this);
  whole_->setObjectName(QStringLiteral("whole"));
  whole_->setAccessibleName(QStringLiteral("Measure the whole picture"));
  for (QPushButton* button : {hold_, snapshot_, whole_}) button->setAutoDefault(false);

  live_ = new PictureView(this);
  live_->setObjectName(QStringLiteral("live"));
  live_->setAccessibleName(
      QStringLiteral("Live picture (drag a rectangle or use the arrow keys "
                     "to measure a part)"));
  held_ = new PictureView(this);
  held_->setObjectName(QStringLiteral("held"));
  held_->setAccessibleName(QStringLiteral("Held picture"));
  // The held view takes no mouse or arrow input; its region follows the live view through
  // SetRegion().
  held_->set_interactive(false);
  live_histogram_ = new HistogramView(this);
  live_histogram_->setAccessibleName(QStringLiteral("Luma histogram, live"));
  held_histogram_ = new HistogramView(this);
  held_histogram_->setAccessibleName(QStringLiteral("Luma histogram, held"));
  live_figures_label_ = new QLabel(FiguresText({}), this);
  live_figures_label_->setObjectName(QStringLiteral("liveFigures"));
  live_figures_label_->setAccessibleName(QStringLiteral("Figures, live"));
  live_figures_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  held_figures_label_ = new QLabel(this);
  held_figures_label_->setObjectName(QStringLiteral("heldFigures"));
  held_figures_label_->setAccessibleName(QStringLiteral("Figures, held"));
  held_figures_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* controls = new QHBoxLayout;
  controls->addWidget(input_label);
  controls->addWidget(input_, 1);
  controls->addWidget(standard_label);
  controls->addWidget(standard_, 1);
  controls->addWidget(whole_);
  controls->addWidget(hold_);
  controls->addWidget(snapshot_);

  auto* live_panel = new QVBoxLayout;
  live_panel->addWidget(new QLabel(QStringLiteral("Live"), this));
  live_panel->addWidget(live_, 1);
  live_panel->addWidget(live_histogram_);
  live_panel->addWidget(live_figures_label_);
  held_panel_ = new QWidget(this);
  auto* held_layout = new QVBoxLayout(held_panel_);
  held_layout->setContentsMargins(0, 0, 0, 0);
  held_caption_ = new QLabel(QStringLiteral("Held"), held_panel_);
  held_layout->addWidget(held_caption_);
  // The held widgets were created as children of the window. They move into the panel so that
  // hiding the panel hides them all and leaves the live picture the full width.
  held_->setParent(held_panel_);
  held_histogram_->setParent(held_panel_);
  held_figures_label_->setParent(held_panel_);
  held_layout->addWidget(held_, 1);
  held_layout->addWidget(held_histogram_);
  held_layout->addWidget(held_figures_label_);
  held_panel_->hide();

  auto* pictures = new QHBoxLayout;
  pictures->addLayout(live_panel, 1);
  pictures->addWidget(held_panel_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(device_label_);
  layout->addLayout(controls);
  layout->addLayout(pictures, 1);
  layout->addWidget(status_label_);
  layout->addWidget(message_label_);

  setTabOrder(input_, standard_);
  setTabOrder(standard_, whole_);
  setTabOrder(whole_, hold_);
  setTabOrder(hold_, snapshot_);
  setTabOrder(snapshot_, live_);

  // QComboBox sends `activated` for a choice by the user, not for one set by the program. The
  // item's data carries the driver's index, which need not be its place in the list.
  connect(input_, &QComboBox::activated, this, [this](int index) {
    if (updating_choices_ || index < 0) return;
    session_->SelectInput(input_->itemData(index).toInt());
  });
  connect(standard_, &QComboBox::activated, this, [this](int index) {
    if (updating_choices_ || index < 0) return;
    session_->SelectStandard(standard_->itemData(index).toULongLong());
  });
  connect(hold_, &QPushButton::toggled, this, &PictureWindow::SetHold);
  connect(snapshot_, &QPushButton::clicked, this, &PictureWindow::ChooseSnapshotFile);
  connect(whole_, &QPushButton::clicked, this, [this] { SetRegion({}); });
  connect(live_, &PictureView::RegionChosen, this, &PictureWindow::SetRegion);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
  // Called by the live view at the first paint of a frame, so the figures cover what was really
  // shown; frames replaced before a paint are not in them.
  live_->on_new_frame_painted = [this](std::int64_t captured_ns) {
    const std::int64_t now = capture::MonotonicNanoseconds();
    // The first frame has no predecessor and so no gap; after it, `last_shown_ns` holds the time
    // of the frame before.
    if (stats_.frames > 0) {
      stats_.longest_gap_ns = std::max(stats_.longest_gap_ns, now - stats_.last_shown_ns);
    }
    stats_.last_shown_ns = now;
    ++stats_.frames;
    // Subtracting makes sense only if `captured_ns` comes from the same monotonic clock as `now`.
    // A frame captured at 5,000,000 and painted at 45,000,000 adds 40 ms.
    const std::int64_t latency = now - captured_ns;
    stats_.latency_sum_ns += latency;
    stats_.latency_max_ns = std::max(stats_.latency_max_ns, latency);
  };

  device_label_->setText(device_text());
  UpdateChoices();
  resize(760, 620);
  // Created last, once the widgets and callbacks that its reports reach are in place. The handlers
  // above use `session_` without a check, which holds because they run after the constructor.
  session_ = std::make_unique<capture::CaptureSession>(
      setup_.source, [this](capture::Report report) { Deliver(std::move(report)); });
}

// The session goes first, while the mutex, the pending report and the widgets that its callback
// reaches through `this` still exist. Left to the members' own destruction, that would depend on
// the order of their declaration.
PictureWindow::~PictureWindow() { session_.reset(); }

// Called by the session, possibly from another thread, so it touches no widget and keeps to what
// the mutex guards.
void PictureWindow::Deliver(capture::Report report) {
  std::lock_guard lock(pending_mutex_);
  // A state change is never replaced by a plain frame: the newest frame keeps the newest state.
  pending_ = std::move(report);
  // One posted call is enough, as it takes whatever is newest when it runs. If five reports come
  // in while the window is busy, TakeReport() runs once and gets the fifth; the event queue cannot
  // fill up with old frames.
  if (posted_) return;
  posted_ = true;
  // Queued, so that it runs in the window's thread and after the lock here is released. Qt drops
  // the call if the window is destroyed before.
  QMetaObject::invokeMethod(this, &PictureWindow::TakeReport, Qt::QueuedConnection);
}

void PictureWindow::TakeReport() {
  std::optional<capture::Report> report;
  {
    std::lock_guard lock(pending_mutex_);
    // Taking the report and clearing `posted_` belong under one lock: a report arriving after it
    // finds the flag cleared and posts a new call, so none is left lying.
    std::swap(report, pending_);
    posted_ = false;
  }
  // Applied outside the lock, so that the session does not have to wait in Deliver() while widgets
  // are updated.
  if (report) Apply(std::move(*report));
}

void PictureWindow::Apply(capture::Report report) {
  // Both comparisons need the old `info_` and must come before it is overwritten. The lists are
  // rebuilt on a change only, since doing so at every frame would disturb a user who is just
  // choosing.
  const bool choices_changed =
      report.info.inputs.size() != info_.inputs.size() || report.info.input != info_.input ||
      report.info.standards.size() != info_.standards.size() ||
      report.info.standard != info_.standard || report.info.device != info_.device;
  const bool device_changed =
      report.info.device != info_.device || report.info.description != info_.description;
  state_ = report.state;
  state_text_ = QString::fromStdString(report.text);
  info_ = std::move(report.info);
  // A report may carry a state without a frame. The last picture and its figures then stay, unless
  // the state below clears them.
  if (report.frame != nullptr) {
    measured_fps_ = report.measured_fps;
    live_figures_ = report.figures;
    // The frame is moved into the view, which is why the label asks the view for it and not the
    // report.
    live_->SetFrame(std::move(report.frame));
    live_histogram_->SetFigures(live_figures_);
    live_figures_label_->setText(
        QStringLiteral("Region: %1\n").arg(RegionText(live_figures_.region, live_->frame().get())) +
        FiguresText(live_figures_));
  }
  // Clears the live side alone. A held frame keeps its picture and figures and can still be saved
  // after the device is gone.
  if (state_ == State::kFailed || state_ == State::kLost) {
    live_->SetFrame(nullptr);
    live_figures_ = {};
    live_histogram_->SetFigures({});
    live_figures_label_->setText(FiguresText({}));
  }
  // Runs after `info_` has been replaced, as do the texts below, because they all read it.
  if (choices_changed) UpdateChoices();
  if (device_changed) {
    device_label_->setText(device_text());
    // Also where a user who started the panel from a terminal looks.
    if (!info_.device.empty())
      std::cerr << "brelin-controller: " << device_text().toStdString() << std::endl;
  }
  ShowStatus();
}

// Reads for example "Picture from /dev/video0 (Grabber), " followed by how it was chosen. Before a
// device is known, the latter stands alone.
QString PictureWindow::device_text() const {
  if (info_.device.empty()) return setup_.how_chosen;
  QString line = QStringLiteral("Picture from %1").arg(QString::fromStdString(info_.device));
  if (!info_.description.empty()) {
    line += QStringLiteral(" (%1)").arg(QString::fromStdString(info_.description));
  }
  return line + QStringLiteral(", ") + setup_.how_chosen;
}

QString PictureWindow::status_text() const {
  switch (state_) {
    case State::kOpening:
      return QStringLiteral("Opening the video device...");
    // These states bring their own explanation in the report's text.
    case State::kFailed:
    case State::kLost:
    case State::kNoSignal:
      return state_text_;
    case State::kStreaming:
      break;
  }
  QString text = QString::fromStdString(info_.format);
  // Rates that are not known yet are left out. With both known, the format is followed by ", 24.98
  // frames/s (the standard's 25.00)".
  if (measured_fps_ > 0) text += QStringLiteral(", %1 frames/s").arg(measured_fps_, 0, 'f', 2);
  if (info_.nominal_fps > 0) {
    text += QStringLiteral(" (the standard's %1)").arg(info_.nominal_fps, 0, 'f', 2);
  }
  return text;
}

void PictureWindow::ShowStatus() { status_label_->setText(status_text()); }

void PictureWindow::UpdateChoices() {
  // Makes the handlers of both boxes ignore what happens while the lists are rebuilt, so that
  // filling them cannot send a choice to the session.
  updating_choices_ = true;
  input_->clear();
  for (const capture::Input& input : info_.inputs) {
    input_->addItem(QString::fromStdString(input.name), input.index);
  }
  // An input that is not in the list gives -1, which leaves the box without a selection.
  input_->setCurrentIndex(input_->findData(info_.input));
  input_->setEnabled(info_.inputs.size() > 1);
  standard_->clear();
  for (const capture::Standard& standard : info_.standards) {
    // Stored as qulonglong, the type that the search below and the handler's toULongLong() work
    // with.
    standard_->addItem(QString::fromStdString(standard.name),
                       QVariant::fromValue<qulonglong>(standard.id));
  }
  int current = standard_->findData(QVariant::fromValue<qulonglong>(info_.standard));
  if (current < 0) {
    // A driver reports the standard it runs as a set of bits; the first listed one inside it.
    for (std::size_t i = 0; i < info_.standards.size(); ++i) {
      // True when all bits of the listed standard are in the reported set. With 6 reported and 1
      // and 2 listed, 1 fails (1 & 6 is 0) and 2 matches. An id of 0 would match every set and is
      // therefore excluded.
      if ((info_.standards[i].id & info_.standard) == info_.standards[i].id &&
          info_.standards[i].id != 0) {
        current = static_cast<int>(i);
        break;
      }
    }
  }
  standard_->setCurrentIndex(current);
  standard_->setEnabled(info_.standards.size() > 1);
  updating_choices_ = false;
}

// The one place where a region takes effect, for the mouse, the arrow keys, the Whole Picture
// button and a new hold. An empty region stands for the whole picture.
void PictureWindow::SetRegion(const Region& region) {
  live_->SetRegion(region);
  held_->SetRegion(region);
  session_->SetRegion(region);
  // The session measures live frames and its figures come with a later report. The held frame no
  // longer passes through it and has to be measured here.
  if (held_->frame() != nullptr) {
    held_figures_ = capture::Measure(*held_->frame(), region);
    held_histogram_->SetFigures(held_figures_);
    held_figures_label_->setText(
        QStringLiteral("Region: %1\n").arg(RegionText(held_figures_.region, held_->frame().get())) +
        FiguresText(held_figures_));
  }
}

void PictureWindow::SetHold(bool hold) {
  // Brings the button in line when this is called directly. setChecked() sends `toggled`, which
  // runs SetHold() once more; the button matches by then, so it goes no deeper.
  if (hold_->isChecked() != hold) hold_->setChecked(hold);
  if (hold && live_->frame() != nullptr) {
    // Both views share the one frame, without a copy. The next live frame replaces the live view's
    // pointer only, and the held view keeps this one alive.
    held_->SetFrame(live_->frame());
    held_caption_->setText(
        QStringLiteral("Held at %1")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"))));
    held_panel_->show();
    // Has to follow SetFrame(): it is what measures the held frame and fills its histogram and
    // label, for the region now set in the live view.
    SetRegion(live_->region());
  } else {
    // Without a held frame, SetRegion() stops measuring it and SaveSnapshot() goes back to the
    // live picture.
    held_->SetFrame(nullptr);
    held_figures_ = {};
    held_panel_->hide();
    if (hold) hold_->setChecked(false);  // nothing to hold yet
  }
}

void PictureWindow::ShowMessage(const QString& text) { message_label_->setText(text); }

void PictureWindow::ChooseSnapshotFile() {
  // A chooser set from outside takes the place of the dialog; an empty path from it means that
  // nothing is saved.
  if (choose_file_) {
    const QString path = choose_file_();
    if (!path.isEmpty()) SaveSnapshot(path);
    return;
  }
  // Not waited for: the panel may be in the middle of a camera operation, which must not wait
  // for the user to pick a file.
  auto* chooser = new QFileDialog(this, QStringLiteral("Save Snapshot"));
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  chooser->setAcceptMode(QFileDialog::AcceptSave);
  chooser->setNameFilter(QStringLiteral("PNG images (*.png)"));
  // A name typed without an ending gets one: "shot" becomes "shot.png".
  chooser->setDefaultSuffix(QStringLiteral("png"));
  chooser->selectFile(
      QStringLiteral("brelin-%1.png")
          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
  connect(chooser, &QFileDialog::fileSelected, this,
          [this](const QString& path) { SaveSnapshot(path); });
  // Returns at once, and the dialog deletes itself when closed. Without a hold, the frame saved is
  // the live one at the moment the file is chosen, not the one on screen when the button was
  // pressed.
  chooser->open();
}

bool PictureWindow::SaveSnapshot(const QString& path) {
  // This shared pointer keeps the frame alive for the whole function, whatever the views show
  // meanwhile.
  const std::shared_ptr<const Frame> frame =
      held_->frame() != nullptr ? held_->frame() : live_->frame();
  if (frame == nullptr) {
    ShowMessage(QStringLiteral("%1: not saved, there is no picture yet").arg(path));
    return false;
  }
  // A real copy, since ImageOf() just refers to the frame's bytes and the image is given texts of
  // its own below.
  QImage image = ImageOf(*frame).copy();
  // Chosen by the same test as the frame above. The two must stay alike, or the file would carry
  // figures of another picture.
  const Figures& figures = held_->frame() != nullptr ? held_figures_ : live_figures_;
  image.setText(QStringLiteral("Software"),
                QStringLiteral("brelin-controller %1").arg(QString::fromUtf8(kVersion)));
  // Both text callbacks are optional; without one, its entry is missing from the file. They are
  // called now, so the texts give the camera's cached state at the time of saving.
  if (setup_.camera_text)
    image.setText(QStringLiteral("Camera"), QString::fromStdString(setup_.camera_text()));
  image.setText(QStringLiteral("Source"), device_text());
  image.setText(QStringLiteral("Format"), QString::fromStdString(info_.format));
  image.setText(QStringLiteral("Creation Time"),
                QDateTime::currentDateTime().toString(Qt::ISODate));
  image.setText(QStringLiteral("Figures"),
                QStringLiteral("Region: %1\n").arg(RegionText(figures.region, frame.get())) +
                    FiguresText(figures));
  if (setup_.profile_text)
    image.setText(QStringLiteral("Settings"), QString::fromStdString(setup_.profile_text()));
  // The format is fixed, so the file is a PNG whatever ending the path has.
  QImageWriter writer(path, "png");
  // A failed write is shown in the window's message line with the writer's reason and returned as
  // false; no message box interrupts the panel.
  if (!writer.write(image)) {
    ShowMessage(QStringLiteral("%1: not saved, %2").arg(path, writer.errorString()));
    return false;
  }
  ShowMessage(QStringLiteral("Saved %1").arg(path));
  return true;
}

}  // namespace brelin
