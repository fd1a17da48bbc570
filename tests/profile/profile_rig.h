// A simulated camera behind the bus trace, for the profile tests: what the camera received, in
// order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "link/adapter.h"
#include "link/forwarding_adapter.h"
#include "link/register_map.h"
#include "link/sim_camera.h"
#include "tests/support/camera_traffic.h"
#include "tests/support/sim_camera_rig.h"

namespace brelin::camera::testing {

using brelin::testing::RegisterWrite;
using brelin::testing::W;

// A camera whose registers in `stuck` take no write: the data byte is acknowledged and dropped,
// as a register the camera does not implement behaves.
class StuckRegisters : public ForwardingAdapter {
 public:
  StuckRegisters(std::unique_ptr<Adapter> inner, std::set<std::uint8_t> stuck)
      : ForwardingAdapter(std::move(inner)), stuck_(std::move(stuck)) {}
  AdapterStatus SendSub(AdapterHandle h, int n, int direction, const std::uint8_t* buffer,
                        int length, int flags) override {
    if (length >= 2) selected_ = buffer[1];
    return ForwardingAdapter::SendSub(h, n, direction, buffer, length, flags);
  }
  AdapterStatus Send(AdapterHandle h, const std::uint8_t* buffer, int flags, int length) override {
    if (stuck_.count(selected_) != 0) return 0;
    return ForwardingAdapter::Send(h, buffer, flags, length);
  }

 private:
  std::set<std::uint8_t> stuck_;
  std::uint8_t selected_ = 0;
};

using Registers = std::map<std::uint8_t, std::uint8_t>;

// The camera with every register at its map default unless `registers` says otherwise, its
// faults as BRELIN_SIM_FAULTS; the cache starts from the map's defaults, as at start-up.
struct Rig : brelin::testing::SimCameraRig {
  explicit Rig(const Registers& registers = {}, const std::string& faults = "",
               std::set<std::uint8_t> stuck = {})
      : SimCameraRig(
            [&] {
              SimConfig config;
              for (const auto& [reg, value] : registers) config.power_on[reg] = value;
              std::string error;
              if (!ParseSimFaults(faults, config.faults, error)) {
                throw std::invalid_argument(error);
              }
              return config;
            }(),
            [&](std::unique_ptr<Adapter> camera) -> std::unique_ptr<Adapter> {
              if (stuck.empty()) return camera;
              return std::make_unique<StuckRegisters>(std::move(camera), stuck);
            }) {
    slots.LoadDefaultSlots();
  }
};

// Every readable register of the map, in map order: what one full read of the camera asks for.
inline std::vector<std::uint8_t> FullRead() {
  std::vector<std::uint8_t> reads;
  for (const RegisterDescriptor& row : kRegisterMap) {
    if (row.readable != 0) reads.push_back(row.register_address);
  }
  return reads;
}

}  // namespace brelin::camera::testing
