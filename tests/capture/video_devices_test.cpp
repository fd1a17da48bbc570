// Finding grabbers: the nodes under a sysfs directory, each said for what it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "capture/v4l2_source.h"
#include "tests/support/temp_dir.h"

namespace brelin::capture {
namespace {

class VideoDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "sys");
    std::filesystem::create_directories(root_ / "dev");
  }
  // root_ is initialised from dir_, and members are initialised in the order they are declared, so
  // dir_ has to stay first. Each test gets its own fixture object and so its own directory.
  const brelin::testing::TempDir dir_{"brelin-video"};
  const std::filesystem::path& root_ = dir_.path();
};

TEST_F(VideoDevices, NoneFound) {
  EXPECT_TRUE(ListVideoDevices((root_ / "sys").string(), (root_ / "dev").string()).empty());
}

TEST_F(VideoDevices, NodesInNumberOrderEachSaidForWhatItIs) {
  // Sorted as text, video10 would come before video2; the list must follow the numbers. vbi0 must
  // not appear at all, hence two devices from three directories.
  for (const char* name : {"video10", "video2", "vbi0"}) {
    std::filesystem::create_directories(root_ / "sys" / name);
  }
  // video2 is a plain file where a node should be; video10 has no node at all.
  std::ofstream(root_ / "dev" / "video2") << "x";
  const auto devices = ListVideoDevices((root_ / "sys").string(), (root_ / "dev").string());
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].path, (root_ / "dev" / "video2").string());
  EXPECT_EQ(devices[0].Describe(),
            devices[0].path + ": not a video device (no character device node)");
  EXPECT_FALSE(devices[0].capture);
  EXPECT_EQ(devices[1].Describe(), devices[1].path + ": cannot open: No such file or directory");
}

TEST(VideoDevice, ACharacterDeviceThatIsNoV4l2Device) {
  // /dev/null is a character device that can be opened, so it gets past the failures of the
  // previous test and is turned down only as not being V4L2.
  const VideoDevice device = ProbeVideoDevice("/dev/null");
  EXPECT_FALSE(device.capture);
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the rest
  // of the message open.
  EXPECT_EQ(device.Describe().rfind("/dev/null: not a V4L2 device", 0), 0u) << device.Describe();
}

TEST(V4l2Source, OpeningNoGrabberSaysWhy) {
  V4l2Source source("/dev/null");
  std::string error;
  EXPECT_FALSE(source.Open(error));
  EXPECT_EQ(error.rfind("/dev/null: not a V4L2 device", 0), 0u) << error;
}

}  // namespace
}  // namespace brelin::capture
