// The panel on a camera whose bus can fail at any chosen call, what a refresh must leave behind
// when it does, and a look at every control of the dialog at once.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_injector.h"
#include "link/camera_link.h"
#include "link/register_map.h"
#include "panel/combo_box.h"
#include "panel/layout.h"
#include "panel_harness.h"

namespace brelin::testing {

// The register byte of every slot with a register, by slot (slot 33 has none).
using SlotValues = std::array<std::uint8_t, kMapRows>;

// The panel test harness with a fault injector between its camera and its trace.
class FaultyPanel {
 public:
  explicit FaultyPanel(const std::string& registers = "",
                       std::vector<std::uint8_t> addresses = {0x70})
      : harness_(registers, "", std::move(addresses), std::nullopt,
                 [this](std::unique_ptr<Adapter> camera) {
                   auto injector = std::make_unique<FaultInjector>(std::move(camera));
                   injector_ = injector.get();
                   return injector;
                 }) {}

  PanelHarness& operator*() { return harness_; }
  PanelHarness* operator->() { return &harness_; }
  FaultInjector& injector() { return *injector_; }

  // Gives every register of the map the value of its slot.
  void SetCamera(const SlotValues& values) {
    for (const RegisterDescriptor& row : kRegisterMap) {
      harness_.camera().SetRegister(row.register_address, values[row.slot]);
    }
  }
  std::array<std::uint8_t, kCacheSlots> Cache() const {
    std::array<std::uint8_t, kCacheSlots> cache{};
    for (int slot = 0; slot < kCacheSlots; ++slot) cache[slot] = harness_.Cached(slot);
    return cache;
  }

 private:
  FaultInjector* injector_ = nullptr;
  PanelHarness harness_;
};

// The gain pair the white-balance display reads again for a mode code, as the mode table gives
// it; the two codes without an item show the first pair, as push-to-white leaves it.
inline std::array<int, 2> GainPairOfMode(std::uint8_t code) {
  switch (code & 7) {
    case 2:
      return {RedGain2, BlueGain2};
    case 3:
      return {RedGain3, BlueGain3};
    default:
      return {RedGain1, BlueGain1};
  }
}

struct RefreshOutcome {
  std::array<std::uint8_t, kCacheSlots> cache;
  std::vector<std::string> messages;
  std::vector<std::uint8_t> reads;  // registers requested, failed requests included
  long data_calls = 0;
  bool read_all_failed = false;
};

// What a refresh does, from the register map's rules: reads every readable row in map order and
// stops at the first failed call with the read-all message; then reads the gain pair of the
// cached mode again, each failed read showing its own messages and leaving its slot alone.
// `fails(i)` says whether data call i of the refresh fails.
template <typename Fails>
RefreshOutcome ExpectedRefresh(const std::array<std::uint8_t, kCacheSlots>& before,
                               const SlotValues& camera, AdapterStatus status, Fails fails) {
  RefreshOutcome outcome{before, {}, {}, 0, false};
  // One register read: the request, then the receive only if the request went through.
  auto read = [&](int slot) {
    outcome.reads.push_back(kRegisterMap[slot].register_address);
    bool failed = fails(outcome.data_calls++);
    if (!failed) failed = fails(outcome.data_calls++);
    if (failed) {
      for (const std::string& text : BusErrorMessages(status)) outcome.messages.push_back(text);
    }
    return !failed;
  };
  for (const RegisterDescriptor& row : kRegisterMap) {
    if (row.readable != 0 && !read(row.slot)) {
      outcome.messages.push_back(kReadAllFailedMessage);
      outcome.read_all_failed = true;
      break;
    }
    outcome.cache[row.slot] = row.readable != 0 ? camera[row.slot] : 0;
  }
  for (int slot : GainPairOfMode(outcome.cache[ShutterWbMode])) {
    if (read(slot)) outcome.cache[slot] = camera[slot];
  }
  return outcome;
}

// One line per control: what it shows and whether it is enabled and shown.
inline std::map<int, std::string> Snapshot(CMyBrelin_ControllerDlg& dialog) {
  std::map<int, std::string> states;
  for (const ControlRow& row : DialogLayout()) {
    if (row.id == kNoId) continue;
    QWidget* widget = dialog.Control(row.id);
    if (widget == nullptr) continue;
    std::string state;
    if (QLineEdit* edit = dialog.Edit(row.id)) {
      state = "text '" + edit->text().toStdString() + "'";
    } else if (QSlider* slider = dialog.Slider(row.id)) {
      state = "at " + std::to_string(slider->value()) + " of " + std::to_string(slider->minimum()) +
              ".." + std::to_string(slider->maximum());
    } else if (QCheckBox* box = dialog.CheckBox(row.id)) {
      state = box->isChecked() ? "checked" : "clear";
    } else if (CloseUpComboBox* combo = dialog.Combo(row.id)) {
      state = "item " + std::to_string(combo->currentIndex());
    }
    state += widget->isEnabled() ? ", enabled" : ", disabled";
    state += widget->isHidden() ? ", hidden" : ", shown";
    states[row.id] = state;
  }
  return states;
}

// The controls whose states differ, as "ID: this / reference".
inline std::vector<std::string> Differences(const std::map<int, std::string>& shown,
                                            const std::map<int, std::string>& reference,
                                            const std::set<int>& ignored = {}) {
  std::vector<std::string> differences;
  for (const auto& [id, state] : reference) {
    if (ignored.count(id) != 0) continue;
    auto it = shown.find(id);
    const std::string other = it == shown.end() ? "missing" : it->second;
    if (other != state) differences.push_back(std::to_string(id) + ": " + other + " / " + state);
  }
  return differences;
}

// The register string of a camera that holds `values` (for PanelHarness).
inline std::string RegisterString(const std::array<std::uint8_t, kCacheSlots>& values) {
  std::string text;
  char piece[8];
  for (const RegisterDescriptor& row : kRegisterMap) {
    std::snprintf(piece, sizeof piece, "%02x=%02x", row.register_address, values[row.slot]);
    text += (text.empty() ? "" : ",") + std::string(piece);
  }
  return text;
}

// The statuses every sweep tries: NACK (two boxes), device not found, timeout, and two that
// the table does not list (the default row, a negative code among them).
inline constexpr AdapterStatus kSweepStatuses[] = {14, 22, 4, 1, static_cast<AdapterStatus>(-1)};

}  // namespace brelin::testing
