// The rules between a setting's value, its text and its register bytes.
#include "camera/settings.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "link/hex_byte.h"

namespace brelin::camera {
namespace {

// Converts camera settings between register bytes, values and text, driven by the rows of the
// kSettings table. Reading goes from cached bytes through ValueIn and Decode to FormatValue.
// Writing goes from text through ParseValue to a value, which Compose or ComposeKeeping turns into
// slot writes without checking its range. The static_asserts stop the build when a row breaks what
// these functions and the header's lookups rely on. No state is kept between calls, so the caller
// supplies the current register bytes.
constexpr bool RowsInIdOrder() {
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    if (static_cast<std::size_t>(kSettings[i].id) != i) return false;
  }
  return true;
}
// Get indexes the table by Id without searching, so a row out of place would hand every caller the
// wrong setting.
static_assert(RowsInIdOrder(), "each row of the settings table sits at its own Id");

constexpr bool NamesUnique() {
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    for (std::size_t j = i + 1; j < kSettings.size(); ++j) {
      if (kSettings[i].name == kSettings[j].name) return false;
    }
  }
  return true;
}
// FindSetting returns the first match, so a second row with the same name could never be reached
// by name.
static_assert(NamesUnique(), "a name belongs to one setting");

// Every choice code fits its bits, and no two items share a token or a code.
constexpr bool ItemsFit() {
  for (const Setting& setting : kSettings) {
    for (std::size_t i = 0; i < setting.items.size(); ++i) {
      const unsigned code = setting.items[i].code;
      // For shutter (mask 0x78, shift 3) code 15 becomes 0x78 and fits; a code 16 would become
      // 0x80, which is mirror's bit in the same byte.
      if (((code << setting.shift) & ~unsigned{setting.mask}) != 0) return false;
      for (std::size_t j = i + 1; j < setting.items.size(); ++j) {
        if (setting.items[j].code == code || setting.items[j].token == setting.items[i].token) {
          return false;
        }
      }
    }
  }
  return true;
}
static_assert(ItemsFit(), "choice codes fit their bits and are told apart");

// Every number's range fits its bits.
constexpr bool RangesFit() {
  for (const Setting& setting : kSettings) {
    // agc-gain has to be left out: its maximum 0x1FF is wider than its 8-bit mask because bit 8
    // lives in the second slot.
    if (setting.kind != Kind::kNumber || setting.rule != Rule::kField) continue;
    if (((setting.maximum << setting.shift) & ~unsigned{setting.mask}) != 0) return false;
  }
  return true;
}
static_assert(RangesFit(), "a number's range fits its bits");

// Changes ASCII letters only, so matching does not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range below, and stop a mere prefix from matching.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Each part depends on its own bits: 0x00 gives "QEMTJJ", and 0x52 (bits 6, 4 and 1) gives
// "QFMTGJNUM".
std::string CameraTypeText(std::uint8_t ident) {
  std::string text;
  text += (ident & 0x40) != 0 ? "QF" : "QE";
  text += (ident & 0x04) != 0 ? "W" : "M";
  text += (ident & 0x08) != 0 ? "P" : "T";
  switch ((ident >> 4) & 0x03) {
    case 0x01:
      text += "G";
      break;
    case 0x02:
      text += "H";
      break;
    // Both 0 and 3 in bits 5..4 end up here.
    default:
      text += "J";
      break;
  }
  text += "J";
  // Bit 1 wins over bit 7.
  if ((ident & 0x02) != 0) {
    text += "NUM";
  } else if ((ident & 0x80) != 0) {
    text += "LQ";
  }
  return text;
}

std::string VersionText(std::uint8_t version) {
  char text[16];
  // The nibbles print in hex, so 0x1A gives "V1.a"; at four characters and the terminator the text
  // always fits the buffer.
  std::snprintf(text, sizeof text, "V%x.%x", static_cast<unsigned>(version >> 4),
                static_cast<unsigned>(version & 0x0F));
  return text;
}

unsigned ValueIn(const RegisterCache& bytes, const Setting& setting) {
  // kNoSlot is -1 and must not index the cache; the 0 put in its place is ignored by rules without
  // a second byte.
  const std::uint8_t second = setting.second_slot == kNoSlot ? 0 : bytes[setting.second_slot];
  return Decode(setting, bytes[setting.slot], second);
}

unsigned Decode(const Setting& setting, std::uint8_t byte, std::uint8_t second_byte) {
  switch (setting.rule) {
    case Rule::kFixedGain:
      // Bit 3 is worth 8, and 8 * 32 = 256 puts it at bit 8: bytes 0x34 and 0x08 give 0x134.
      return byte + (second_byte & kGainBit8) * 32u;
    case Rule::kSharpening:
      // Off only when both low bits are set.
      return (byte & setting.mask) == setting.mask ? 0u : 1u;
    case Rule::kAgcMode:
    case Rule::kField:
    case Rule::kTwoCopies:
    case Rule::kReadOnly:
      break;
  }
  // A shared byte 0xF5 reads as shutter 14 (0x70 >> 3), mirror 1 and wb 5, each through its own
  // mask.
  return (byte & setting.mask) >> setting.shift;
}

