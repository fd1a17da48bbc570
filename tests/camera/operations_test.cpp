// The settings model against the simulated camera: what each setting puts on the bus and reads
// back, the read-first writes, the commands and the address search.
#include "camera/operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/camera/camera_test_rig.h"

namespace brelin::camera {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::Fault;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::Registers;
using testing::RegisterWrite;
using testing::Rig;
using testing::W;

// The tables refer to settings by the name a user types. EXPECT is used because gtest's ASSERT
// macros return without a value and so fit only void functions. A misspelled name is reported by
// its text.
const Setting& Named(std::string_view name) {
  const Setting* setting = FindSetting(name);
  EXPECT_NE(setting, nullptr) << name;
  return *setting;
}

// Sends the row's text through the parser users go through, so a write case also checks parsing.
// Numbers are read as hexadecimal without needing a prefix: "62" gives 0x62 and "123" gives 0x123.
// A refused text fails the test with the parser's own reason.
unsigned Parsed(const Setting& setting, std::string_view text) {
  unsigned value = 0;
  std::string error;
  EXPECT_TRUE(ParseValue(setting, text, value, error)) << error;
  return value;
}

// ---- value -> bytes on the bus ----

struct WriteCase {
  const char* name;
  const char* value;                            // as a user types it
  // Only registers whose earlier content matters to the result need an entry. Left out, the
  // setting is written over the map defaults.
  std::map<std::uint8_t, std::uint8_t> camera;  // registers before, besides the map defaults
  // The order counts, because the tests compare element by element: for agc-gain the low register
  // 0x1D must come before the high one 0x1E.
  std::vector<RegisterWrite> writes;            // what the camera receives, in order
  // What a tool's write (Basis::kFresh) sends where it differs: it keeps the bits the setting
  // does not own, where the panel writes whole bytes. Empty: the same as `writes`.
  std::vector<RegisterWrite> tool_writes = {};
};

// gtest finds this through the argument's namespace and prints a failing row as, for example,
// mirror=on instead of a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
  return out << c.name << "=" << c.value;
}

