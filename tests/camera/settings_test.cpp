// The settings table and its pure rules: names, parsing and formatting, clamps, byte composition.
#include "camera/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brelin::camera {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The public names: scripts and profiles use them, so a rename must fail here first.
TEST(SettingsTableTest, TheNamesInTableOrder) {
  // The list is compared position by position, so a row added, removed or moved in kSettings fails
  // here just as a rename does.
  std::vector<std::string_view> names;
  for (const Setting& setting : kSettings) names.push_back(setting.name);
  EXPECT_THAT(names,
              ElementsAre("agc", "agc-gain", "agc-lower", "agc-upper", "shutter", "shutter-min",
                          "shutter-max", "blc", "aex-target", "aex-target-blc", "mirror", "wb",
                          "wb-red-1", "wb-blue-1", "wb-red-2", "wb-blue-2", "wb-red-3", "wb-blue-3",
                          "awb-weight", "awb-x", "awb-y", "awb-width", "awb-height", "sharpening",
                          "sharpness", "day-night", "d2n-level", "n2d-level", "d2n-delay",
                          "n2d-delay", "brightness", "camera-type", "software-version"));
}

// Lookup is exact: upper case or an underscore in place of the hyphen finds nothing, and the
// result is then a null pointer. The ASSERT ends the test before the next line could dereference
// one.
TEST(SettingsTableTest, FindSettingByNameAndNothingElse) {
  ASSERT_NE(FindSetting("agc-lower"), nullptr);
  EXPECT_EQ(FindSetting("agc-lower")->slot, AgcLowerLimit);
  EXPECT_EQ(FindSetting("AGC-LOWER"), nullptr);
  EXPECT_EQ(FindSetting("agc_lower"), nullptr);
  EXPECT_EQ(FindSetting(""), nullptr);
}

std::vector<std::string_view> Tokens(Id id) {
  std::vector<std::string_view> tokens;
  for (const Item& item : Get(id).items) tokens.push_back(item.token);
  return tokens;
}
std::vector<std::string_view> Texts(Id id) {
  std::vector<std::string_view> texts;
  for (const Item& item : Get(id).items) texts.push_back(item.text);
  return texts;
}
// Codes are what a setting stores. They are listed apart from the tokens because an item's
// position and its code can differ.
std::vector<unsigned> Codes(Id id) {
  std::vector<unsigned> codes;
  for (const Item& item : Get(id).items) codes.push_back(item.code);
  return codes;
}

TEST(SettingsTableTest, ChoiceListsInThePanelsOrder) {
  EXPECT_THAT(Tokens(Id::kAgc), ElementsAre("auto", "fixed"));
  EXPECT_THAT(Tokens(Id::kShutter),
              ElementsAre("1/50", "1/120-flk", "1/250", "1/500", "1/1000", "1/2000", "1/5000",
                          "1/10000", "1/20000", "1/50000", "1/100000", "auto-limited", "auto"));
  // The codes jump from 10 to 14, so "auto-limited" sits at position 11 but has code 14. Using a
  // list position as a code would go wrong from there on.
  EXPECT_THAT(Codes(Id::kShutter), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15));
  EXPECT_THAT(Texts(Id::kShutter), ElementsAre("1/50(1/60)", "1/120(1/100)FLK", "1/250", "1/500",
                                               "1/1000", "1/2000", "1/5000", "1/10000", "1/20000",
                                               "1/50000", "1/100000", "Auto Limited", "Auto"));
  EXPECT_THAT(Texts(Id::kShutterMin), ElementsAre("1/50(1/60)", "1/100(1/120)"));
  EXPECT_THAT(Texts(Id::kBlc), ElementsAre("OFF", "ON: even", "ON: accent center",
                                           "ON: only center", "ON: user defined"));
  EXPECT_THAT(Tokens(Id::kWb),
              ElementsAre("auto1", "auto2", "indoor", "fluorescent", "outdoor", "push-to-white"));
  // "auto2" stands second in the list but has code 4, and "indoor" stands third with code 1.
  // Sorting the items by code would change the order this test holds fixed.
  EXPECT_THAT(Codes(Id::kWb), ElementsAre(0, 4, 1, 2, 3, 5));
  EXPECT_THAT(Texts(Id::kWb), ElementsAre("AUTO1", "AUTO2", "WB1:Indoor", "WB2:Fluorescentr",
                                          "WB3:Outdoor", "Push-to-White"));
  EXPECT_THAT(Tokens(Id::kDayNight), ElementsAre("bw", "bw-burst", "color", "auto"));
  EXPECT_THAT(Codes(Id::kDayNight), ElementsAre(0, 2, 1, 3));
  EXPECT_THAT(Texts(Id::kDayNight),
              ElementsAre("B/W without color burst", "B/W with color burst", "Color", "Automatic"));
}

