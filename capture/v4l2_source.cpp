// Capture from a V4L2 node: libv4l2 for the device calls (and its plugins), libv4lconvert to turn
// whatever the grabber sends into RGB24, mmap streaming with four buffers.
#include "capture/v4l2_source.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <libv4lconvert.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace brelin::capture {
namespace {

// Finds V4L2 capture nodes and streams pictures from one of them as full-range RGB with luma
// codes. Open probes the node, attaches libv4l2 and libv4lconvert to one descriptor, reads inputs
// and standards, settles the format in Negotiate and maps and queues the buffers in
// StartStreaming. Read then takes one filled buffer, converts it by the route its pixel format
// calls for, and queues it again. A change of input or standard stops the stream, switches,
// negotiates again and restarts, since the picture size may differ. Close undoes whatever part of
// Open succeeded, so the failure paths rely on it.
constexpr int kBufferCount = 4;

// A fourcc keeps its first character in the lowest byte, so the loop shifts by 0, 8, 16 and 24
// bits. Padding is dropped: 'Y', '1', '6', ' ' becomes "Y16".
std::string FourccText(std::uint32_t fourcc) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((fourcc >> (8 * i)) & 0xff);
    if (c != ' ' && c != '\0') text += c;
  }
  return text;
}

std::string CardText(const std::uint8_t* bytes, std::size_t size) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  // The kernel's text fields have a fixed size, so the length is bounded by the field and does not
  // depend on a terminating zero.
  return std::string(text, strnlen(text, size));
}

// libv4lconvert keeps the video's own range when it turns YUV into RGB; JPEG, RGB and raw Bayer
// sources use all of 0..255.
Range RangeOf(std::uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB565:
    case V4L2_PIX_FMT_SBGGR8:
    case V4L2_PIX_FMT_SGBRG8:
    case V4L2_PIX_FMT_SGRBG8:
    case V4L2_PIX_FMT_SRGGB8:
      return Range::kFull;
    // YUV formats land here, and so does any fourcc not listed above. Packed 4:2:2 gets this value
    // too, but Read does not use it on that route.
    default:
      return Range::kStudio;
  }
}

const char* FieldText(std::uint32_t field) {
  switch (field) {
    case V4L2_FIELD_INTERLACED:
    case V4L2_FIELD_INTERLACED_TB:
    case V4L2_FIELD_INTERLACED_BT:
    case V4L2_FIELD_SEQ_TB:
    case V4L2_FIELD_SEQ_BT:
      // The leading space matters: Negotiate appends this straight after the format name, giving
      // "720x576 YUYV interlaced". Progressive video gets an empty text.
      return " interlaced";
    case V4L2_FIELD_ALTERNATE:
    case V4L2_FIELD_TOP:
    case V4L2_FIELD_BOTTOM:
      return " fields";
    default:
      return "";
  }
}

// The packed 4:2:2 formats analog grabbers send, which we turn into RGB ourselves.
bool IsPackedYuv(std::uint32_t fourcc) {
  return fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_UYVY;
}

std::string Errno(int error) { return std::strerror(error); }

int NodeNumber(const std::string& name) {
  // Walks back over the trailing digits: "video10" stops at 5 and yields 10, while a plain "video"
  // has none and yields -1.
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  return digits == name.size() ? -1 : std::atoi(name.c_str() + digits);
}

}  // namespace

std::string VideoDevice::Describe() const {
  std::ostringstream out;
  out << path << ": ";
  // A failed probe shows only its error, as the driver fields may not have been filled in.
  if (!error.empty()) {
    out << error;
    return out.str();
  }
  out << driver;
  if (!card.empty()) out << ", " << card;
  if (!bus.empty()) out << " (" << bus << ")";
  out << (capture ? ", video capture" : ", no video capture (metadata or output only)");
  return out.str();
}