// Each expected byte is the old byte with the setting's own bits replaced. For shutter "1/50" over
// 0xE5 (1110 0101), bits 6..3 become 0 and the rest stays: 1000 0101, or 0x85. For wb "auto2" over
// 0x78, bits 2..0 become 4, giving 0x7C. Where the old bits outside the setting are chosen
// nonzero, a write that lost them would show.
const WriteCase kWriteCases[] = {
    // The panel writes the AGC register as two whole bytes only; a tool changes bit 1 alone.
    {.name = "agc",
     .value = "fixed",
     .camera = {{0x02, 0x00}},
     .writes = {W(0x02, 0x2B)},
     .tool_writes = {W(0x02, 0x02)}},
    {.name = "agc",
     .value = "auto",
     .camera = {{0x02, 0xFF}},
     .writes = {W(0x02, 0x29)},
     .tool_writes = {W(0x02, 0xFD)}},
    // The panel sends the fixed gain's bit 8 to the high register as a whole byte, clearing its
    // other bits; a tool changes bit 3 alone.
    {.name = "agc-gain",
     .value = "123",
     .camera = {{0x1E, 0x0F}},
     .writes = {W(0x1D, 0x23), W(0x1E, 0x08)},
     .tool_writes = {W(0x1D, 0x23), W(0x1E, 0x0F)}},
    {.name = "agc-gain",
     .value = "0ff",
     .camera = {{0x1E, 0xF7}},
     .writes = {W(0x1D, 0xFF), W(0x1E, 0x00)},
     .tool_writes = {W(0x1D, 0xFF), W(0x1E, 0xF7)}},
    {.name = "agc-gain", .value = "0x1ff", .writes = {W(0x1D, 0xFF), W(0x1E, 0x08)}},
    {.name = "agc-gain", .value = "0", .writes = {W(0x1D, 0x00), W(0x1E, 0x00)}},
    {.name = "agc-gain", .value = "100", .writes = {W(0x1D, 0x00), W(0x1E, 0x08)}},
    {.name = "agc-lower", .value = "00", .writes = {W(0x1C, 0x00)}},
    {.name = "agc-lower", .value = "ff", .writes = {W(0x1C, 0xFF)}},
    {.name = "agc-upper", .value = "62", .writes = {W(0x1B, 0x62)}},
    {.name = "agc-upper", .value = "90", .writes = {W(0x1B, 0x90)}},
    // Shutter, mirror and white balance share register 0x04.
    {.name = "shutter",
     .value = "auto-limited",
     .camera = {{0x04, 0x78}},
     .writes = {W(0x04, 0x70)}},
    {.name = "shutter", .value = "auto", .camera = {{0x04, 0x70}}, .writes = {W(0x04, 0x78)}},
    {.name = "shutter", .value = "1/250", .camera = {{0x04, 0x78}}, .writes = {W(0x04, 0x10)}},
    {.name = "shutter", .value = "1/1000", .camera = {{0x04, 0x78}}, .writes = {W(0x04, 0x20)}},
    {.name = "shutter", .value = "1/10000", .camera = {{0x04, 0x78}}, .writes = {W(0x04, 0x38)}},
    {.name = "shutter", .value = "1/50", .camera = {{0x04, 0xE5}}, .writes = {W(0x04, 0x85)}},
    {.name = "shutter", .value = "1/120-flk", .camera = {{0x04, 0xE5}}, .writes = {W(0x04, 0x8D)}},
    {.name = "shutter", .value = "1/100000", .camera = {{0x04, 0x07}}, .writes = {W(0x04, 0x57)}},
    {.name = "mirror", .value = "on", .camera = {{0x04, 0x78}}, .writes = {W(0x04, 0xF8)}},
    {.name = "mirror", .value = "off", .camera = {{0x04, 0xF8}}, .writes = {W(0x04, 0x78)}},
    {.name = "wb", .value = "auto2", .camera = {{0x04, 0x78}}, .writes = {W(0x04, 0x7C)}},
    {.name = "wb", .value = "fluorescent", .camera = {{0x04, 0xF8}}, .writes = {W(0x04, 0xFA)}},
    {.name = "wb", .value = "auto1", .camera = {{0x04, 0x7D}}, .writes = {W(0x04, 0x78)}},
    {.name = "wb", .value = "push-to-white", .camera = {{0x04, 0x78}}, .writes = {W(0x04, 0x7D)}},
    {.name = "wb", .value = "indoor", .camera = {{0x04, 0x7E}}, .writes = {W(0x04, 0x79)}},
    {.name = "wb", .value = "outdoor", .camera = {{0x04, 0x00}}, .writes = {W(0x04, 0x03)}},
    // The minimum and maximum shutter share register 0x05.
    {.name = "shutter-min", .value = "1/100", .camera = {{0x05, 0x20}}, .writes = {W(0x05, 0xA0)}},
    {.name = "shutter-min", .value = "1/50", .camera = {{0x05, 0xA5}}, .writes = {W(0x05, 0x25)}},
    {.name = "shutter-max", .value = "32", .camera = {{0x05, 0xA0}}, .writes = {W(0x05, 0xB2)}},
    {.name = "shutter-max", .value = "00", .camera = {{0x05, 0xFF}}, .writes = {W(0x05, 0x80)}},
    {.name = "blc", .value = "off", .camera = {{0x13, 0x07}}, .writes = {W(0x13, 0x00)}},
    {.name = "blc", .value = "even", .writes = {W(0x13, 0x01)}},
    {.name = "blc", .value = "only-center", .writes = {W(0x13, 0x03)}},
    {.name = "blc", .value = "user-defined", .writes = {W(0x13, 0x04)}},
    {.name = "aex-target", .value = "80", .writes = {W(0x06, 0x80)}},
    {.name = "aex-target-blc", .value = "0x7f", .writes = {W(0x09, 0x7F)}},
    {.name = "wb-red-1", .value = "11", .writes = {W(0x42, 0x11)}},
    {.name = "wb-blue-1", .value = "22", .writes = {W(0x43, 0x22)}},
    {.name = "wb-red-2", .value = "33", .writes = {W(0x44, 0x33)}},
    {.name = "wb-blue-2", .value = "44", .writes = {W(0x45, 0x44)}},
    {.name = "wb-red-3", .value = "55", .writes = {W(0x46, 0x55)}},
    {.name = "wb-blue-3", .value = "ff", .writes = {W(0x47, 0xFF)}},
    {.name = "awb-weight", .value = "40", .writes = {W(0x33, 0x40)}},
    // The window's four 2-bit fields share register 0x34.
    {.name = "awb-x", .value = "3", .camera = {{0x34, 0x55}}, .writes = {W(0x34, 0xD5)}},
    {.name = "awb-y", .value = "2", .camera = {{0x34, 0x55}}, .writes = {W(0x34, 0x65)}},
    {.name = "awb-width", .value = "0", .camera = {{0x34, 0x55}}, .writes = {W(0x34, 0x51)}},
    {.name = "awb-height", .value = "0", .camera = {{0x34, 0x55}}, .writes = {W(0x34, 0x54)}},
    {.name = "awb-height", .value = "3", .camera = {{0x34, 0x00}}, .writes = {W(0x34, 0x03)}},
    // The panel writes sharpening's whole byte, whatever the camera's other bits held; a tool
    // sets or clears bits 1..0 alone.
    {.name = "sharpening",
     .value = "off",
     .camera = {{0x7B, 0xD0}},
     .writes = {W(0x7B, 0x03)},
     .tool_writes = {W(0x7B, 0xD3)}},
    {.name = "sharpening",
     .value = "on",
     .camera = {{0x7B, 0xD3}},
     .writes = {W(0x7B, 0x00)},
     .tool_writes = {W(0x7B, 0xD0)}},
    {.name = "sharpness", .value = "1f", .writes = {W(0x7C, 0x1F), W(0x7E, 0x1F)}},
    {.name = "sharpness", .value = "00", .writes = {W(0x7C, 0x00), W(0x7E, 0x00)}},
    {.name = "day-night", .value = "bw", .writes = {W(0x60, 0x00)}},
    {.name = "day-night", .value = "bw-burst", .writes = {W(0x60, 0x02)}},
    {.name = "day-night", .value = "color", .writes = {W(0x60, 0x01)}},
    {.name = "day-night", .value = "auto", .camera = {{0x60, 0x10}}, .writes = {W(0x60, 0x03)}},
    {.name = "d2n-level", .value = "62", .writes = {W(0x62, 0x62)}},
    {.name = "n2d-level", .value = "90", .writes = {W(0x63, 0x90)}},
    // The two delays share register 0x64, one nibble each.
    {.name = "d2n-delay", .value = "a", .camera = {{0x64, 0x55}}, .writes = {W(0x64, 0x5A)}},
    {.name = "n2d-delay", .value = "3", .camera = {{0x64, 0x5A}}, .writes = {W(0x64, 0x3A)}},
    {.name = "n2d-delay", .value = "f", .camera = {{0x64, 0x00}}, .writes = {W(0x64, 0xF0)}},
    {.name = "brightness", .value = "1f", .writes = {W(0x8B, 0x1F)}},
    {.name = "brightness", .value = "0", .writes = {W(0x8B, 0x00)}},
};

