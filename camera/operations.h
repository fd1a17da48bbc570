// Camera operations over the named settings: read or write one, read all, and the commands.
#pragma once

// Every operation goes through the slot operations of link/register_map.h, so the cache, the
// pauses and the bus traffic are exactly those of the panel. Results are the link's status bytes:
// 0 for success, 1 for failure. A bus failure has already been shown through the link's
// MessageSink when an operation returns; the operations of this header add messages of their own
// only where they refuse a value before any traffic.

#include <cstdint>
#include <functional>
#include <optional>

#include "camera/settings.h"
#include "link/camera_link.h"
#include "link/register_map.h"

namespace brelin::camera {

// Where a write takes the bits of its slot that the setting does not own.
enum class Basis {
  // From the cache (GetSlot): the panel's controls, whose cache follows every write.
  kCache,
  // From a fresh ReadSlot of the setting's slot, made for every setting, also one that owns the
  // whole byte; a failed read falls back to the cache and the write still goes out. The panel's
  // day/night and brightness fields work so.
  kFreshOrCache,
  // From a fresh ReadSlot of each slot of which the setting owns only some bits (KeepsOtherBits:
  // the shared bytes, and agc's 0x02, agc-gain's 0x1e, sharpening's 0x7b); a failed read stops
  // the write, and only the owned bits change (ComposeKeeping). For tools without the panel's
  // cache: they never clobber other bits.
  kFresh,
};

// Reads the setting from the camera: ReadSlot of its slot (agc-gain: both of its slots, low one
// first). On success `value` holds it and the cache the bytes read; on failure `value` is
// untouched.
std::uint8_t ReadSetting(RegisterSlots& slots, const Setting& setting, unsigned& value);

// Writes `value` with WriteSlot, taking the other bits of the slot as `basis` says. A value that
// IsValid refuses, and any write of a read-only setting, shows its reason through the sink and
// returns 1 without traffic. Two-slot settings write both slots whatever the first returned;
// the result is 1 if either failed.
std::uint8_t WriteSetting(RegisterSlots& slots, const Setting& setting, unsigned value,
                          Basis basis = Basis::kFresh);

// Makes the camera keep its current settings, or load its defaults: the command goes straight to
// the system command register (never through its slot), then the camera's pause follows a write
// that succeeded. A refresh after loading the defaults is the caller's business.
std::uint8_t SaveSettings(CameraLink& link);
std::uint8_t LoadDefaultSettings(CameraLink& link);

// What the camera leaves in its blemish register after a correction.
struct BlemishResult {
  bool ok;         // status bits 3..0 all clear
  unsigned count;  // bits 7..4
};
BlemishResult DecodeBlemishResult(std::uint8_t byte);

// How far a camera command that starts, waits and reads its result came.
enum class CommandRun {
  kDone,        // started, waited, result read
  kNotStarted,  // the start (or the read it needs first) failed: nothing was waited for or read
  kNoResult,    // started and waited, but the result was not read
};

// Starts the blemish correction, waits for it and reads its result byte into `result`. A start
// that failed stops here; `result` is untouched unless the run is kDone.
CommandRun StartBlemishCorrection(RegisterSlots& slots, std::uint8_t& result);
// Clears what the blemish correction found.
std::uint8_t ClearBlemishes(RegisterSlots& slots);

// The gains push-to-white measured, from the first gain pair.
struct PushToWhiteGains {
  std::uint8_t red = 0;
  std::uint8_t blue = 0;
};
// Push-to-white: writes the start code into the white-balance bits (the others as `basis` says),
// then, for each of the camera's seven measuring steps, calls `step` with the steps still to come
// (6 down to 0) and pauses; then reads the measured red and blue gains. A gain whose read fails is
// taken from the cache and the run is kNoResult. With kFresh a failed read or start write stops
// before the steps (kNotStarted); otherwise the start write's result is not looked at, as the
// camera may have started anyway (the panel).
CommandRun PushToWhite(RegisterSlots& slots, Basis basis, const std::function<void(int)>& step,
                       PushToWhiteGains& gains);

// The bus-address search: probes the even addresses 0x00 to kLastProbeAddress in order, silently,
// and returns the first that answers. Setting the bus address and reading the camera there is the
// caller's business.
std::optional<std::uint8_t> FindBusAddress(CameraLink& link);

}  // namespace brelin::camera