VideoDevice ProbeVideoDevice(const std::string& path) {
  VideoDevice device;
  device.path = path;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    device.error = "cannot open: " + Errno(errno);
    return device;
  }
  // Checked before the open, so a regular file or a directory gets a plain message and is not
  // opened at all.
  if (!S_ISCHR(status.st_mode)) {
    device.error = "not a video device (no character device node)";
    return device;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because building the message may change errno before the EACCES test below.
    const int error = errno;
    device.error = "cannot open: " + Errno(error);
    if (error == EACCES) device.error += " (add yourself to the group video and log in again)";
    return device;
  }
  v4l2_capability capability{};
  if (ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) {
    device.error = "not a V4L2 device (" + Errno(errno) + ")";
    ::close(fd);
    return device;
  }
  ::close(fd);
  device.driver = CardText(capability.driver, sizeof capability.driver);
  device.card = CardText(capability.card, sizeof capability.card);
  device.bus = CardText(capability.bus_info, sizeof capability.bus_info);
  // `capabilities` describes the whole physical device and `device_caps` just this node. Without
  // the distinction, the metadata node of a webcam would pass for a capture node.
  const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0
                                 ? capability.device_caps
                                 : capability.capabilities;
  // Both bits are required, since StartStreaming works with mapped buffers and cannot use a device
  // that offers read() alone.
  device.capture = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0;
  return device;
}

std::vector<VideoDevice> ListVideoDevices(const std::string& sysfs_dir,
                                          const std::string& dev_dir) {
  std::vector<std::pair<int, std::string>> names;
  std::error_code error;
  // The overload with an error code yields an empty range when the directory cannot be opened, so
  // a system without video devices gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(sysfs_dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) == 0 && NodeNumber(name) >= 0) {
      names.emplace_back(NodeNumber(name), name);
    }
  }
  // Sorts by number first, so video2 comes before video10, which a plain sort by name would
  // reverse.
  std::sort(names.begin(), names.end());
  std::vector<VideoDevice> devices;
  for (const auto& [number, name] : names)
    devices.push_back(ProbeVideoDevice(dev_dir + "/" + name));
  return devices;
}

