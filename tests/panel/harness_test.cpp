// The harness itself: a start reads the camera, and a typed value reaches it.
#include <gtest/gtest.h>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

TEST(Harness, StartReadsEveryReadableRegisterAndWritesNothing) {
  PanelHarness panel;
  panel.Start();
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_GE(panel.Reads().size(), 30u);
  EXPECT_EQ(panel.Text(kBusAddressField), "70");
}

}  // namespace
}  // namespace brelin::testing