// The fixture holds nothing. Each test builds its own Rig from its row, so no register, cache
// entry or bus record carries over from one row to the next.
class WriteTest : public ::testing::TestWithParam<WriteCase> {};

// A tool without the panel's cache: every byte the setting owns only some bits of is read first,
// then written with the other bits kept.
TEST_P(WriteTest, FreshWritePutsTheseBytesOnTheBus) {
  const WriteCase& c = GetParam();
  Rig rig(c.camera);
  const Setting& setting = Named(c.name);
  // An empty tool_writes stands for "no difference", so a row cannot use it to say that a tool
  // sends nothing.
  const std::vector<RegisterWrite>& writes = c.tool_writes.empty() ? c.writes : c.tool_writes;
  EXPECT_EQ(WriteSetting(rig.slots, setting, Parsed(setting, c.value), Basis::kFresh), 0);
  EXPECT_THAT(rig.Writes(), ElementsAreArray(writes));
  // The expected reads are worked out from the setting's bit masks, not listed in the table. A
  // register the setting owns whole (0xFF) has no foreign bits to keep and needs no read. For
  // agc-gain that leaves only 0x1E: 0x1D is owned whole, while of 0x1E only bit 3 belongs to the
  // setting.
  std::vector<std::uint8_t> reads;
  if (OwnedBits(setting) != 0xFF) reads.push_back(kRegisterMap[setting.slot].register_address);
  // kNoSlot marks a setting with a single register, so it has to be ruled out before second_slot
  // is used as an index into the register map.
  if (setting.second_slot != kNoSlot && OwnedSecondBits(setting) != 0xFF) {
    reads.push_back(kRegisterMap[setting.second_slot].register_address);
  }
  EXPECT_THAT(rig.Reads(), ElementsAreArray(reads));
  // The trace shows what was sent; this checks that the simulated camera also took it.
  for (const RegisterWrite& write : writes) EXPECT_EQ(rig.sim.Register(write.reg), write.value);
  EXPECT_THAT(rig.sink.messages, IsEmpty());
}

// The panel: the cache holds what the camera holds, and no read goes out.
TEST_P(WriteTest, CacheWriteComposesTheSameBytesWithoutReading) {
  const WriteCase& c = GetParam();
  Rig rig(c.camera);
  // Rig starts the cache from the map defaults, not from c.camera, so the cache must first be
  // filled from the camera. Without this, shutter "1/50" over 0xE5 would be composed from the
  // default 0x78 and give 0x00 instead of 0x85. A failure here would make the rest meaningless,
  // hence ASSERT.
  ASSERT_EQ(rig.slots.ReadAllSlots(), 0);
  // Filling the cache put reads on the trace. They have to go, or the check below that the write
  // itself reads nothing could not hold.
  rig.Clear();
  const Setting& setting = Named(c.name);
  EXPECT_EQ(WriteSetting(rig.slots, setting, Parsed(setting, c.value), Basis::kCache), 0);
  // Compared with writes even where the row has tool_writes: the whole-byte form is what a write
  // from the cache sends.
  EXPECT_THAT(rig.Writes(), ElementsAreArray(c.writes));
  EXPECT_THAT(rig.Reads(), IsEmpty());
}

// No name generator is given, so gtest numbers the tests by row. A row inserted in the middle
// renumbers those after it, which matters to anyone filtering by test name.
INSTANTIATE_TEST_SUITE_P(EverySetting, WriteTest, ::testing::ValuesIn(kWriteCases));

// Guards the table against the settings list: a writable setting added to kSettings without a row
// above fails here by name. EXPECT lets one run list every gap.
TEST(WriteTableTest, CoversEveryWritableSetting) {
  std::set<std::string_view> covered;
  for (const WriteCase& c : kWriteCases) covered.insert(c.name);
  for (const Setting& setting : kSettings) {
    // WriteSetting refuses these whatever the value, so they can have no write case;
    // RefusedWriteTest covers the refusal.
    if (setting.rule == Rule::kReadOnly) continue;
    EXPECT_TRUE(covered.count(setting.name)) << setting.name << " has no write case";
  }
}

// ---- bytes -> value ----

struct ReadCase {
  const char* name;
  std::map<std::uint8_t, std::uint8_t> camera;
  // Compared as exact text, so the zero padding counts too: a three-digit setting shows 0x0ff, and
  // a code without an item shows as unknown with its number.
  const char* shown;                // FormatValue of what was read
  // In bus order. A register read without need fails the case just as a missing one does.
  std::vector<std::uint8_t> reads;  // the registers read
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
  return out << c.name << "->" << c.shown;
}