std::optional<std::string> VideoDeviceFromEnvironment() {
  const char* value = std::getenv("BRELIN_VIDEO_DEVICE");
  // A variable that is set but empty counts as not set.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

V4l2Source::V4l2Source(std::string path, std::uint32_t native)
    : path_(std::move(path)), forced_native_(native) {
  info_.device = path_;
}

V4l2Source::~V4l2Source() { Close(); }

bool V4l2Source::Xioctl(unsigned long request, void* argument, const char* what,
                        std::string& error) {
  int result;
  // A signal can interrupt the call before it has done its work, so EINTR means try again. `error`
  // is written only on failure, which lets callers keep an earlier message.
  do {
    result = v4l2_ioctl(fd_, request, argument);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return true;
  error = path_ + ": " + what + " failed: " + Errno(errno);
  return false;
}

bool V4l2Source::Open(std::string& error) {
  // Lets Open be called again on a source that is already open, without leaking its descriptor or
  // mappings.
  Close();
  const VideoDevice probe = ProbeVideoDevice(path_);
  if (!probe.error.empty()) {
    error = probe.Describe();
    return false;
  }
  if (!probe.capture) {
    error = probe.Describe();
    return false;
  }
  const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path_ + ": cannot open: " + Errno(errno);
    return false;
  }
  // libv4l2 for its device plugins; the conversion is ours to control (and to name).
  fd_ = v4l2_fd_open(fd, V4L2_DISABLE_CONVERSION);
  if (fd_ < 0) {
    ::close(fd);
    error = path_ + ": libv4l2 cannot take the device";
    return false;
  }
  convert_ = v4lconvert_create(fd_);
  if (convert_ == nullptr) {
    error = path_ + ": libv4lconvert cannot take the device";
    Close();
    return false;
  }
  info_.description = probe.driver + ", " + probe.card +
                      (probe.bus.empty() ? std::string() : " (" + probe.bus + ")");
  // Has to come before Negotiate, which takes the frame rate from info_.standard.
  ReadInputsAndStandards();
  if (!Negotiate(error) || !StartStreaming(error)) {
    Close();
    return false;
  }
  return true;
}

void V4l2Source::ReadInputsAndStandards() {
  std::string ignored;
  info_.inputs.clear();
  // The driver ends the list by failing for the first index past it; the bound stops the loop
  // should a driver keep answering.
  for (std::uint32_t index = 0; index < 64; ++index) {
    v4l2_input input{};
    input.index = index;
    if (v4l2_ioctl(fd_, VIDIOC_ENUMINPUT, &input) != 0) break;
    info_.inputs.push_back({.index = static_cast<int>(index),
                            .name = CardText(input.name, sizeof input.name),
                            .has_standards = input.std != 0});
  }
  int current = 0;
  // An input of -1 marks a device that cannot name its current input, and signal() then answers
  // kUnknown.
  info_.input = v4l2_ioctl(fd_, VIDIOC_G_INPUT, &current) == 0 ? current : -1;
  info_.standards.clear();
  info_.standard = 0;
  for (std::uint32_t index = 0; index < 128; ++index) {
    v4l2_standard standard{};
    standard.index = index;
    if (v4l2_ioctl(fd_, VIDIOC_ENUMSTD, &standard) != 0) break;
    info_.standards.push_back(
        {.id = standard.id, .name = CardText(standard.name, sizeof standard.name)});
  }
  v4l2_std_id standard = 0;
  // The standard stays 0 where none are listed, as with a webcam, and Negotiate then falls back on
  // the frame interval.
  if (!info_.standards.empty() && v4l2_ioctl(fd_, VIDIOC_G_STD, &standard) == 0) {
    info_.standard = standard;
  }
}

bool V4l2Source::Negotiate(std::string& error) {
  v4l2_format current{};
  current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (!Xioctl(VIDIOC_G_FMT, &current, "VIDIOC_G_FMT", error)) return false;
  // The size the driver has chosen for the input and standard; RGB24 from whatever it sends.
  dest_format_ = current;
  dest_format_.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  // Line length and image size still describe the driver's own format; zeroed, they are worked out
  // afresh for RGB24.
  dest_format_.fmt.pix.bytesperline = 0;
  dest_format_.fmt.pix.sizeimage = 0;
  source_format_ = {};
  // Fills source_format_ with the device format the library would convert from to reach
  // dest_format_.
  if (v4lconvert_try_format(convert_, &dest_format_, &source_format_) != 0) {
    error = path_ + ": no format the picture can be converted from (" +
            v4lconvert_get_error_message(convert_) + ")";
    return false;
  }
  // Overrides the library's choice but keeps the size and field order the driver reported.
  if (forced_native_ != 0) {
    source_format_ = current;
    source_format_.fmt.pix.pixelformat = forced_native_;
    source_format_.fmt.pix.bytesperline = 0;
    source_format_.fmt.pix.sizeimage = 0;
  }
  if (!Xioctl(VIDIOC_S_FMT, &source_format_, "VIDIOC_S_FMT", error)) return false;
  // VIDIOC_S_FMT may succeed and still put another pixel format in the structure, so success alone
  // does not show that the forced one was taken.
  if (forced_native_ != 0 && source_format_.fmt.pix.pixelformat != forced_native_) {
    error = path_ + ": the device does not send " + FourccText(forced_native_);
    return false;
  }
  // The driver may have adjusted the size: the RGB24 follows what it took.
  dest_format_.fmt.pix.width = source_format_.fmt.pix.width;
  dest_format_.fmt.pix.height = source_format_.fmt.pix.height;
  // The second attempt recomputes the RGB24 layout for the final size. Its source goes into a
  // throwaway, because source_format_ must keep what the driver really accepted: Read takes stride
  // and height from it.
  v4l2_format source_again{};
  if (v4lconvert_try_format(convert_, &dest_format_, &source_again) != 0) {
    error = path_ + ": " + v4lconvert_get_error_message(convert_);
    return false;
  }
  source_fourcc_ = source_format_.fmt.pix.pixelformat;
  native_format_ = FourccText(source_fourcc_);
  range_ = RangeOf(source_fourcc_);
  // Sized only now, from the final layout, so that one whole converted picture fits.
  converted_.resize(dest_format_.fmt.pix.sizeimage);

  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  info_.nominal_fps = 0;
  // The driver reports seconds per frame, so the fraction is turned over: 1/30 becomes 30 frames a
  // second. A zero numerator would mean no usable value and leaves the rate at 0.
  if (v4l2_ioctl(fd_, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator != 0) {
    info_.nominal_fps = static_cast<double>(parm.parm.capture.timeperframe.denominator) /
                        parm.parm.capture.timeperframe.numerator;
  }
  if (info_.standard != 0) {
    // A TV standard fixes the rate and overrides the reported interval: 525-line standards run at
    // 30000/1001, about 29.97, and the others at 25.
    info_.nominal_fps = (info_.standard & V4L2_STD_525_60) != 0 ? 30000.0 / 1001.0 : 25.0;
  }
  std::ostringstream format;
  format << source_format_.fmt.pix.width << "x" << source_format_.fmt.pix.height << " "
         << native_format_ << FieldText(source_format_.fmt.pix.field);
  if (IsPackedYuv(source_fourcc_)) {
    format << ", BT.601 to RGB";
  } else if (source_fourcc_ != V4L2_PIX_FMT_RGB24) {
    format << ", converted to RGB24 by libv4lconvert";
  }
  info_.format = format.str();
  return true;
}

bool V4l2Source::StartStreaming(std::string& error) {
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (!Xioctl(VIDIOC_REQBUFS, &request, "VIDIOC_REQBUFS", error)) return false;
  // The driver may grant more or fewer buffers than asked for, so the code below goes by
  // request.count and not by kBufferCount.
  if (request.count == 0) {
    error = path_ + ": the driver gave no buffers";
    return false;
  }
  // Gives each buffer an entry before any is mapped. If a later step fails, StopStreaming skips
  // those without a start address and unmaps the rest.
  buffers_.assign(request.count, {});
  for (std::uint32_t index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (!Xioctl(VIDIOC_QUERYBUF, &buffer, "VIDIOC_QUERYBUF", error)) return false;
    void* start =
        v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
    if (start == MAP_FAILED) {
      error = path_ + ": mmap failed: " + Errno(errno);
      return false;
    }
    // Recorded before the buffer is queued, so that a failing VIDIOC_QBUF still leaves the mapping
    // where StopStreaming finds it.
    buffers_[index] = {.start = start, .length = buffer.length};
    if (!Xioctl(VIDIOC_QBUF, &buffer, "VIDIOC_QBUF", error)) return false;
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Started once all buffers are queued, so the driver has somewhere to put the first frames.
  if (!Xioctl(VIDIOC_STREAMON, &type, "VIDIOC_STREAMON", error)) return false;
  streaming_ = true;
  return true;
}

// Works from any stage of a failed start: each step looks at what was actually set up. Results are
// ignored, since an unplugged device refuses these calls and the cleanup must go on.
void V4l2Source::StopStreaming() {
  if (fd_ < 0) return;
  if (streaming_) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    v4l2_ioctl(fd_, VIDIOC_STREAMOFF, &type);
    streaming_ = false;
  }
  for (const Buffer& buffer : buffers_) {
    // Unmapping comes before the buffers are given back, as a driver may refuse to free buffers
    // that are still mapped.
    if (buffer.start != nullptr) v4l2_munmap(buffer.start, buffer.length);
  }
  if (!buffers_.empty()) {
    // The count stays 0, which asks the driver to free its buffers. While they exist it may refuse
    // a new format, input or standard with EBUSY.
    v4l2_requestbuffers request{};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    v4l2_ioctl(fd_, VIDIOC_REQBUFS, &request);
  }
  buffers_.clear();
}

// May be called repeatedly, because each member is reset once released. The converter goes before
// the descriptor it was created on.
void V4l2Source::Close() {
  StopStreaming();
  if (convert_ != nullptr) {
    v4lconvert_destroy(convert_);
    convert_ = nullptr;
  }
  if (fd_ >= 0) {
    v4l2_close(fd_);
    fd_ = -1;
  }
}

ReadStatus V4l2Source::Read(Frame& frame, int timeout_ms, std::string& error) {
  // Also reached after SelectInput or SelectStandard failed to restart the stream: the source then
  // reports itself lost until it is opened again or a later switch succeeds.
  if (fd_ < 0 || !streaming_) {
    error = path_ + ": not streaming";
    return ReadStatus::kLost;
  }
  pollfd poll_fd{.fd = fd_, .events = POLLIN, .revents = 0};
  const int ready = poll(&poll_fd, 1, timeout_ms);
  if (ready < 0) {
    // An interrupted wait says nothing about the device, so it counts as a timeout and the caller
    // can simply read again.
    if (errno == EINTR) return ReadStatus::kTimeout;
    error = path_ + ": poll failed: " + Errno(errno);
    return ReadStatus::kLost;
  }
  if (ready == 0) return ReadStatus::kTimeout;
  // An error flag alone means the device is gone. If POLLIN is set as well, a buffer may still be
  // waiting and the dequeue decides.
  if ((poll_fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (poll_fd.revents & POLLIN) == 0) {
    error = path_ + ": the grabber is gone (disconnected)";
    return ReadStatus::kLost;
  }
  v4l2_buffer buffer{};
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  if (v4l2_ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
    // The descriptor is non-blocking, so a frame that is not there after all gives EAGAIN instead
    // of holding the capture thread beyond its timeout.
    if (errno == EAGAIN || errno == EINTR) return ReadStatus::kTimeout;
    error = path_ + ": the grabber is gone (" + Errno(errno) + ")";
    return ReadStatus::kLost;
  }
  // Taken before the conversion, so a frame stamped with this time does not appear later by the
  // time the conversion takes.
  const std::int64_t dequeued = MonotonicNanoseconds();
  const Buffer& mapped = buffers_[buffer.index];
  const auto* data = static_cast<const std::uint8_t*>(mapped.start);
  const int width = static_cast<int>(source_format_.fmt.pix.width);
  const int height = static_cast<int>(source_format_.fmt.pix.height);
  const int stride = static_cast<int>(source_format_.fmt.pix.bytesperline);
  // The bytes of a complete picture: 720x576 YUYV with 1440 bytes per row makes 829440. The
  // uncompressed routes reject a shorter buffer, whose remaining rows were not filled for this
  // frame.
  const auto whole = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(height);
  bool corrupt = (buffer.flags & V4L2_BUF_FLAG_ERROR) != 0;
  if (!corrupt && IsPackedYuv(source_fourcc_)) {
    corrupt = buffer.bytesused < whole;
    if (!corrupt) {
      frame = FrameFromYuv422(data, width, height, stride, source_fourcc_ == V4L2_PIX_FMT_UYVY);
    }
  } else if (!corrupt && source_fourcc_ == V4L2_PIX_FMT_RGB24) {
    corrupt = buffer.bytesused < whole;
    if (!corrupt) frame = FrameFromRgb24(data, width, height, stride, range_);
  } else if (!corrupt) {
    // The remaining formats may be compressed and vary in length, so there is no fixed size to
    // check; a negative result from the library marks the frame as damaged.
    const int converted = v4lconvert_convert(
        convert_, &source_format_, &dest_format_, const_cast<unsigned char*>(data),
        static_cast<int>(buffer.bytesused), converted_.data(), static_cast<int>(converted_.size()));
    corrupt = converted < 0;
    if (!corrupt) {
      frame = FrameFromRgb24(converted_.data(), static_cast<int>(dest_format_.fmt.pix.width),
                             static_cast<int>(dest_format_.fmt.pix.height),
                             static_cast<int>(dest_format_.fmt.pix.bytesperline), range_);
    }
  }
  if (!corrupt) {
    frame.sequence = buffer.sequence;
    // The driver's capture time where it is on our clock; vivid stamps the frame's scheduled
    // time, ahead of the moment it hands the frame over: the dequeue time then.
    const std::int64_t stamped =
        static_cast<std::int64_t>(buffer.timestamp.tv_sec) * 1'000'000'000 +
        static_cast<std::int64_t>(buffer.timestamp.tv_usec) * 1000;
    const bool monotonic =
        (buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    // Uses the driver's stamp only if it is on the monotonic clock, set, and not later than the
    // dequeue. A stamp 5 ms ahead of `dequeued`, for example, is replaced by `dequeued`.
    frame.captured_ns = monotonic && stamped > 0 && stamped <= dequeued ? stamped : dequeued;
  }
  // Damaged frames go back too, or the driver would run out of buffers after a few of them. The
  // picture has its own vectors by now, so the driver may overwrite the mapping.
  if (v4l2_ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) {
    error = path_ + ": the grabber is gone (" + Errno(errno) + ")";
    return ReadStatus::kLost;
  }
  // A frame the driver marked as damaged, or that did not convert, is skipped like a late one.
  return corrupt ? ReadStatus::kTimeout : ReadStatus::kFrame;
}

bool V4l2Source::SelectInput(int index, std::string& error) {
  if (fd_ < 0) {
    error = path_ + ": not open";
    return false;
  }
  // Buffers must be released first, since a driver may refuse to switch while they are allocated.
  StopStreaming();
  int wanted = index;
  const bool switched = Xioctl(VIDIOC_S_INPUT, &wanted, "VIDIOC_S_INPUT", error);
  // The list of standards belongs to the current input, so it is read again, and before Negotiate,
  // which needs the standard for the frame rate.
  ReadInputsAndStandards();
  // Kept apart so that a refused switch still reports its own reason when the old input starts
  // again. In that case the stream runs on and the result is false; a failed restart replaces the
  // message.
  std::string restart_error;
  if (!Negotiate(restart_error) || !StartStreaming(restart_error)) {
    error = restart_error;
    return false;
  }
  return switched;
}

bool V4l2Source::SelectStandard(std::uint64_t id, std::string& error) {
  if (fd_ < 0) {
    error = path_ + ": not open";
    return false;
  }
  StopStreaming();
  v4l2_std_id wanted = id;
  const bool switched = Xioctl(VIDIOC_S_STD, &wanted, "VIDIOC_S_STD", error);
  v4l2_std_id current = 0;
  // Reads back what the driver holds now, which after a refusal is the old standard. If the query
  // fails, the previous value stays.
  if (v4l2_ioctl(fd_, VIDIOC_G_STD, &current) == 0) info_.standard = current;
  std::string restart_error;
  if (!Negotiate(restart_error) || !StartStreaming(restart_error)) {
    error = restart_error;
    return false;
  }
  return switched;
}

Signal V4l2Source::signal() {
  if (fd_ < 0 || info_.input < 0) return Signal::kUnknown;
  v4l2_input input{};
  input.index = static_cast<std::uint32_t>(info_.input);
  // Enumerating the input again is what refreshes its status bits; the list kept in info_ does not
  // hold them.
  if (v4l2_ioctl(fd_, VIDIOC_ENUMINPUT, &input) != 0) return Signal::kUnknown;
  // An input without power counts as having no signal. kPresent means only that the driver raised
  // neither flag.
  return (input.status & (V4L2_IN_ST_NO_SIGNAL | V4L2_IN_ST_NO_POWER)) != 0 ? Signal::kNone
                                                                            : Signal::kPresent;
}

}  // namespace brelin::capture