std::uint8_t OwnedBits(const Setting& setting) {
  switch (setting.rule) {
    case Rule::kField:
    case Rule::kAgcMode:
    case Rule::kSharpening:
      return setting.mask;
    case Rule::kFixedGain:
    case Rule::kTwoCopies:
      return 0xFF;
    case Rule::kReadOnly:
      return 0;
  }
  return 0;
}

std::uint8_t OwnedSecondBits(const Setting& setting) {
  switch (setting.rule) {
    case Rule::kFixedGain:
      return kGainBit8;
    case Rule::kTwoCopies:
      return 0xFF;
    default:
      return 0;
  }
}

bool KeepsOtherBits(const Setting& setting) {
  // Needed first: a read-only setting owns no bits, so the test below would ask for a read
  // although nothing gets written.
  if (setting.rule == Rule::kReadOnly) return false;
  // agc-gain owns its low byte whole but only bit 3 of the second, so the second half makes it
  // true; sharpness owns both bytes and gives false.
  return OwnedBits(setting) != 0xFF ||
         (setting.second_slot != kNoSlot && OwnedSecondBits(setting) != 0xFF);
}

Composed ComposeKeeping(const Setting& setting, unsigned value, std::uint8_t current,
                        std::uint8_t current_second) {
  Composed out;
  auto add = [&out](int slot, unsigned byte) {
    // There is room for two writes and no bounds check, so a rule may call this at most twice.
    out.writes[out.count++] = {.slot = slot, .byte = static_cast<std::uint8_t>(byte & 0xFF)};
  };
  switch (setting.rule) {
    case Rule::kField:
    case Rule::kAgcMode:
      // Setting shutter to 14 over 0x85 gives 0x85 | 0x70 = 0xF5, leaving mirror and wb alone. For
      // agc, fixed turns 0x29 into 0x2B.
      add(setting.slot,
          (current & ~unsigned{setting.mask}) | ((value << setting.shift) & setting.mask));
      break;
    case Rule::kFixedGain:
      add(setting.slot, value & 0xFF);
      // Shifting by 5 brings bit 8 down to bit 3: 0x134 >> 5 is 9, and 9 & 0x08 is 0x08. Over a
      // current 0x41 the byte written is 0x49.
      add(setting.second_slot,
          (current_second & ~unsigned{kGainBit8}) | ((value >> 5) & kGainBit8));
      break;
    case Rule::kSharpening:
      // On clears both low bits, off sets them: the camera reads off only when both are set.
      add(setting.slot,
          value != 0 ? (current & ~unsigned{setting.mask}) : (current | setting.mask));
      break;
    case Rule::kTwoCopies:
      add(setting.slot, value);
      add(setting.second_slot, value);
      break;
    case Rule::kReadOnly:
      break;
  }
  return out;
}

Composed Compose(const Setting& setting, unsigned value, std::uint8_t current) {
  Composed out;
  auto add = [&out](int slot, unsigned byte) {
    out.writes[out.count++] = {.slot = slot, .byte = static_cast<std::uint8_t>(byte & 0xFF)};
  };
  switch (setting.rule) {
    case Rule::kField:
      add(setting.slot,
          (current & ~unsigned{setting.mask}) | ((value << setting.shift) & setting.mask));
      break;
    case Rule::kAgcMode:
      // `current` plays no part here, so whatever other bits the register held are replaced.
      add(setting.slot, value != 0 ? kAgcFixedByte : kAgcAutomaticByte);
      break;
    case Rule::kFixedGain:
      add(setting.slot, value & 0xFF);
      add(setting.second_slot, (value >> 5) & kGainBit8);
      break;
    case Rule::kSharpening:
      add(setting.slot, value != 0 ? kSharpeningOnByte : kSharpeningOffByte);
      break;
    case Rule::kTwoCopies:
      add(setting.slot, value);
      add(setting.second_slot, value);
      break;
    case Rule::kReadOnly:
      break;
  }
  return out;
}

bool IsValid(const Setting& setting, unsigned value) {
  switch (setting.kind) {
    case Kind::kNumber:
      return value >= setting.minimum && value <= setting.maximum;
    case Kind::kChoice:
      // The item list decides, not minimum..maximum: shutter 12 lies within 0..15 but has no item,
      // so it is refused.
      return ItemIndex(setting, value) >= 0;
    case Kind::kOnOff:
      return value <= 1;
    case Kind::kText:
      return false;
  }
  return false;
}