// The shown value is the setting's bits shifted down to bit 0. Register 0x04 holding 0xE5 (1 1100
// 101) gives mirror 1, "on", shutter 0xC, which no item has, and wb 5, "push-to-white". Register
// 0x34 holding 0x65 (01 10 01 01) gives x 1, y 2, width 1 and height 1. The software version shows
// its two nibbles apart: 0x14 becomes V1.4.
const ReadCase kReadCases[] = {
    // Of the AGC register only bit 1 counts.
    {.name = "agc", .camera = {{0x02, 0x02}}, .shown = "fixed", .reads = {0x02}},
    {.name = "agc", .camera = {{0x02, 0x2B}}, .shown = "fixed", .reads = {0x02}},
    {.name = "agc", .camera = {{0x02, 0x29}}, .shown = "auto", .reads = {0x02}},
    {.name = "agc", .camera = {{0x02, 0x00}}, .shown = "auto", .reads = {0x02}},
    // Of the high gain register only bit 3 counts.
    {.name = "agc-gain",
     .camera = {{0x1D, 0x23}, {0x1E, 0x0F}},
     .shown = "0x123",
     .reads = {0x1D, 0x1E}},
    {.name = "agc-gain",
     .camera = {{0x1D, 0xFF}, {0x1E, 0xF7}},
     .shown = "0x0ff",
     .reads = {0x1D, 0x1E}},
    {.name = "agc-lower", .camera = {{0x1C, 0x32}}, .shown = "0x32", .reads = {0x1C}},
    // A value outside the writable range is shown as the camera holds it.
    {.name = "agc-upper", .camera = {{0x1B, 0x50}}, .shown = "0x50", .reads = {0x1B}},
    {.name = "shutter", .camera = {{0x04, 0x70}}, .shown = "auto-limited", .reads = {0x04}},
    {.name = "shutter", .camera = {{0x04, 0x38}}, .shown = "1/10000", .reads = {0x04}},
    {.name = "shutter", .camera = {{0x04, 0xE5}}, .shown = "unknown (0xc)", .reads = {0x04}},
    {.name = "mirror", .camera = {{0x04, 0xE5}}, .shown = "on", .reads = {0x04}},
    {.name = "mirror", .camera = {{0x04, 0x7F}}, .shown = "off", .reads = {0x04}},
    {.name = "wb", .camera = {{0x04, 0xE5}}, .shown = "push-to-white", .reads = {0x04}},
    {.name = "wb", .camera = {{0x04, 0x7C}}, .shown = "auto2", .reads = {0x04}},
    {.name = "wb", .camera = {{0x04, 0x7E}}, .shown = "unknown (0x6)", .reads = {0x04}},
    {.name = "shutter-min", .camera = {{0x05, 0xA5}}, .shown = "1/100", .reads = {0x05}},
    {.name = "shutter-max", .camera = {{0x05, 0xA5}}, .shown = "0x25", .reads = {0x05}},
    {.name = "shutter-max", .camera = {{0x05, 0x7F}}, .shown = "0x7f", .reads = {0x05}},
    {.name = "blc", .camera = {{0x13, 0x02}}, .shown = "accent-center", .reads = {0x13}},
    {.name = "blc", .camera = {{0x13, 0x07}}, .shown = "unknown (0x7)", .reads = {0x13}},
    {.name = "aex-target", .camera = {{0x06, 0x30}}, .shown = "0x30", .reads = {0x06}},
    {.name = "aex-target-blc", .camera = {{0x09, 0x40}}, .shown = "0x40", .reads = {0x09}},
    {.name = "wb-blue-3", .camera = {{0x47, 0x9C}}, .shown = "0x9c", .reads = {0x47}},
    {.name = "awb-weight", .camera = {{0x33, 0x41}}, .shown = "0x41", .reads = {0x33}},
    {.name = "awb-x", .camera = {{0x34, 0x65}}, .shown = "0x01", .reads = {0x34}},
    {.name = "awb-y", .camera = {{0x34, 0x65}}, .shown = "0x02", .reads = {0x34}},
    {.name = "awb-width", .camera = {{0x34, 0xC8}}, .shown = "0x02", .reads = {0x34}},
    {.name = "awb-height", .camera = {{0x34, 0x65}}, .shown = "0x01", .reads = {0x34}},
    // Sharpening is off only when both low bits are set.
    {.name = "sharpening", .camera = {{0x7B, 0xD3}}, .shown = "off", .reads = {0x7B}},
    {.name = "sharpening", .camera = {{0x7B, 0xD0}}, .shown = "on", .reads = {0x7B}},
    {.name = "sharpening", .camera = {{0x7B, 0x01}}, .shown = "on", .reads = {0x7B}},
    // Only the first copy of the level is read.
    {.name = "sharpness", .camera = {{0x7C, 0x17}, {0x7E, 0x05}}, .shown = "0x17", .reads = {0x7C}},
    {.name = "day-night", .camera = {{0x60, 0x02}}, .shown = "bw-burst", .reads = {0x60}},
    {.name = "day-night", .camera = {{0x60, 0x10}}, .shown = "unknown (0x10)", .reads = {0x60}},
    {.name = "d2n-level", .camera = {{0x62, 0x40}}, .shown = "0x40", .reads = {0x62}},
    {.name = "n2d-level", .camera = {{0x63, 0x1E}}, .shown = "0x1e", .reads = {0x63}},
    {.name = "d2n-delay", .camera = {{0x64, 0x5A}}, .shown = "0xa", .reads = {0x64}},
    {.name = "n2d-delay", .camera = {{0x64, 0x5A}}, .shown = "0x5", .reads = {0x64}},
    {.name = "brightness", .camera = {{0x8B, 0x10}}, .shown = "0x10", .reads = {0x8B}},
    {.name = "camera-type", .camera = {{0x01, 0x00}}, .shown = "QEMTJJ", .reads = {0x01}},
    {.name = "camera-type", .camera = {{0x01, 0x7E}}, .shown = "QFWPJJNUM", .reads = {0x01}},
    {.name = "camera-type", .camera = {{0x01, 0x90}}, .shown = "QEMTGJLQ", .reads = {0x01}},
    {.name = "software-version", .camera = {{0xFF, 0x14}}, .shown = "V1.4", .reads = {0xFF}},
    {.name = "software-version", .camera = {{0xFF, 0xAF}}, .shown = "Va.f", .reads = {0xFF}},
};

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsOnlyItsRegistersAndShowsTheValue) {
  const ReadCase& c = GetParam();
  Rig rig(c.camera);
  const Setting& setting = Named(c.name);
  // A value that none of the rows expects, so a read that reports success without filling it in
  // fails the comparison of the text.
  unsigned value = 0xDEAD;
  ASSERT_EQ(ReadSetting(rig.slots, setting, value), 0);
  EXPECT_EQ(FormatValue(setting, value), c.shown);
  EXPECT_THAT(rig.Reads(), ElementsAreArray(c.reads));
  // A read does send something, the request that names the register. DataBytesSent leaves requests
  // out and counts only the data bytes that would change one.
  EXPECT_EQ(rig.DataBytesSent(), 0) << "a read writes nothing";
  // The cache now holds what was read, so the panel's display shows the same.
  EXPECT_EQ(ValueIn(rig.slots.cache(), setting), value);
}