TEST(SettingsTableTest, ItemIndexFindsCodesAndMissesTheOnesWithoutItem) {
  // Codes 0 to 10 fill positions 0 to 10, so code 14 is found at position 11.
  EXPECT_EQ(ItemIndex(Get(Id::kShutter), 14), 11);
  EXPECT_EQ(ItemIndex(Get(Id::kShutter), 12), -1);
  EXPECT_EQ(ItemIndex(Get(Id::kWb), 4), 1);
  // The start code can be composed into a byte but has no item of its own, so a caller that looks
  // up its position must cope with -1.
  EXPECT_EQ(ItemIndex(Get(Id::kWb), kWbPushToWhiteStartCode), -1);
  // A numeric setting has no items, so even its valid value 0 gives -1.
  EXPECT_EQ(ItemIndex(Get(Id::kAgcLower), 0), -1);
  // These two are checked while compiling, so CodeOf and Get must stay usable in constant
  // expressions.
  static_assert(CodeOf(Get(Id::kDayNight), "auto") == 3);
  static_assert(CodeOf(Get(Id::kShutter), "auto-limited") == 14);
}

// ---- text -> value ----

struct ParseCase {
  // Leaving out `ok` makes a case a refusal, so such a row gives just the name, the text and the
  // error.
  const char* name;
  const char* text;
  bool ok = false;
  unsigned value = 0;      // when ok
  const char* error = "";  // when not
};

// GoogleTest prints a failing parameter through this operator, which it finds because it is in the
// same namespace as ParseCase. The quotes keep an empty text or a leading blank visible.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
  return out << c.name << " '" << c.text << "'";
}

