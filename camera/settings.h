// The camera's named settings: the register bits each one owns, its values, and its byte rule.
#pragma once

// A setting is what a user changes by name ("agc-lower", "shutter", "wb"): a value kept in some
// bits of one or two cache slots of the register map. This header holds the table of all of them
// and the pure rules between a value, its text and its register bytes; camera/operations.h moves
// them to and from the camera. No Qt: the panel, the command-line tool and the profile files all
// read the camera through these rows.
//
// Values are unsigned numbers throughout:
//   number  the number itself (0x000..0x1ff for agc-gain)
//   choice  the code the setting's bits hold (shutter: 0..10, 14, 15); Items map codes to tokens
//           and to the panel's item texts. A code the camera reports without an item is a value
//           too: it reads and formats, but no write accepts it.
//   on/off  1 for on, 0 for off
//   text    (read-only) the register byte, shown as a text composed from it
//
// The names and tokens are a public interface (profiles and scripts use them): never rename one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/register_map.h"

namespace brelin::camera {

enum class Kind {
  kNumber,  // typed and shown in hex with a fixed number of digits, within minimum..maximum
  kChoice,  // one of its items, by token
  kOnOff,   // "on" or "off"
  kText,    // read-only; shown as a text made from the byte (the camera type, the version)
};

// How a value becomes register bytes, and register bytes a value.
enum class Rule {
  // The value, shifted left by `shift`, replaces the `mask` bits of `slot`; the other bits are
  // kept. A mask of 0xff is a whole byte.
  kField,
  // Automatic or fixed gain: the camera knows only the two whole bytes kAgcAutomaticByte and
  // kAgcFixedByte; of what it reports, only bit 1 (`mask`) counts.
  kAgcMode,
  // The 9-bit fixed gain: bits 7..0 are the whole byte of `slot`; bit 8 is bit 3 of
  // `second_slot`, which is written as the whole byte kGainBit8 or 0, clearing its other bits.
  kFixedGain,
  // Sharpening on writes the whole byte kSharpeningOnByte, off kSharpeningOffByte; the camera
  // reports sharpening off when bits 1..0 (`mask`) are both set, whatever its other bits hold.
  kSharpening,
  // The camera keeps this value twice: the same whole byte goes to `slot`, then to
  // `second_slot`; it is read from `slot`.
  kTwoCopies,
  // Nothing is written.
  kReadOnly,
};

// Every setting, in table order. The enum names the rows for code; tools use the names.
enum class Id : std::size_t {
  kAgc,
  kAgcGain,
  kAgcLower,
  kAgcUpper,
  kShutter,
  kShutterMin,
  kShutterMax,
  kBlc,
  kAexTarget,
  kAexTargetBlc,
  kMirror,
  kWb,
  kWbRed1,
  kWbBlue1,
  kWbRed2,
  kWbBlue2,
  kWbRed3,
  kWbBlue3,
  kAwbWeight,
  kAwbX,
  kAwbY,
  kAwbWidth,
  kAwbHeight,
  kSharpening,
  kSharpness,
  kDayNight,
  kD2nLevel,
  kN2dLevel,
  kD2nDelay,
  kN2dDelay,
  kBrightness,
  kCameraType,
  kSoftwareVersion,
};
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(Id::kSoftwareVersion) + 1;

inline constexpr int kNoSlot = -1;

// One choice of a choice setting.
struct Item {
  std::string_view token;  // what a user types: lowercase words joined by '-'
  std::string_view text;   // the panel's item text, exactly as its list shows it ("" if no list)
  unsigned code;           // the value of the setting's bits
};

struct Setting {
  Id id;
  std::string_view name;
  Kind kind;
  Rule rule;
  int slot;           // the slot the value is read from (and, but for kFixedGain, written to)
  std::uint8_t mask;  // the bits of `slot` the value lives in, as the camera reports them
  int shift = 0;      // of the value's lowest bit within `slot`
  int second_slot = kNoSlot;  // kFixedGain: the high gain bit; kTwoCopies: the second copy
  // The values a write accepts. Numbers: the panel clamps into this range (Clamp); a value read
  // from the camera may lie outside it and is shown as it is.
  unsigned minimum = 0;
  unsigned maximum = 0;
  int digits = 0;                                    // hex digits of a number as the panel shows it
  std::span<const Item> items{};                     // kChoice only, in the panel's list order
  std::string (*text)(std::uint8_t byte) = nullptr;  // kText only
  std::string_view summary;                          // what it does, one line for people
};

// Whole bytes and codes the rules above write.
inline constexpr std::uint8_t kAgcAutomaticByte = 0x29;
inline constexpr std::uint8_t kAgcFixedByte = 0x2B;
inline constexpr std::uint8_t kGainBit8 = 0x08;
inline constexpr std::uint8_t kSharpeningOnByte = 0x00;
inline constexpr std::uint8_t kSharpeningOffByte = 0x03;
// The white-balance mode code that starts push-to-white; no item of "wb" carries it, so the
// camera reports it until the mode is set again.
inline constexpr unsigned kWbPushToWhiteStartCode = 6;

// The camera type text ("QEMTJJ") composed from the identity register's bits.
std::string CameraTypeText(std::uint8_t ident);
// "V%x.%x" of the version register's two nibbles: 0x14 is V1.4.
std::string VersionText(std::uint8_t version);

// The choice lists, in the order of the panel's drop-down lists.
inline constexpr Item kAgcItems[] = {
    {.token = "auto", .text = "", .code = 0},   // bit 1 clear: gain between the two limits
    {.token = "fixed", .text = "", .code = 1},  // bit 1 set ("AGC fixed"): the fixed gain
};
inline constexpr Item kShutterItems[] = {
    {.token = "1/50", .text = "1/50(1/60)", .code = 0},
    {.token = "1/120-flk", .text = "1/120(1/100)FLK", .code = 1},
    {.token = "1/250", .text = "1/250", .code = 2},
    {.token = "1/500", .text = "1/500", .code = 3},
    {.token = "1/1000", .text = "1/1000", .code = 4},
    {.token = "1/2000", .text = "1/2000", .code = 5},
    {.token = "1/5000", .text = "1/5000", .code = 6},
    {.token = "1/10000", .text = "1/10000", .code = 7},
    {.token = "1/20000", .text = "1/20000", .code = 8},
    {.token = "1/50000", .text = "1/50000", .code = 9},
    {.token = "1/100000", .text = "1/100000", .code = 10},
    // Codes 11 to 13 have no item.
    {.token = "auto-limited", .text = "Auto Limited", .code = 14},
    {.token = "auto", .text = "Auto", .code = 15},
};
inline constexpr Item kShutterMinItems[] = {
    {.token = "1/50", .text = "1/50(1/60)", .code = 0},
    {.token = "1/100", .text = "1/100(1/120)", .code = 1},
};
inline constexpr Item kBlcItems[] = {
    {.token = "off", .text = "OFF", .code = 0},
    {.token = "even", .text = "ON: even", .code = 1},
    {.token = "accent-center", .text = "ON: accent center", .code = 2},
    {.token = "only-center", .text = "ON: only center", .code = 3},
    {.token = "user-defined", .text = "ON: user defined", .code = 4},
};
inline constexpr Item kWbItems[] = {
    {.token = "auto1", .text = "AUTO1", .code = 0},
    {.token = "auto2", .text = "AUTO2", .code = 4},
    {.token = "indoor", .text = "WB1:Indoor", .code = 1},
    {.token = "fluorescent", .text = "WB2:Fluorescentr", .code = 2},
    {.token = "outdoor", .text = "WB3:Outdoor", .code = 3},
    {.token = "push-to-white", .text = "Push-to-White", .code = 5},
};
inline constexpr Item kDayNightItems[] = {
    {.token = "bw", .text = "B/W without color burst", .code = 0},
    {.token = "bw-burst", .text = "B/W with color burst", .code = 2},
    {.token = "color", .text = "Color", .code = 1},
    {.token = "auto", .text = "Automatic", .code = 3},
};

// The red and blue gain slots each "wb" item edits, by item index: the two automatic modes and
// push-to-white share the first pair, which is also where the camera leaves its measured white.
struct GainPair {
  int red;
  int blue;
};
inline constexpr GainPair kWbGainSlots[] = {
    {.red = RedGain1, .blue = BlueGain1}, {.red = RedGain1, .blue = BlueGain1},
    {.red = RedGain1, .blue = BlueGain1}, {.red = RedGain2, .blue = BlueGain2},
    {.red = RedGain3, .blue = BlueGain3}, {.red = RedGain1, .blue = BlueGain1},
};
inline constexpr GainPair kPushToWhiteGains = kWbGainSlots[5];
static_assert(std::size(kWbGainSlots) == std::size(kWbItems), "one gain pair for every wb item");

// The table of settings, one row each, in Id order.
inline constexpr std::array<Setting, kSettingCount> kSettings = {{
    {.id = Id::kAgc,
     .name = "agc",
     .kind = Kind::kChoice,
     .rule = Rule::kAgcMode,
     .slot = AgcControl,
     .mask = 0x02,
     .shift = 1,
     .minimum = 0,
     .maximum = 1,
     .items = kAgcItems,
     .summary = "automatic gain within agc-lower..agc-upper, or the fixed gain agc-gain"},
    {.id = Id::kAgcGain,
     .name = "agc-gain",
     .kind = Kind::kNumber,
     .rule = Rule::kFixedGain,
     .slot = FixedGainLow,
     .mask = 0xFF,
     .second_slot = FixedGainHigh,
     .minimum = 0x000,
     .maximum = 0x1FF,
     .digits = 3,
     .summary = "the fixed gain, used when agc is fixed"},
    {.id = Id::kAgcLower,
     .name = "agc-lower",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AgcLowerLimit,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "the lowest gain the automatic gain may take"},
    {.id = Id::kAgcUpper,
     .name = "agc-upper",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AgcUpperLimit,
     .mask = 0xFF,
     .minimum = 0x62,
     .maximum = 0x90,
     .digits = 2,
     .summary = "the highest gain the automatic gain may take"},
    {.id = Id::kShutter,
     .name = "shutter",
     .kind = Kind::kChoice,
     .rule = Rule::kField,
     .slot = ShutterWbMode,
     .mask = 0x78,
     .shift = 3,
     .minimum = 0,
     .maximum = 15,
     .items = kShutterItems,
     .summary = "a fixed shutter speed, automatic, or automatic within shutter-min..shutter-max"},
    {.id = Id::kShutterMin,
     .name = "shutter-min",
     .kind = Kind::kChoice,
     .rule = Rule::kField,
     .slot = ShutterLimits,
     .mask = 0x80,
     .shift = 7,
     .minimum = 0,
     .maximum = 1,
     .items = kShutterMinItems,
     .summary = "the slowest shutter of both automatic shutters"},
    {.id = Id::kShutterMax,
     .name = "shutter-max",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = ShutterLimits,
     .mask = 0x7F,
     .minimum = 0x00,
     .maximum = 0x32,
     .digits = 2,
     .summary = "the fastest shutter of the auto-limited shutter"},
    {.id = Id::kBlc,
     .name = "blc",
     .kind = Kind::kChoice,
     .rule = Rule::kField,
     .slot = BlcMode,
     .mask = 0xFF,
     .minimum = 0,
     .maximum = 4,
     .items = kBlcItems,
     .summary = "backlight compensation: off, or how the picture's centre is weighted"},
    {.id = Id::kAexTarget,
     .name = "aex-target",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AexTargetBlcOff,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "the brightness the automatic exposure aims at with blc off"},
    {.id = Id::kAexTargetBlc,
     .name = "aex-target-blc",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AexTargetBlcOn,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "the brightness the automatic exposure aims at with blc on"},
    {.id = Id::kMirror,
     .name = "mirror",
     .kind = Kind::kOnOff,
     .rule = Rule::kField,
     .slot = ShutterWbMode,
     .mask = 0x80,
     .shift = 7,
     .minimum = 0,
     .maximum = 1,
     .summary = "mirrors the picture"},
    {.id = Id::kWb,
     .name = "wb",
     .kind = Kind::kChoice,
     .rule = Rule::kField,
     .slot = ShutterWbMode,
     .mask = 0x07,
     .minimum = 0,
     .maximum = 7,
     .items = kWbItems,
     .summary = "white balance: automatic, a fixed set of gains, or push-to-white"},
    {.id = Id::kWbRed1,
     .name = "wb-red-1",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = RedGain1,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "red gain of wb indoor and push-to-white"},
    {.id = Id::kWbBlue1,
     .name = "wb-blue-1",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = BlueGain1,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "blue gain of wb indoor and push-to-white"},
    {.id = Id::kWbRed2,
     .name = "wb-red-2",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = RedGain2,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "red gain of wb fluorescent"},
    {.id = Id::kWbBlue2,
     .name = "wb-blue-2",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = BlueGain2,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "blue gain of wb fluorescent"},
    {.id = Id::kWbRed3,
     .name = "wb-red-3",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = RedGain3,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "red gain of wb outdoor"},
    {.id = Id::kWbBlue3,
     .name = "wb-blue-3",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = BlueGain3,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .summary = "blue gain of wb outdoor"},
    {.id = Id::kAwbWeight,
     .name = "awb-weight",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AwbWindowWeight,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0x40,
     .digits = 2,
     .summary = "weight of the measuring window in wb auto2"},
    {.id = Id::kAwbX,
     .name = "awb-x",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AwbWindowGeometry,
     .mask = 0xC0,
     .shift = 6,
     .minimum = 0,
     .maximum = 3,
     .digits = 2,
     .summary = "horizontal position of the wb auto2 measuring window"},
    {.id = Id::kAwbY,
     .name = "awb-y",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AwbWindowGeometry,
     .mask = 0x30,
     .shift = 4,
     .minimum = 0,
     .maximum = 3,
     .digits = 2,
     .summary = "vertical position of the wb auto2 measuring window"},
    {.id = Id::kAwbWidth,
     .name = "awb-width",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AwbWindowGeometry,
     .mask = 0x0C,
     .shift = 2,
     .minimum = 0,
     .maximum = 3,
     .digits = 2,
     .summary = "width of the wb auto2 measuring window"},
    {.id = Id::kAwbHeight,
     .name = "awb-height",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = AwbWindowGeometry,
     .mask = 0x03,
     .shift = 0,
     .minimum = 0,
     .maximum = 3,
     .digits = 2,
     .summary = "height of the wb auto2 measuring window"},
    {.id = Id::kSharpening,
     .name = "sharpening",
     .kind = Kind::kOnOff,
     .rule = Rule::kSharpening,
     .slot = SharpnessMode,
     .mask = 0x03,
     .minimum = 0,
     .maximum = 1,
     .summary = "sharpening on, or off (the panel's \"Disable\")"},
    {.id = Id::kSharpness,
     .name = "sharpness",
     .kind = Kind::kNumber,
     .rule = Rule::kTwoCopies,
     .slot = SharpnessLevelA,
     .mask = 0xFF,
     .second_slot = SharpnessLevelB,
     .minimum = 0x00,
     .maximum = 0x1F,
     .digits = 2,
     .summary = "the sharpening level"},
    {.id = Id::kDayNight,
     .name = "day-night",
     .kind = Kind::kChoice,
     .rule = Rule::kField,
     .slot = DayNightMode,
     .mask = 0xFF,
     .minimum = 0,
     .maximum = 3,
     .items = kDayNightItems,
     .summary = "black and white, colour, or automatic switching between them"},
    {.id = Id::kD2nLevel,
     .name = "d2n-level",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = DayToNightLevel,
     .mask = 0xFF,
     .minimum = 0x62,
     .maximum = 0x90,
     .digits = 2,
     .summary = "light level of the switch from day to night (day-night auto)"},
    {.id = Id::kN2dLevel,
     .name = "n2d-level",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = NightToDayLevel,
     .mask = 0xFF,
     .minimum = 0x62,
     .maximum = 0x90,
     .digits = 2,
     .summary = "light level of the switch from night to day (day-night auto)"},
    {.id = Id::kD2nDelay,
     .name = "d2n-delay",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = DayNightDelays,
     .mask = 0x0F,
     .shift = 0,
     .minimum = 0x0,
     .maximum = 0xF,
     .digits = 1,
     .summary = "how long the level must hold before day switches to night"},
    {.id = Id::kN2dDelay,
     .name = "n2d-delay",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = DayNightDelays,
     .mask = 0xF0,
     .shift = 4,
     .minimum = 0x0,
     .maximum = 0xF,
     .digits = 1,
     .summary = "how long the level must hold before night switches to day"},
    {.id = Id::kBrightness,
     .name = "brightness",
     .kind = Kind::kNumber,
     .rule = Rule::kField,
     .slot = Brightness,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0x1F,
     .digits = 2,
     .summary = "brightness of the analog video output"},
    {.id = Id::kCameraType,
     .name = "camera-type",
     .kind = Kind::kText,
     .rule = Rule::kReadOnly,
     .slot = CameraIdent,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .text = CameraTypeText,
     .summary = "the camera's type, from its identity register"},
    {.id = Id::kSoftwareVersion,
     .name = "software-version",
     .kind = Kind::kText,
     .rule = Rule::kReadOnly,
     .slot = SoftwareVersion,
     .mask = 0xFF,
     .minimum = 0x00,
     .maximum = 0xFF,
     .digits = 2,
     .text = VersionText,
     .summary = "the camera's software version"},
}};

// The row of `id`.
constexpr const Setting& Get(Id id) { return kSettings[static_cast<std::size_t>(id)]; }

// The row named `name`, or null.
constexpr const Setting* FindSetting(std::string_view name) {
  for (const Setting& setting : kSettings) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

// The index of the item carrying `code` in the setting's list, or -1 (also for a setting that is
// no choice).
constexpr int ItemIndex(const Setting& setting, unsigned code) {
  for (std::size_t i = 0; i < setting.items.size(); ++i) {
    if (setting.items[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// The code of the item with `token`; a token the list lacks stops compilation where this runs
// at compile time ("CodeOf(Get(Id::kDayNight), "auto")").
consteval unsigned CodeOf(const Setting& setting, std::string_view token) {
  for (const Item& item : setting.items) {
    if (item.token == token) return item.code;
  }
  throw "no item with this token";
}

// True when a write of the setting replaces only some bits of its slot, so that a writer without
// the cache must read the slot first to keep the others (shutter, mirror and wb share one byte;
// shutter-min and shutter-max another; the four awb window fields and the two delays likewise).
constexpr bool SharesByte(const Setting& setting) {
  return setting.rule == Rule::kField && setting.mask != 0xFF;
}

// The value bits `byte` of the setting's slot holds (and `second_byte` of its second slot, which
// only agc-gain reads).
unsigned Decode(const Setting& setting, std::uint8_t byte, std::uint8_t second_byte = 0);

// The setting's value as these bytes hold it (agc-gain from both of its registers): the panel's
// and brelin-ctl's cache (RegisterSlots::cache()), or the bytes a profile's read found.
unsigned ValueIn(const RegisterCache& bytes, const Setting& setting);

// One byte to write to one slot.
struct SlotWrite {
  int slot;
  std::uint8_t byte;
};
// The writes a value makes, in the order they go to the camera: one, or two for agc-gain and
// sharpness (the second is made also when the first failed). `current` is the byte the slot holds
// now and supplies the bits the setting does not own (only kField rules look at it). The value is
// taken as given: check it with IsValid or Clamp first. A read-only setting gives no writes.
struct Composed {
  std::array<SlotWrite, 2> writes{};
  int count = 0;

  // A container of its writes, so that a loop over Compose(...) keeps the result alive.
  using value_type = SlotWrite;
  using const_iterator = const SlotWrite*;
  const SlotWrite* begin() const { return writes.data(); }
  const SlotWrite* end() const { return writes.data() + count; }
  std::size_t size() const { return static_cast<std::size_t>(count); }
};
Composed Compose(const Setting& setting, unsigned value, std::uint8_t current);

// The bits of its slot(s) a setting owns: what it reads, and all that a tool's write changes.
// agc owns bit 1 of 0x02, sharpening bits 1..0 of 0x7b, agc-gain the whole of 0x1d and bit 3 of
// 0x1e; a kField setting its mask; sharpness both copies whole.
std::uint8_t OwnedBits(const Setting& setting);
std::uint8_t OwnedSecondBits(const Setting& setting);
// True when a tool's write must read the setting's slot(s) first to keep the bits it does not own.
bool KeepsOtherBits(const Setting& setting);

// The writes of brelin-ctl and of the settings profiles: like Compose, but every rule changes
// only the bits the setting owns and keeps the rest of `current` (and of `current_second`, the
// byte of the second slot): agc sets or clears bit 1 of what 0x02 holds, sharpening bits 1..0 of
// 0x7b, agc-gain bit 3 of 0x1e. The panel keeps its whole bytes (Compose).
Composed ComposeKeeping(const Setting& setting, unsigned value, std::uint8_t current,
                        std::uint8_t current_second);

// True when a write accepts the value: a number within minimum..maximum, a code with an item,
// on/off 0 or 1. Read-only settings accept none.
bool IsValid(const Setting& setting, unsigned value);

// The panel's clamp: a number outside minimum..maximum becomes the nearer end. Other kinds are
// returned unchanged.
unsigned Clamp(const Setting& setting, unsigned value);

// A value from a user's text: a hex number with or without 0x for numbers, a token for choices
// (any letter case), "on" or "off". False, with an error naming the setting and what it accepts,
// for a malformed text, a value out of range (never clamped) or a read-only setting; `value` is
// then untouched.
bool ParseValue(const Setting& setting, std::string_view text, unsigned& value, std::string& error);

// The value as ParseValue reads it back: "0x32", "auto-limited", "on"; the text of a read-only
// setting ("V1.4"). A choice code without an item is written "unknown (0xc)".
std::string FormatValue(const Setting& setting, unsigned value);

// What a write accepts, for messages and listings: "0x62..0x90", "auto, fixed", "on, off".
std::string AcceptedValues(const Setting& setting);

// Where the setting lives on the camera, as people read it: "1c", "04 bit 7", "04 bits 6..3",
// "1d, 1e bit 3" (brelin-ctl list, the manual page).
std::string RegisterText(const Setting& setting);

}  // namespace brelin::camera