INSTANTIATE_TEST_SUITE_P(EverySetting, ReadTest, ::testing::ValuesIn(kReadCases));

// The low register 0x1D is read before the fault at 0x1E strikes. The caller's value must not end
// up with half a gain such as 0x023, so it is set only once both reads have succeeded.
TEST(ReadSettingTest, AFailedReadLeavesTheValueAlone) {
  Rig rig({{0x1D, 0x23}}, {Fault(SimFault::Call::kReceive, 0x1E)});
  unsigned value = 0xDEAD;
  EXPECT_EQ(ReadSetting(rig.slots, Get(Id::kAgcGain), value), 1);
  EXPECT_EQ(value, 0xDEADu);
  // The exact list also shows that the failure is reported once, not again by each layer it passes
  // through.
  EXPECT_THAT(rig.sink.messages,
              ElementsAre("error: USB_I2C_NACK", "Is board connected to camera (on?)"));
}

// ---- read-first writes ----

// The camera changed register 0x04 behind the cache's back (the panel refreshed long ago).
TEST(ReadFirstTest, AFreshWriteKeepsTheBitsTheCameraHoldsNow) {
  Rig rig(Registers{{0x04, 0xE5}});
  // Confirms the premise: the cache holds the default 0x78 while the camera holds 0xE5. If both
  // were equal, the test could not tell which of them the write was composed from.
  ASSERT_EQ(rig.slots.GetSlot(ShutterWbMode), 0x78);
  // No basis is given, and the default is a fresh write. The auto code is 15, so bits 6..3 of the
  // camera's 0xE5 all become 1, which gives 0xFD; composed from the cache it would have been 0x78.
  EXPECT_EQ(WriteSetting(rig.slots, Get(Id::kShutter), CodeOf(Get(Id::kShutter), "auto")), 0);
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x04, 0xFD)));
  // The cache has caught up with the camera in the bits the setting does not own as well, so a
  // later write from the cache would keep them.
  EXPECT_EQ(rig.slots.GetSlot(ShutterWbMode), 0xFD);
}

TEST(ReadFirstTest, ACacheWriteTakesTheOtherBitsFromTheCache) {
  Rig rig(Registers{{0x04, 0xE5}});
  EXPECT_EQ(
      WriteSetting(rig.slots, Get(Id::kShutter), CodeOf(Get(Id::kShutter), "auto"), Basis::kCache),
      0);
  // The price of not reading: the camera's 0xE5 had the mirror bit set and wb code 5, and both are
  // overwritten by the cache's zeros. A caller using this basis relies on the cache being up to
  // date.
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x04, 0x78)));
}

TEST(ReadFirstTest, SuccessiveFreshWritesOfOneByteKeepEachOther) {
  Rig rig(Registers{{0x34, 0x00}});
  WriteSetting(rig.slots, Get(Id::kAwbX), 3);
  WriteSetting(rig.slots, Get(Id::kAwbY), 2);
  WriteSetting(rig.slots, Get(Id::kAwbWidth), 1);
  WriteSetting(rig.slots, Get(Id::kAwbHeight), 3);
  // Each write reads back what the one before left, so the four fields add up: 3 in bits 7..6 is
  // 0xC0, 2 in bits 5..4 is 0x20, 1 in bits 3..2 is 0x04 and 3 in bits 1..0 is 0x03, together
  // 0xE7.
  EXPECT_EQ(rig.sim.Register(0x34), 0xE7);
}

// Without the camera's byte the other seven bits of the register are unknown, and a guess would
// change the shutter and the white balance. A fresh write therefore gives up before sending any
// data.
TEST(ReadFirstTest, AFailedReadStopsTheWrite) {
  Rig rig({{0x04, 0x78}}, {Fault(SimFault::Call::kReceive, 0x04)});
  EXPECT_EQ(WriteSetting(rig.slots, Get(Id::kMirror), 1), 1);
  EXPECT_EQ(rig.DataBytesSent(), 0);
  EXPECT_EQ(rig.sim.Register(0x04), 0x78);
  EXPECT_THAT(rig.sink.messages,
              ElementsAre("error: USB_I2C_NACK", "Is board connected to camera (on?)"));
}

// A read is two bus calls, the request naming the register and the receive. Here the first of them
// fails, and the outcome must be the same as for the second.
TEST(ReadFirstTest, AFailedRequestOfTheReadStopsTheWriteToo) {
  Rig rig({{0x64, 0x55}}, {Fault(SimFault::Call::kSendSub, 0x64)});
  EXPECT_EQ(WriteSetting(rig.slots, Get(Id::kD2nDelay), 0xA), 1);
  EXPECT_EQ(rig.DataBytesSent(), 0);
  EXPECT_EQ(rig.sim.Register(0x64), 0x55);
}

// The panel's day/night and brightness fields: read every time, and a failed read falls back to
// the last known byte.
TEST(ReadFirstTest, FreshOrCacheReadsAlsoAWholeByteSetting) {
  Rig rig;
  EXPECT_EQ(WriteSetting(rig.slots, Get(Id::kD2nLevel), 0x70, Basis::kFreshOrCache), 0);
  // This setting owns its whole byte, so a plain kFresh write would send no read. With
  // kFreshOrCache the read goes out regardless.
  EXPECT_THAT(rig.Reads(), ElementsAre(0x62));
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x62, 0x70)));
  // The first three pauses (50, 1, 50) belong to the read, the last three (2, 100, 50) to the
  // write. The same groups return in the pause lists of the commands below.
  EXPECT_THAT(rig.Pauses(), ElementsAre(50, 1, 50, 2, 100, 50));
}