// Numbers are read as hex with or without a prefix, so "32" means 0x32, which is 50. A readable
// number beyond the limit gets the range message, while nine digits count as no number at all. The
// messages pad values to the width of the upper limit: 0x04 for awb-x, 0x000 for agc-gain, 0x0 for
// d2n-delay. Choices and on/off ignore case but take words only: a code such as "c" or "1" is
// refused.
const ParseCase kParseCases[] = {
    {.name = "agc-lower", .text = "32", .ok = true, .value = 0x32},
    {.name = "agc-lower", .text = "0x32", .ok = true, .value = 0x32},
    {.name = "agc-lower", .text = "0X3F", .ok = true, .value = 0x3F},
    {.name = "agc-lower", .text = "0", .ok = true, .value = 0},
    {.name = "agc-lower", .text = "ff", .ok = true, .value = 0xFF},
    {.name = "agc-lower", .text = "100", .error = "agc-lower: 0x100 is out of range 0x00..0xff"},
    {.name = "agc-lower",
     .text = "zz",
     .error = "agc-lower: 'zz' is not a hex number (0x00..0xff)"},
    {.name = "agc-lower", .text = "", .error = "agc-lower: '' is not a hex number (0x00..0xff)"},
    {.name = "agc-lower",
     .text = "0x",
     .error = "agc-lower: '0x' is not a hex number (0x00..0xff)"},
    {.name = "agc-lower",
     .text = " 32",
     .error = "agc-lower: ' 32' is not a hex number (0x00..0xff)"},
    {.name = "agc-lower",
     .text = "-1",
     .error = "agc-lower: '-1' is not a hex number (0x00..0xff)"},
    {.name = "agc-lower",
     .text = "123456789",
     .error = "agc-lower: '123456789' is not a hex number (0x00..0xff)"},
    // Out of range is refused, never clamped.
    {.name = "agc-upper", .text = "61", .error = "agc-upper: 0x61 is out of range 0x62..0x90"},
    {.name = "agc-upper", .text = "62", .ok = true, .value = 0x62},
    {.name = "agc-upper", .text = "90", .ok = true, .value = 0x90},
    {.name = "agc-upper", .text = "91", .error = "agc-upper: 0x91 is out of range 0x62..0x90"},
    {.name = "agc-gain", .text = "1ff", .ok = true, .value = 0x1FF},
    {.name = "agc-gain", .text = "200", .error = "agc-gain: 0x200 is out of range 0x000..0x1ff"},
    {.name = "shutter-max", .text = "33", .error = "shutter-max: 0x33 is out of range 0x00..0x32"},
    {.name = "awb-weight", .text = "41", .error = "awb-weight: 0x41 is out of range 0x00..0x40"},
    {.name = "awb-x", .text = "4", .error = "awb-x: 0x04 is out of range 0x00..0x03"},
    {.name = "sharpness", .text = "20", .error = "sharpness: 0x20 is out of range 0x00..0x1f"},
    {.name = "d2n-level", .text = "5f", .error = "d2n-level: 0x5f is out of range 0x62..0x90"},
    {.name = "d2n-delay", .text = "f", .ok = true, .value = 0xF},
    {.name = "d2n-delay", .text = "10", .error = "d2n-delay: 0x10 is out of range 0x0..0xf"},
    {.name = "brightness", .text = "20", .error = "brightness: 0x20 is out of range 0x00..0x1f"},
    {.name = "agc", .text = "fixed", .ok = true, .value = 1},
    {.name = "agc", .text = "on", .error = "agc: 'on' is none of auto, fixed"},
    {.name = "shutter", .text = "1/250", .ok = true, .value = 2},
    {.name = "shutter", .text = "1/1000", .ok = true, .value = 4},
    {.name = "shutter", .text = "1/10000", .ok = true, .value = 7},
    {.name = "shutter", .text = "Auto-Limited", .ok = true, .value = 14},
    {.name = "shutter",
     .text = "c",
     .error = "shutter: 'c' is none of 1/50, 1/120-flk, 1/250, 1/500, 1/1000, 1/2000, 1/5000, "
              "1/10000, 1/20000, 1/50000, 1/100000, auto-limited, auto"},
    {.name = "shutter-min", .text = "1/100", .ok = true, .value = 1},
    {.name = "blc", .text = "accent-center", .ok = true, .value = 2},
    {.name = "wb", .text = "push-to-white", .ok = true, .value = 5},
    {.name = "wb", .text = "auto2", .ok = true, .value = 4},
    {.name = "day-night", .text = "bw-burst", .ok = true, .value = 2},
    {.name = "day-night", .text = "color", .ok = true, .value = 1},
    {.name = "mirror", .text = "on", .ok = true, .value = 1},
    {.name = "mirror", .text = "OFF", .ok = true, .value = 0},
    {.name = "mirror", .text = "1", .error = "mirror: '1' is neither on nor off"},
    {.name = "sharpening", .text = "off", .ok = true, .value = 0},
    {.name = "camera-type", .text = "QEMTJJ", .error = "camera-type is read-only"},
    {.name = "software-version", .text = "14", .error = "software-version is read-only"},
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheTextOrSaysWhatItAccepts) {
  const ParseCase& c = GetParam();
  const Setting* setting = FindSetting(c.name);
  ASSERT_NE(setting, nullptr);
  // A marker that no case expects as its value, so an unwanted write on refusal shows up below.
  unsigned value = 0xDEAD;
  std::string error;
  EXPECT_EQ(ParseValue(*setting, c.text, value, error), c.ok);
  if (c.ok) {
    EXPECT_EQ(value, c.value);
  } else {
    // The whole message is compared, so a change of wording, or of a choice list quoted in it,
    // needs the table above changed too.
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(value, 0xDEADu) << "a refused text leaves the value alone";
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseTest, ::testing::ValuesIn(kParseCases));

// Every value a write accepts formats to a text that parses back to it.
class RoundTripTest : public ::testing::TestWithParam<Setting> {};

TEST_P(RoundTripTest, EveryAcceptedValueFormatsAndParsesBack) {
  const Setting& setting = GetParam();
  int accepted = 0;
  // The sweep ends one past 0x1ff, the upper limit of agc-gain. A setting with a larger range
  // would need a higher end here, or its top values would go untested.
  for (unsigned value = 0; value <= 0x200; ++value) {
    if (!IsValid(setting, value)) continue;
    ++accepted;
    unsigned back = 0xDEAD;
    std::string error;
    const std::string text = FormatValue(setting, value);
    // ASSERT stops at the first text that is refused, since `back` would then still hold the
    // marker and the comparison would say nothing new.
    ASSERT_TRUE(ParseValue(setting, text, back, error)) << text << ": " << error;
    EXPECT_EQ(back, value) << text;
  }
  // Without this, a setting whose values were all refused by IsValid would pass with nothing
  // tested. A setting that can be written must have at least two values.
  EXPECT_GT(accepted, 1);
}

// Read-only settings are left out because ParseValue refuses every text for them, as the
// camera-type and software-version cases show, so they could not make the round trip.
std::vector<Setting> WritableSettings() {
  std::vector<Setting> writable;
  for (const Setting& setting : kSettings) {
    if (setting.rule != Rule::kReadOnly) writable.push_back(setting);
  }
  return writable;
}

INSTANTIATE_TEST_SUITE_P(Writable, RoundTripTest, ::testing::ValuesIn(WritableSettings()),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, so "agc-gain" becomes "agc_gain". Names must also be unique, so
                           // two settings may not differ only in a hyphen against an underscore.
                           std::string name(info.param.name);
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// ---- the panel's clamps ----

struct ClampCase {
  Id id;
  unsigned value;
  unsigned clamped;
};

class ClampTest : public ::testing::TestWithParam<ClampCase> {};

// Clamping and parsing treat the same value differently: for agc-upper, 0x61 becomes 0x62 here,
// but ParseValue refuses the text "61".
TEST_P(ClampTest, AValueOutsideTheRangeBecomesTheNearerEnd) {
  EXPECT_EQ(Clamp(Get(GetParam().id), GetParam().value), GetParam().clamped);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ClampTest,
    ::testing::Values(ClampCase{.id = Id::kAgcUpper, .value = 0x95, .clamped = 0x90},
                      ClampCase{.id = Id::kAgcUpper, .value = 0x61, .clamped = 0x62},
                      ClampCase{.id = Id::kAgcUpper, .value = 0x62, .clamped = 0x62},
                      ClampCase{.id = Id::kAgcUpper, .value = 0x90, .clamped = 0x90},
                      ClampCase{.id = Id::kAgcGain, .value = 0x1FF, .clamped = 0x1FF},
                      ClampCase{.id = Id::kAgcGain, .value = 0x200, .clamped = 0x1FF},
                      ClampCase{.id = Id::kShutterMax, .value = 0x40, .clamped = 0x32},
                      ClampCase{.id = Id::kShutterMax, .value = 0x32, .clamped = 0x32},
                      ClampCase{.id = Id::kAwbWeight, .value = 0x41, .clamped = 0x40},
                      ClampCase{.id = Id::kSharpness, .value = 0x2A, .clamped = 0x1F},
                      ClampCase{.id = Id::kD2nLevel, .value = 0x5F, .clamped = 0x62},
                      ClampCase{.id = Id::kN2dLevel, .value = 0x91, .clamped = 0x90},
                      ClampCase{.id = Id::kD2nDelay, .value = 0x10, .clamped = 0xF},
                      ClampCase{.id = Id::kBrightness, .value = 0xFF, .clamped = 0x1F},
                      ClampCase{.id = Id::kAgcLower, .value = 0xFF, .clamped = 0xFF},
                      ClampCase{.id = Id::kAwbX, .value = 7, .clamped = 3}));

// ---- value -> bytes, without the camera ----

TEST(ComposeTest, AFieldKeepsTheOtherBitsOfTheCurrentByte) {
  // The delay takes the high four bits of the byte. With 0x5A as the current byte, the 5 is
  // replaced by 3 and the low A stays, which gives 0x3A.
  const Composed composed = Compose(Get(Id::kN2dDelay), 0x3, 0x5A);
  EXPECT_THAT(composed, ElementsAre(::testing::FieldsAre(DayNightDelays, 0x3A)));
}

TEST(ComposeTest, WholeByteRulesIgnoreTheCurrentByte) {
  // The current byte 0xFF has every bit set, so any bit carried over from it would show in the
  // result.
  EXPECT_THAT(Compose(Get(Id::kAgc), 1, 0xFF), ElementsAre(::testing::FieldsAre(AgcControl, 0x2B)));
  EXPECT_THAT(Compose(Get(Id::kSharpening), 0, 0xD0),
              ElementsAre(::testing::FieldsAre(SharpnessMode, 0x03)));
  // The nine-bit gain is split over two registers. For 0x1A5 the low eight bits go out as 0xA5,
  // and the ninth bit appears as 0x08, bit 3 of the high register. The low register comes first in
  // the result.
  EXPECT_THAT(Compose(Get(Id::kAgcGain), 0x1A5, 0xFF),
              ElementsAre(::testing::FieldsAre(FixedGainLow, 0xA5),
                          ::testing::FieldsAre(FixedGainHigh, 0x08)));
  // One value goes to both level registers, so the two are kept equal by a single write of the
  // setting.
  EXPECT_THAT(Compose(Get(Id::kSharpness), 0x11, 0xFF),
              ElementsAre(::testing::FieldsAre(SharpnessLevelA, 0x11),
                          ::testing::FieldsAre(SharpnessLevelB, 0x11)));
}

TEST(ComposeTest, AReadOnlySettingComposesNothing) {
  // The result is empty whatever value is passed, so there is no register for a caller to write.
  EXPECT_EQ(Compose(Get(Id::kCameraType), 0x12, 0).count, 0);
}

// For these settings the current byte must be read before composing, or the write would overwrite
// its neighbours' bits with stale ones. A new setting that fills only part of a byte belongs in
// this list. Writing two registers is no reason to be in it: agc-gain is absent because it
// replaces both bytes whole.
TEST(ComposeTest, OnlyTheSettingsThatShareAByteNeedAReadFirst) {
  std::vector<std::string_view> sharing;
  for (const Setting& setting : kSettings) {
    if (SharesByte(setting)) sharing.push_back(setting.name);
  }
  EXPECT_THAT(sharing, ElementsAre("shutter", "shutter-min", "shutter-max", "mirror", "wb", "awb-x",
                                   "awb-y", "awb-width", "awb-height", "d2n-delay", "n2d-delay"));
}

TEST(ComposeTest, ThePushToWhiteStartCodeGoesIntoTheWhiteBalanceBits) {
  // The low three bits of 0x7D are 101, the code 5 of "push-to-white". They become 110, while the
  // upper bits, 0x78, stay as they were, which gives 0x7E.
  EXPECT_THAT(Compose(Get(Id::kWb), kWbPushToWhiteStartCode, 0x7D),
              ElementsAre(::testing::FieldsAre(ShutterWbMode, 0x7E)));
}

// A numeric setting answers with its range, a choice with its tokens in table order, and a switch
// with its two words. Range and token list have the same form as in the errors of ParseValue.
TEST(AcceptedValuesTest, NamesWhatAWriteTakes) {
  EXPECT_EQ(AcceptedValues(Get(Id::kAgcUpper)), "0x62..0x90");
  EXPECT_EQ(AcceptedValues(Get(Id::kAgc)), "auto, fixed");
  EXPECT_EQ(AcceptedValues(Get(Id::kMirror)), "on, off");
  EXPECT_EQ(AcceptedValues(Get(Id::kDayNight)), "bw, bw-burst, color, auto");
}

}  // namespace
}  // namespace brelin::camera