unsigned Clamp(const Setting& setting, unsigned value) {
  // Choice codes are labels without a nearest neighbour, so only numbers are moved: for agc-upper
  // 0x50 becomes 0x62 and 0xA0 becomes 0x90.
  if (setting.kind != Kind::kNumber) return value;
  return std::clamp(value, setting.minimum, setting.maximum);
}

namespace {
// The bits of one slot: "1c", "04 bit 7", "04 bits 6..3".
std::string BitsText(int slot, std::uint8_t mask) {
  // People see the register's address, not the slot index used inside the program.
  std::string text = Hex2(kRegisterMap[static_cast<std::size_t>(slot)].register_address);
  if (mask == 0xFF) return text;
  // The two scans find the outermost set bits, 6 and 3 for mask 0x78. A gap inside a mask would
  // not show in the text.
  int high = 7;
  while (high > 0 && (mask & (1u << high)) == 0) --high;
  int low = 0;
  while (low < 7 && (mask & (1u << low)) == 0) ++low;
  if (high == low) return text + " bit " + std::to_string(high);
  return text + " bits " + std::to_string(high) + ".." + std::to_string(low);
}
}  // namespace

std::string RegisterText(const Setting& setting) {
  switch (setting.rule) {
    case Rule::kFixedGain:
      // Bit 8 of the gain is bit 3 of the high register.
      return BitsText(setting.slot, 0xFF) + ", " + BitsText(setting.second_slot, kGainBit8);
    case Rule::kTwoCopies:
      return BitsText(setting.slot, 0xFF) + ", " + BitsText(setting.second_slot, 0xFF);
    default:
      return BitsText(setting.slot, setting.mask);
  }
}

std::string AcceptedValues(const Setting& setting) {
  switch (setting.kind) {
    case Kind::kNumber:
      // Both ends use the setting's digit count, as FormatValue does, so limits and values look
      // alike.
      return Hex0x(setting.minimum, setting.digits) + ".." + Hex0x(setting.maximum, setting.digits);
    case Kind::kChoice: {
      std::string text;
      for (const Item& item : setting.items) {
        if (!text.empty()) text += ", ";
        text += item.token;
      }
      return text;
    }
    case Kind::kOnOff:
      return "on, off";
    case Kind::kText:
      return "nothing (read-only)";
  }
  return {};
}

// `value` is assigned only just before returning true, which is what leaves it untouched on
// failure.
bool ParseValue(const Setting& setting, std::string_view text, unsigned& value,
                std::string& error) {
  const std::string name(setting.name);
  // A long value is cut in the message, so that the message stays one readable line.
  constexpr std::size_t kShownChars = 32;
  const std::string quoted =
      "'" +
      (text.size() > kShownChars ? std::string(text.substr(0, kShownChars)) + "..."
                                 : std::string(text)) +
      "'";
  switch (setting.kind) {
    case Kind::kNumber: {
      const std::optional<unsigned> number = ParseHex(text, 8, HexPrefix::kOptional);
      if (!number) {
        error = name + ": " + quoted + " is not a hex number (" + AcceptedValues(setting) + ")";
        return false;
      }
      // Text that is no number and a number out of range get separate messages; this one shows the
      // parsed number, not the typed text.
      if (!IsValid(setting, *number)) {
        error = name + ": " + Hex0x(*number, setting.digits) + " is out of range " +
                AcceptedValues(setting);
        return false;
      }
      value = *number;
      return true;
    }
    case Kind::kChoice:
      for (const Item& item : setting.items) {
        if (SameLetters(item.token, text)) {
          // The code is stored, not the list position: for wb, "auto2" is the second item but has
          // code 4.
          value = item.code;
          return true;
        }
      }
      error = name + ": " + quoted + " is none of " + AcceptedValues(setting);
      return false;
    case Kind::kOnOff:
      if (SameLetters(text, "on") || SameLetters(text, "off")) {
        value = SameLetters(text, "on") ? 1 : 0;
        return true;
      }
      error = name + ": " + quoted + " is neither on nor off";
      return false;
    case Kind::kText:
      break;
  }
  // Only read-only settings get this far; the other kinds have returned by now.
  error = name + " is read-only";
  return false;
}

std::string FormatValue(const Setting& setting, unsigned value) {
  switch (setting.kind) {
    case Kind::kNumber:
      return Hex0x(value, setting.digits);
    case Kind::kChoice: {
      const int index = ItemIndex(setting, value);
      // ParseValue does not take this text back, since no item has such a token.
      if (index < 0) return "unknown (" + Hex0x(value, 1) + ")";
      return std::string(setting.items[index].token);
    }
    case Kind::kOnOff:
      return value != 0 ? "on" : "off";
    case Kind::kText:
      // The pointer is called unchecked, so every kText row must set `text`.
      return setting.text(static_cast<std::uint8_t>(value));
  }
  return {};
}

}  // namespace brelin::camera