TEST(ReadFirstTest, FreshOrCacheFallsBackToTheCacheWhenTheReadFails) {
  // The fault strikes once. The camera's 0x33 and the cache's 0x55 differ so that the result tells
  // its source: the low nibble set to A gives 0x5A from the cache, where a successful read would
  // have given 0x3A.
  Rig rig({{0x64, 0x33}}, {Fault(SimFault::Call::kReceive, 0x64, 1)});
  ASSERT_EQ(rig.slots.GetSlot(DayNightDelays), 0x55);
  EXPECT_EQ(WriteSetting(rig.slots, Get(Id::kD2nDelay), 0xA, Basis::kFreshOrCache), 0);
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x64, 0x5A)));
}

// The two registers are written independently: a failure at 0x1D is returned as 1 but does not
// hold back the write of 0x1E. Only the write the camera accepted appears in Writes().
TEST(WriteSettingTest, TheSecondRegisterIsWrittenWhenTheFirstFailed) {
  Rig rig({}, {Fault(SimFault::Call::kSend, 0x1D)});
  EXPECT_EQ(WriteSetting(rig.slots, Get(Id::kAgcGain), 0x123), 1);
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x1E, 0x08)));
  // The cache holds what was asked for, as after every WriteSlot.
  EXPECT_EQ(ValueIn(rig.slots.cache(), Get(Id::kAgcGain)), 0x123u);
}

struct RefusedCase {
  Id id;
  // Given as a number and handed straight to WriteSetting, so its own check is tested and not the
  // parser's.
  unsigned value;
  const char* message;
};

class RefusedWriteTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedWriteTest, SaysWhyAndSendsNothing) {
  Rig rig;
  EXPECT_EQ(WriteSetting(rig.slots, Get(GetParam().id), GetParam().value), 1);
  // DataCalls() includes requests, so this also proves that the value is checked before the read a
  // fresh write would begin with.
  EXPECT_THAT(rig.DataCalls(), IsEmpty());
  EXPECT_THAT(rig.Pauses(), IsEmpty());
  EXPECT_THAT(rig.sink.messages, ElementsAre(GetParam().message));
}

// The values sit where a check could slip: 0x200 and 0x33 are one past their maximum, 12 falls in
// the gap between the shutter codes 10 (1/100000) and 14 (auto-limited), and 2 is one past a
// single bit. The white balance start code is refused as a setting although PushToWhite writes it
// itself. A read-only setting is refused whatever the value.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedWriteTest,
    ::testing::Values(
        RefusedCase{.id = Id::kAgcUpper,
                    .value = 0x50,
                    .message = "agc-upper: 0x50 is out of range 0x62..0x90"},
        RefusedCase{.id = Id::kAgcGain,
                    .value = 0x200,
                    .message = "agc-gain: 0x200 is out of range 0x000..0x1ff"},
        RefusedCase{.id = Id::kShutterMax,
                    .value = 0x33,
                    .message = "shutter-max: 0x33 is out of range 0x00..0x32"},
        RefusedCase{
            .id = Id::kShutter,
            .value = 12,
            .message = "shutter: 0xc is none of 1/50, 1/120-flk, 1/250, 1/500, 1/1000, 1/2000, "
                       "1/5000, 1/10000, 1/20000, 1/50000, 1/100000, auto-limited, auto"},
        RefusedCase{.id = Id::kWb,
                    .value = kWbPushToWhiteStartCode,
                    .message = "wb: 0x6 is none of auto1, auto2, indoor, fluorescent, outdoor, "
                               "push-to-white"},
        RefusedCase{.id = Id::kMirror, .value = 2, .message = "mirror: 0x2 is none of on, off"},
        RefusedCase{.id = Id::kCameraType, .value = 0, .message = "camera-type is read-only"},
        RefusedCase{.id = Id::kSoftwareVersion,
                    .value = 0x14,
                    .message = "software-version is read-only"}));

// ---- the commands ----

TEST(CommandTest, SaveWritesOneToTheSystemCommandRegisterAndWaits) {
  Rig rig;
  EXPECT_EQ(SaveSettings(rig.link), 0);
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0xF0, 0x01)));
  // 2 and 100 belong to the write on the link; 1500 is the command's own wait. The extra 50 of a
  // slot write is absent, because the command goes through the link directly.
  EXPECT_THAT(rig.Pauses(), ElementsAre(2, 100, 1500));
  EXPECT_EQ(rig.cache[SystemCommand], 0x00) << "the command bypasses the slot";
}

TEST(CommandTest, LoadDefaultsWritesTwoAndTheCameraComesBackAsPoweredOn) {
  Rig rig(Registers{{0x1C, 0x44}});
  // Makes the register differ from its power-on value 0x44. Without this change the last check
  // would pass even if the command did nothing.
  rig.sim.SetRegister(0x1C, 0x99);
  EXPECT_EQ(LoadDefaultSettings(rig.link), 0);
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0xF0, 0x02)));
  EXPECT_THAT(rig.Pauses(), ElementsAre(2, 100, 1500));
  EXPECT_EQ(rig.sim.Register(0x1C), 0x44);
}

