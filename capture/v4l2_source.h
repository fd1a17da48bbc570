// V4L2 video grabbers through libv4l2 and libv4lconvert: finding them, and capturing from one.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/source.h"

struct v4lconvert_data;

namespace brelin::capture {

// One video device node and what it is.
struct VideoDevice {
  std::string path;      // "/dev/video0"
  std::string driver;    // "usbtv"
  std::string card;      // "USBTV007 Video Grabber"
  std::string bus;       // "usb-0000:00:14.0-1"
  bool capture = false;  // takes video capture (not metadata or output only)
  std::string error;     // why it could not be asked, for a node that did not open
  // "/dev/video0: usbtv, USBTV007 Video Grabber (usb-0000:00:14.0-1), video capture".
  std::string Describe() const;
};

// The video4linux nodes in number order (video2 before video10), each asked what it is.
std::vector<VideoDevice> ListVideoDevices(const std::string& sysfs_dir = "/sys/class/video4linux",
                                          const std::string& dev_dir = "/dev");

// Asks one node what it is.
VideoDevice ProbeVideoDevice(const std::string& path);

// BRELIN_VIDEO_DEVICE, or nothing when unset or empty.
std::optional<std::string> VideoDeviceFromEnvironment();

class V4l2Source : public FrameSource {
 public:
  // `native`: the pixel format to ask the device for (a fourcc), instead of the one libv4lconvert
  // finds best; for tests of the conversion a grabber needs.
  explicit V4l2Source(std::string path, std::uint32_t native = 0);
  ~V4l2Source() override;
  V4l2Source(const V4l2Source&) = delete;
  V4l2Source& operator=(const V4l2Source&) = delete;

  bool Open(std::string& error) override;
  const SourceInfo& info() const override { return info_; }
  ReadStatus Read(Frame& frame, int timeout_ms, std::string& error) override;
  bool SelectInput(int index, std::string& error) override;
  bool SelectStandard(std::uint64_t id, std::string& error) override;
  Signal signal() override;

  // The pixel format the device itself delivers ("YUYV"), after Open.
  const std::string& native_format() const { return native_format_; }

 private:
  struct Buffer {
    void* start = nullptr;
    std::size_t length = 0;
  };

  bool Xioctl(unsigned long request, void* argument, const char* what, std::string& error);
  void ReadInputsAndStandards();
  bool Negotiate(std::string& error);
  bool StartStreaming(std::string& error);
  void StopStreaming();
  void Close();

  std::string path_;
  std::uint32_t forced_native_ = 0;
  int fd_ = -1;
  v4lconvert_data* convert_ = nullptr;
  SourceInfo info_;
  std::string native_format_;
  std::vector<Buffer> buffers_;
  bool streaming_ = false;
  // The negotiated formats: what the device sends and the RGB24 the frames are made of.
  std::uint32_t source_fourcc_ = 0;
  v4l2_format source_format_{};
  v4l2_format dest_format_{};
  std::vector<std::uint8_t> converted_;
  Range range_ = Range::kStudio;
};

}  // namespace brelin::capture
