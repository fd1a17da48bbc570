// Connect with every data call of the refresh failing in turn, and with the camera vanishing at
// every pause of it: the refresh completes, shows exactly the link's messages, leaves the cache
// as the register map's rules say, and every control shows that cache.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "reliability_fixture.h"

namespace brelin::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// What the camera holds at the refresh before the one that fails, and at the failing one: every
// slot differs between the two and from the register map's defaults, and the two white-balance
// modes read different gain pairs again (2: the second pair, 3: the third).
SlotValues Values(int base, int step, std::uint8_t mode_byte) {
  SlotValues values{};
  for (int slot = 0; slot < kMapRows; ++slot) {
    values[slot] = static_cast<std::uint8_t>(base + step * slot);
  }
  values[ShutterWbMode] = mode_byte;
  return values;
}
const SlotValues kEarlier = Values(0x10, 3, 0x7A);
const SlotValues kLater = Values(0x91, 2, 0x13);

std::array<std::uint8_t, kCacheSlots> CacheOfCamera(const SlotValues& camera) {
  std::array<std::uint8_t, kCacheSlots> cache{};
  for (const RegisterDescriptor& row : kRegisterMap) {
    cache[row.slot] = row.readable != 0 ? camera[row.slot] : 0;
  }
  cache[CameraBusAddress] = kDefaultBusAddress;
  return cache;
}

SlotValues CameraOfCache(const std::array<std::uint8_t, kCacheSlots>& cache) {
  SlotValues camera{};
  std::copy_n(cache.begin(), kMapRows, camera.begin());
  return camera;
}

std::string StatusName(AdapterStatus status) {
  return std::to_string(static_cast<std::int16_t>(status));
}

// The panel under test and a second one that shows, after a clean refresh, what the first must.
class PanelPair : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_->Start();
    reference_->Start();
  }

  // A clean Connect with the camera at `camera`; the cache must then hold exactly that.
  void CleanConnect(const SlotValues& camera) {
    panel_.SetCamera(camera);
    panel_.injector().PassAll();
    panel_->on_pause = nullptr;
    panel_->Clear();
    panel_->Click(kConnectButton);
    ASSERT_EQ(panel_.Cache(), CacheOfCamera(camera));
    ASSERT_THAT(panel_->Messages(), IsEmpty());
    ASSERT_EQ(panel_->Text(kBusAddressField).toStdString(), "70");
  }

  // Every result of a failed or clean Connect that the rules fix.
  void ExpectOutcome(const RefreshOutcome& expected) {
    EXPECT_EQ(panel_.Cache(), expected.cache);
    EXPECT_THAT(panel_->Messages(), ElementsAreArray(expected.messages));
    EXPECT_EQ(panel_->Reads(), expected.reads);
    EXPECT_THAT(panel_->Writes(), IsEmpty()) << "a refresh writes nothing";
    EXPECT_EQ(panel_->camera().open_handles(), 0);
    EXPECT_EQ(panel_->Text(kBusAddressField).toStdString(), expected.read_all_failed ? "XX" : "70");
    // Every control shows the cache: the same as a clean refresh from a camera that holds it.
    reference_.SetCamera(CameraOfCache(expected.cache));
    reference_->Click(kConnectButton);
    EXPECT_THAT(
        Differences(Snapshot(panel_->dialog()), Snapshot(reference_->dialog()), {kBusAddressField}),
        IsEmpty());
  }

  FaultyPanel panel_;
  FaultyPanel reference_;
};

class RefreshSweep : public PanelPair, public ::testing::WithParamInterface<AdapterStatus> {};

TEST_P(RefreshSweep, EveryDataCallFailsInTurn) {
  const AdapterStatus status = GetParam();
  ASSERT_NO_FATAL_FAILURE(CleanConnect(kEarlier));
  const auto earlier = panel_.Cache();
  const RefreshOutcome clean = ExpectedRefresh(earlier, kLater, status, [](long) { return false; });
  ASSERT_NO_FATAL_FAILURE(CleanConnect(kLater));
  // 30 readable rows and the gain pair again, a request and a receive each.
  ASSERT_EQ(panel_.injector().data_calls(), clean.data_calls);
  ASSERT_EQ(clean.data_calls, 64);

  for (long call = 0; call < clean.data_calls; ++call) {
    SCOPED_TRACE("data call " + std::to_string(call) + " fails with " + StatusName(status));
    ASSERT_NO_FATAL_FAILURE(CleanConnect(kEarlier));
    panel_.SetCamera(kLater);
    panel_.injector().FailAt(call, status);
    panel_->Clear();
    panel_->Click(kConnectButton);
    ASSERT_TRUE(panel_.injector().fired());
    ExpectOutcome(ExpectedRefresh(earlier, kLater, status, [call](long i) { return i == call; }));
  }
  // Connect with the camera answering again brings everything back.
  ASSERT_NO_FATAL_FAILURE(CleanConnect(kLater));
  std::printf("[ counts   ] refresh fault points tried with status %s: %ld\n",
              StatusName(status).c_str(), clean.data_calls);
}

INSTANTIATE_TEST_SUITE_P(Statuses, RefreshSweep, ::testing::ValuesIn(kSweepStatuses),
                         [](const ::testing::TestParamInfo<AdapterStatus>& info) {
                           const int code = static_cast<std::int16_t>(info.param);
                           return code < 0 ? "Minus" + std::to_string(-code)
                                           : "Status" + std::to_string(code);
                         });

class VanishingCamera : public PanelPair {};

// The camera drops off the bus during one pause of the refresh (every pause in turn) and comes
// back before the next Connect.
TEST_F(VanishingCamera, AtEveryPauseOfARefreshAndBackBeforeConnect) {
  ASSERT_NO_FATAL_FAILURE(CleanConnect(kEarlier));
  const auto earlier = panel_.Cache();
  ASSERT_NO_FATAL_FAILURE(CleanConnect(kLater));
  const std::size_t pauses = panel_->Pauses().size();
  ASSERT_GT(pauses, 60u);

  for (std::size_t vanish_at = 0; vanish_at < pauses; ++vanish_at) {
    SCOPED_TRACE("camera gone from pause " + std::to_string(vanish_at));
    ASSERT_NO_FATAL_FAILURE(CleanConnect(kEarlier));
    panel_.SetCamera(kLater);
    panel_.injector().PassAll();
    std::size_t seen = 0;
    long first_failing = -1;
    panel_->on_pause = [&](int) {
      if (seen++ != vanish_at) return;
      first_failing = panel_.injector().data_calls();
      panel_->camera().SetAddresses({});
    };
    panel_->Clear();
    panel_->Click(kConnectButton);
    panel_->on_pause = nullptr;
    ASSERT_GE(first_failing, 0);
    // Nobody acknowledges any more: from that point on every call fails with a NACK.
    ExpectOutcome(ExpectedRefresh(earlier, kLater, kStatusNack,
                                  [first_failing](long i) { return i >= first_failing; }));
    panel_->camera().SetAddresses({0x70});
    ASSERT_NO_FATAL_FAILURE(CleanConnect(kLater));
    ExpectOutcome(ExpectedRefresh(earlier, kLater, 0, [](long) { return false; }));
  }
  std::printf("[ counts   ] vanishing points tried: %zu\n", pauses);
}

}  // namespace
}  // namespace brelin::testing