TEST(CommandTest, AFailedCommandHasNoPause) {
  Rig rig({}, {Fault(SimFault::Call::kSend, 0xF0)});
  EXPECT_EQ(SaveSettings(rig.link), 1);
  // The one pause left is the 2 from the write attempt. Neither the 100 after a successful write
  // nor the command's 1500 is spent on a camera that did not answer.
  EXPECT_THAT(rig.Pauses(), ElementsAre(2));
}

TEST(CommandTest, BlemishStartWaitsFiveSecondsAndReadsTheResult) {
  Rig rig;
  std::uint8_t result = 0;
  EXPECT_EQ(StartBlemishCorrection(rig.slots, result), CommandRun::kDone);
  EXPECT_EQ(result, 0x30) << "the simulated camera's result";
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x81, 0x01)));
  EXPECT_THAT(rig.Reads(), ElementsAre(0x81));
  // Three groups: the start write (2, 100, 50), the wait for the correction (5000) and the read of
  // the result (50, 1, 50). The read must come after the wait, since the result is fetched from
  // the same register that started the run.
  EXPECT_THAT(rig.Pauses(), ElementsAre(2, 100, 50, 5000, 50, 1, 50));
}

TEST(CommandTest, AFailedBlemishStartWaitsForNothingAndReadsNothing) {
  Rig rig({}, {Fault(SimFault::Call::kSend, 0x81)});
  // A mark that differs from the simulated result 0x30, so any write to the caller's variable
  // would show.
  std::uint8_t result = 0xEE;
  EXPECT_EQ(StartBlemishCorrection(rig.slots, result), CommandRun::kNotStarted);
  EXPECT_EQ(result, 0xEE);
  EXPECT_THAT(rig.Reads(), IsEmpty());
  EXPECT_THAT(rig.Pauses(), Not(Contains(5000)));
}

// The start succeeded and only the result is missing. kNoResult keeps this apart from kNotStarted,
// since here the correction has run on the camera.
TEST(CommandTest, AFailedBlemishReadLeavesTheResultAlone) {
  Rig rig({}, {Fault(SimFault::Call::kReceive, 0x81)});
  std::uint8_t result = 0xEE;
  EXPECT_EQ(StartBlemishCorrection(rig.slots, result), CommandRun::kNoResult);
  EXPECT_EQ(result, 0xEE);
}

TEST(CommandTest, ClearAllWritesTwoToTheBlemishRegister) {
  Rig rig;
  // Leaves the register as a finished correction would, so that the drop to 0x00 below can only
  // come from the command.
  rig.sim.SetRegister(0x81, 0x30);
  EXPECT_EQ(ClearBlemishes(rig.slots), 0);
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x81, 0x02)));
  EXPECT_EQ(rig.sim.Register(0x81), 0x00);
}

struct BlemishCase {
  std::uint8_t byte;
  bool ok;
  unsigned count;
};

class BlemishResultTest : public ::testing::TestWithParam<BlemishCase> {};

// The count is decoded whatever the status says: 0x21 has status 1, which is not ok, and still
// gives the count 2.
TEST_P(BlemishResultTest, StatusInTheLowNibbleCountInTheHigh) {
  const BlemishResult result = DecodeBlemishResult(GetParam().byte);
  EXPECT_EQ(result.ok, GetParam().ok);
  EXPECT_EQ(result.count, GetParam().count);
}

// 0x0F and 0xF0 fill one nibble each, so a mask or shift that let one nibble leak into the other
// would change ok or count.
INSTANTIATE_TEST_SUITE_P(Bytes, BlemishResultTest,
                         ::testing::Values(BlemishCase{.byte = 0x30, .ok = true, .count = 3},
                                           BlemishCase{.byte = 0x21, .ok = false, .count = 2},
                                           BlemishCase{.byte = 0x0F, .ok = false, .count = 0},
                                           BlemishCase{.byte = 0xF0, .ok = true, .count = 15}));

TEST(PushToWhiteTest, WritesTheStartCodeCountsDownSevenSecondsAndReadsTheFirstPair) {
  Rig rig({{0x04, 0xFD}, {0x42, 0x11}, {0x43, 0x22}});
  std::vector<int> steps;
  PushToWhiteGains gains;
  EXPECT_EQ(PushToWhite(
                rig.slots, Basis::kFresh, [&](int n) { steps.push_back(n); }, gains),
            CommandRun::kDone);
  // The callback gets the seconds still to go, one call for each of the seven pauses of 1000, and
  // ends at 0, not 1.
  EXPECT_THAT(steps, ElementsAre(6, 5, 4, 3, 2, 1, 0));
  EXPECT_THAT(rig.Reads(), ElementsAre(0x04, 0x42, 0x43));
  // The start code 6 replaces the mode code 5 in bits 2..0 of 0xFD, giving 0xFE; the mirror bit
  // and the shutter code stay as read.
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x04, 0xFE)));
  // In order: the read of 0x04 (50, 1, 50), the write of the start code (2, 100, 50), seven
  // seconds of measuring, then one read for each gain.
  EXPECT_THAT(rig.Pauses(), ElementsAre(50, 1, 50, 2, 100, 50, 1000, 1000, 1000, 1000, 1000, 1000,
                                        1000, 50, 1, 50, 50, 1, 50));
  EXPECT_EQ(gains.red, 0x11);
  EXPECT_EQ(gains.blue, 0x22);
}

TEST(PushToWhiteTest, FromTheCacheItReadsOnlyTheGains) {
  Rig rig(Registers{{0x04, 0x00}});
  PushToWhiteGains gains;
  // A null callback is allowed, for a caller that shows no countdown.
  EXPECT_EQ(PushToWhite(rig.slots, Basis::kCache, nullptr, gains), CommandRun::kDone);
  // The camera holds 0x00, so composing from a read would have given 0x06. 0x7E proves that the
  // other bits came from the cache.
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x04, 0x7E))) << "cache 0x78";
  EXPECT_THAT(rig.Reads(), ElementsAre(0x42, 0x43));
}

TEST(PushToWhiteTest, AFailedGainReadGivesTheLastKnownGain) {
  Rig rig({{0x43, 0x22}}, {Fault(SimFault::Call::kReceive, 0x42)});
  // Planted so that the expected red gain can come from nowhere but the cache.
  rig.cache[RedGain1] = 0x5C;
  PushToWhiteGains gains;
  // One failed gain makes the run kNoResult, yet both gains are filled in: red from the cache and
  // blue from its own read, which still takes place. The caller can show them either way.
  EXPECT_EQ(PushToWhite(rig.slots, Basis::kCache, nullptr, gains), CommandRun::kNoResult);
  EXPECT_EQ(gains.red, 0x5C);
  EXPECT_EQ(gains.blue, 0x22);
}

// The fresh run needs register 0x04 to keep the mirror and shutter bits. When that read fails
// there is no start write, no countdown and no wait.
TEST(PushToWhiteTest, AFailedFreshReadStartsNothing) {
  Rig rig({}, {Fault(SimFault::Call::kReceive, 0x04)});
  int steps = 0;
  PushToWhiteGains gains;
  EXPECT_EQ(PushToWhite(
                rig.slots, Basis::kFresh, [&](int) { ++steps; }, gains),
            CommandRun::kNotStarted);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(rig.DataBytesSent(), 0);
}

// The command line stops at a start write that failed; the panel (from its cache) measures anyway.
TEST(PushToWhiteTest, AFailedStartWriteStopsOnlyAFreshRun) {
  for (const Basis basis : {Basis::kFresh, Basis::kCache}) {
    // Built anew in each pass, so the second basis meets an untouched trace, cache and fault.
    Rig rig({{0x42, 0x11}, {0x43, 0x22}}, {Fault(SimFault::Call::kSend, 0x04)});
    int steps = 0;
    PushToWhiteGains gains;
    const CommandRun run = PushToWhite(
        rig.slots, basis, [&](int) { ++steps; }, gains);
    if (basis == Basis::kFresh) {
      EXPECT_EQ(run, CommandRun::kNotStarted);
      EXPECT_EQ(steps, 0);
      // The only read is the one before the failed write; the gains are not fetched, since no
      // measurement was started.
      EXPECT_THAT(rig.Reads(), ElementsAre(0x04));
    } else {
      // The failed start does not show in the result: kDone here says that both gains were read,
      // not that the camera measured anew.
      EXPECT_EQ(run, CommandRun::kDone);
      EXPECT_EQ(steps, 7);
      EXPECT_EQ(gains.red, 0x11);
    }
  }
}

// ---- the address search ----

TEST(FindBusAddressTest, TheLowestAnsweringAddressWins) {
  Rig rig({}, {}, {0x3A, 0x70});
  EXPECT_EQ(FindBusAddress(rig.link), std::optional<std::uint8_t>(0x3A));
  // Every candidate below failed its request, silently and without a pause.
  EXPECT_THAT(rig.Pauses(), ElementsAre(2, 5));
  EXPECT_THAT(rig.sink.messages, IsEmpty());
  const std::vector<BusRecord> calls = rig.DataCalls();
  // The search goes up through the even addresses. 0x00 to 0x38 are 29 candidates with one failed
  // request each, and 0x3A adds its request and its receive, which makes 31. The search stops
  // there, so 0x70 is not tried.
  ASSERT_EQ(calls.size(), 29u + 2u);
  const BusRecord& request = calls[29];
  EXPECT_EQ(request.address, 0x3Au);
  EXPECT_EQ(request.direction, 1);
  EXPECT_THAT(request.bytes, ElementsAre(0x30, 0x31));
  EXPECT_EQ(calls[30].call, BusRecord::Call::kReceive);
  // On an I2C bus the lowest address bit marks a read, so the receive from the device at 0x3A goes
  // to 0x3B.
  EXPECT_EQ(calls[30].address, 0x3Bu);
}

TEST(FindBusAddressTest, ACandidateWhoseReceiveFailsIsPassedOver) {
  // The fault is limited to one strike: it uses up the receive of 0x3A and leaves the one of 0x70
  // to succeed. A lasting fault would hit both candidates.
  Rig rig({}, {Fault(SimFault::Call::kReceive, 0x31, 1)}, {0x3A, 0x70});
  EXPECT_EQ(FindBusAddress(rig.link), std::optional<std::uint8_t>(0x70));
  // One pair of pauses for each candidate that accepted its request, including 0x3A, which was
  // then passed over.
  EXPECT_THAT(rig.Pauses(), ElementsAre(2, 5, 2, 5));
  EXPECT_THAT(rig.sink.messages, IsEmpty());
}

TEST(FindBusAddressTest, NobodyOnTheBusTriesEveryEvenAddressSilently) {
  Rig rig({}, {}, {});
  EXPECT_EQ(FindBusAddress(rig.link), std::nullopt);
  const std::vector<BusRecord> calls = rig.DataCalls();
  // Even addresses from 0x00 to 0xFC: 0xFC is 252, and 252 / 2 + 1 is 127. Each costs a single
  // failed request and no receive.
  ASSERT_EQ(calls.size(), 127u);
  EXPECT_EQ(calls.front().address, 0x00u);
  EXPECT_EQ(calls.back().address, 0xFCu);
  // The pauses come only after an accepted request, so a search of an empty bus does not wait at
  // all.
  EXPECT_THAT(rig.Pauses(), IsEmpty());
  EXPECT_THAT(rig.sink.messages, IsEmpty());
}

}  // namespace
}  // namespace brelin::camera
