// Profiles on the simulated camera: round trips, the strict reader, the apply's order, failures.
#include "camera/profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "profile_rig.h"
#include "tests/support/temp_dir.h"

namespace brelin::camera::testing {
namespace {

using brelin::testing::CompletedAccesses;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Exports in these tests share this one origin, so two exported texts can be compared as whole
// strings and differ only where the cameras do. The address goes into the header as bare hex
// digits: 0x70 appears as "at 70".
const ProfileOrigin kOrigin{
    .program = "brelin-ctl 1.4.0", .device = "simulated camera", .address = 0x70};

// A camera set up unlike the defaults in every writable setting.
const Registers kSetUp = {
    {0x02, 0x2b}, {0x1d, 0x34}, {0x1e, 0x08}, {0x04, 0xf2}, {0x05, 0xa0}, {0x06, 0x44},
    {0x09, 0x55}, {0x1b, 0x88}, {0x1c, 0x40}, {0x13, 0x02}, {0x33, 0x20}, {0x34, 0x2b},
    {0x7b, 0x03}, {0x7c, 0x0a}, {0x7e, 0x0a}, {0x42, 0x11}, {0x43, 0x22}, {0x44, 0x33},
    {0x45, 0x44}, {0x46, 0x55}, {0x47, 0x66}, {0x60, 0x01}, {0x62, 0x70}, {0x63, 0x68},
    {0x64, 0x3a}, {0x8b, 0x1a},
};

// What putting kSetUp's profile on a camera with defaults writes, in this order: the table's,
// modes before their values, the byte shutter, mirror and wb share written once.
const std::vector<RegisterWrite> kSetUpWrites = {
    W(0x02, 0x2b),                 // agc fixed, before the fixed gain
    W(0x1d, 0x34), W(0x1e, 0x08),  // agc-gain 0x134, low byte first
    W(0x1c, 0x40), W(0x1b, 0x88),  // agc-lower, agc-upper
    W(0x04, 0xf2),                 // shutter auto-limited, mirror on, wb fluorescent
    W(0x05, 0xa0),                 // shutter-min 1/100, shutter-max 0x20
    W(0x13, 0x02),                 // blc before the exposure targets
    W(0x06, 0x44), W(0x09, 0x55),  // aex-target, aex-target-blc
    W(0x42, 0x11), W(0x43, 0x22), W(0x44, 0x33), W(0x45, 0x44), W(0x46, 0x55),
    W(0x47, 0x66), W(0x33, 0x20), W(0x34, 0x2b),  // awb-weight, the four window fields in one byte
    W(0x7b, 0xd3),                                // sharpening off: bits 1..0 set, the rest kept
    W(0x7c, 0x0a), W(0x7e, 0x0a),                 // sharpness, both copies
    W(0x60, 0x01),                                // day-night color before its levels and delays
    W(0x62, 0x70), W(0x63, 0x68), W(0x64, 0x3a), W(0x8b, 0x1a),
};

// The bytes come from a full read over the rig's bus, so calling this adds one read of each
// readable register to the rig's record. A test that checks traffic afterwards calls Clear() first
// or makes its checks before exporting. The check on ReadCamera is EXPECT because GoogleTest's
// ASSERT macros only work in functions returning void.
std::string Export(Rig& rig) {
  RegisterBytes bytes{};
  EXPECT_EQ(ReadCamera(rig.slots, bytes), 0);
  return FormatProfile(ProfileFromBytes(bytes), kOrigin);
}

// A text that does not parse fails the calling test with the reader's own message, but the test
// goes on with whatever the reader left in the profile. Tests about refused texts therefore call
// ParseProfile themselves.
Profile Parse(const std::string& text) {
  Profile profile;
  ProfileError error;
  EXPECT_TRUE(ParseProfile(text, "p.toml", profile, error)) << error.Message();
  return profile;
}

// The 31 settings reach the camera in 26 writes. Register 0x04 carries three settings, 0x05 two,
// 0x34 four and 0x64 two, while agc-gain and sharpness each take two registers: 26 + 2 + 1 + 3 + 1
// - 1 - 1 = 31.
TEST(ProfileRoundTrip, ExportApplyOntoDefaultsWritesExactlyTheDifferencesAndExportsTheSame) {
  Rig first(kSetUp);
  const std::string exported = Export(first);

  Rig second;
  ApplyHooks hooks;
  // Answers no, so a question asked by mistake would end the apply as kRefused. Both rigs leave
  // the identity registers at their defaults, so no question is due.
  hooks.confirm = [](const std::string&) { return false; };
  const ApplyReport report = ApplyProfile(second.slots, Parse(exported), hooks);

  EXPECT_EQ(report.outcome, ApplyOutcome::kApplied) << DescribeApply(report, "p.toml");
  // The order matters as much as the values, since a mode has to be in place before the value that
  // depends on it. ElementsAreArray compares both.
  EXPECT_THAT(second.Writes(), ElementsAreArray(kSetUpWrites));
  // One full read first, then every written register read back in the order written.
  std::vector<std::uint8_t> reads = FullRead();
  // The read-back comes after the last write, not after each one, which makes 30 + 26 = 56 reads
  // in all.
  for (const RegisterWrite& write : kSetUpWrites) reads.push_back(write.reg);
  EXPECT_THAT(second.Reads(), ElementsAreArray(reads));
  EXPECT_TRUE(second.sink.messages.empty());
  EXPECT_TRUE(second.sink.confirmations.empty());
  EXPECT_EQ(report.writes, static_cast<int>(kSetUpWrites.size()));
  EXPECT_TRUE(report.not_written.empty());
  EXPECT_EQ(report.written.size(), 31u);  // every writable setting differed

  // This compares settings, not raw bytes. Register 0x7b is 0x03 on the first camera and 0xd3 on
  // the second, yet both mean sharpening off, so the texts are equal.
  EXPECT_EQ(Export(second), exported);
}

TEST(ProfileRoundTrip, AProfileEqualToTheCameraWritesNothing) {
  Rig rig(kSetUp);
  const std::string exported = Export(rig);
  // Drops the reads made by the export, so that the checks below see only the traffic of the
  // apply.
  rig.Clear();
  const ApplyReport report = ApplyProfile(rig.slots, Parse(exported), {});
  EXPECT_EQ(report.outcome, ApplyOutcome::kApplied);
  EXPECT_TRUE(report.changed.empty());
  EXPECT_TRUE(rig.Writes().empty());
  // Even with nothing to write the camera is read once in full, because the comparison needs its
  // present values. There is no read-back, as no register was written.
  EXPECT_THAT(rig.Reads(), ElementsAreArray(FullRead()));
  EXPECT_EQ(DescribeApply(report, "p.toml"), "p.toml: the camera already holds these settings");
}

TEST(ProfileRoundTrip, TheExportedFileReadsAsTheIssueShowsIt) {
  // Registers 0x01 and 0xff decide the type and the software version in [camera]; 0x14 reads as
  // V1.4. In 0x04 the shutter code sits in bits 6..3, so 0x70 gives 14, auto-limited, with mirror
  // (bit 7) off. The 0x20 in 0x05 is a shutter-max of 0x20 with the two shutter-min bits clear.
  Rig rig(Registers{{0x01, 0x7e}, {0xff, 0x14}, {0x04, 0x70}, {0x05, 0x20}});
  const std::string text = Export(rig);
  EXPECT_THAT(text, HasSubstr("# brelin camera profile, written by brelin-ctl 1.4.0 from "
                              "simulated camera at 70\nformat = 1\n"));
  EXPECT_THAT(text, HasSubstr("[camera]  # what it was read from; checked, never written\n"
                              "type = \"QFWPJJNUM\"\nsoftware-version = \"V1.4\"\n"));
  EXPECT_THAT(text, HasSubstr("\nshutter = \"auto-limited\"  # 1/50, 1/120-flk,"));
  EXPECT_THAT(text, HasSubstr("\nshutter-max = 0x20        # 0x00..0x32\n"));
  EXPECT_THAT(text, HasSubstr("\nmirror = false            # true, false\n"));
  // The number of hex digits follows the setting's range: three for a limit of 0x1ff, two for
  // shutter-max with its limit of 0x32.
  EXPECT_THAT(text, HasSubstr("\nagc-gain = 0x005          # 0x000..0x1ff\n"));
}

TEST(ProfileRoundTrip, CameraValuesNoWriteCanSetStayOutAsComments) {
  // The default day-to-night and night-to-day levels lie below what the panel lets one set, and
  // shutter code 12 has no item.
  Rig rig(Registers{{0x04, 0x60}});
  // With 0x04 at 0x60 the shutter code is (0x60 >> 3) & 0xf = 12, shown in the text as 0xc. Mirror
  // shares that byte but has a valid value, so it is still exported as a setting.
  const std::string text = Export(rig);
  EXPECT_THAT(text, HasSubstr("\n# d2n-level: the camera holds 0x40, which a profile cannot set "
                              "(0x62..0x90)\n"));
  EXPECT_THAT(text, HasSubstr("\n# shutter: the camera holds unknown (0xc), which a profile "
                              "cannot set ("));
  const Profile profile = Parse(text);
  // A comment is nothing to the reader, so the setting is absent from the profile rather than
  // present with a value out of range. Absent settings are left as the camera holds them.
  EXPECT_FALSE(profile.Has(Id::kD2nLevel));
  EXPECT_FALSE(profile.Has(Id::kShutter));
  EXPECT_TRUE(profile.Has(Id::kMirror));
  rig.Clear();
  ApplyProfile(rig.slots, profile, {});
  // The camera keeps shutter code 12: mirror already matches, so the shared byte 0x04 is not
  // written at all.
  EXPECT_TRUE(rig.Writes().empty());
}

// Needs only the format and the settings one wants to change. Decimal 50, hexadecimal 0x1F and
// octal 0o17 (15) are all taken, and a choice is matched without regard to case, as "Outdoor"
// shows.
TEST(ProfileRead, ASubsetIsAProfileAndIntegersMayBeWrittenInAnyBase) {
  const Profile profile = Parse(
      "format = 1\n[settings]\nmirror = true\nagc-lower = 50\nbrightness = 0x1F\n"
      "sharpness = 0o17\nwb = \"Outdoor\"\n");
  EXPECT_EQ(profile.Value(Id::kMirror), 1u);
  EXPECT_EQ(profile.Value(Id::kAgcLower), 50u);
  EXPECT_EQ(profile.Value(Id::kBrightness), 0x1fu);
  EXPECT_EQ(profile.Value(Id::kSharpness), 017u);
  // A choice is stored as its register code, not as its place in the list of tokens. Outdoor is
  // the fifth token in the message for a wrong wb but has code 3.
  EXPECT_EQ(profile.Value(Id::kWb), 3u);
  EXPECT_EQ(profile.lines[static_cast<std::size_t>(Id::kWb)], 7);
  EXPECT_FALSE(profile.Has(Id::kShutter));
  EXPECT_FALSE(profile.camera_type.has_value());
}

TEST(ProfileRead, NonAsciiTextInCommentsAndStringsIsReadSafely) {
  // Characters toml++ 3.3 would misjudge when it looks for blanks (undefined behaviour there).
  const Profile profile = Parse(
      "# Kamera f\u00fcr Linie 3, \u0163\n"
      "format = 1\n[camera]\ntype = \"Q\u00e9\"\n[settings]\nmirror = true  # \u00bd\n");
  // One character outside ASCII becomes one question mark, although it takes two bytes in UTF-8. A
  // type changed this way would not compare equal to the original text.
  EXPECT_EQ(profile.camera_type, "Q?");
  EXPECT_EQ(profile.Value(Id::kMirror), 1u);
  Profile refused;
  ProfileError error;
  // The text is not TOML at all, and the non-ASCII character stands inside the key itself. The
  // reader has to come back with an ordinary error that still names the line.
  EXPECT_FALSE(ParseProfile("fotru\u0163lse\n", "f.toml", refused, error));
  EXPECT_EQ(error.line, 1);
}

// One refused text and the complete message it must give. The message is compared as a whole, so a
// change of wording, of a range or of a setting's list of tokens shows up here.
struct BadFile {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  const char* text;
  const char* message;
};

class ProfileBadFile : public ::testing::TestWithParam<BadFile> {};

// The message is put together as file, line, key and reason, such as "bad.toml:4: zoom: unknown
// setting ...". The key is left out where none applies, as for a table header given twice.
TEST_P(ProfileBadFile, IsRefusedWithFileLineAndKeyAndNothingIsSent) {
  Profile profile;
  ProfileError error;
  EXPECT_FALSE(ParseProfile(GetParam().text, "bad.toml", profile, error));
  EXPECT_EQ(error.Message(), GetParam().message);
}

// Some rows sit right at an edge: 0x61 is one below the lower limit of agc-upper, and 0x100000000
// would turn into 0 if cut to 32 bits and then pass as in range. The last row has two faults, zoom
// and a number for agc, and must report the earlier one. The messages that begin "Error while
// parsing" carry toml++'s own wording, so they can change with the library. New rows are also run
// by the test of the first-line rule further down.
const BadFile kBadFiles[] = {
    {.name = "unknown_setting",
     .text = "format = 1\n[settings]\nmirror = true\nzoom = 3\n",
     .message = "bad.toml:4: zoom: unknown setting (brelin-ctl list shows them all)"},
    {.name = "unknown_root_key",
     .text = "format = 1\nmirror = true\n",
     .message = "bad.toml:2: mirror: unknown key; a profile holds format, [camera], [settings] and "
                "[registers]"},
    {.name = "unknown_camera_key",
     .text = "format = 1\n[camera]\ntype = \"QEMTJJ\"\naddress = \"70\"\n",
     .message = "bad.toml:4: camera.address: unknown key; [camera] holds type and "
                "software-version"},
    {.name = "camera_address_register",
     .text = "format = 1\n[settings]\ncamera-address = 0x72\n",
     .message = "bad.toml:3: camera-address: unknown setting (brelin-ctl list shows them all)"},
    {.name = "read_only_setting",
     .text = "format = 1\n[settings]\nsoftware-version = \"V1.4\"\n",
     .message = "bad.toml:3: software-version: is read-only; the camera's own values belong in "
                "[camera], and are checked, never written"},
    {.name = "number_as_string",
     .text = "format = 1\n[settings]\nshutter-max = \"0x20\"\n",
     .message = "bad.toml:3: shutter-max: is a string, not an integer (0x00..0x32, such as 0x00)"},
    {.name = "number_as_float",
     .text = "format = 1\n[settings]\nbrightness = 1.5\n",
     .message = "bad.toml:3: brightness: is a floating-point number, not an integer "
                "(0x00..0x1f, such as 0x00)"},
    {.name = "number_out_of_range",
     .text = "format = 1\n[settings]\nshutter-max = 0x40\n",
     .message = "bad.toml:3: shutter-max: 0x40 is out of range 0x00..0x32"},
    {.name = "number_below_range",
     .text = "format = 1\n[settings]\nagc-upper = 0x61\n",
     .message = "bad.toml:3: agc-upper: 0x61 is out of range 0x62..0x90"},
    {.name = "negative_number",
     .text = "format = 1\n[settings]\nbrightness = -1\n",
     .message = "bad.toml:3: brightness: -1 is out of range 0x00..0x1f"},
    {.name = "huge_number",
     .text = "format = 1\n[settings]\nagc-gain = 0x100000000\n",
     .message = "bad.toml:3: agc-gain: 0x100000000 is out of range 0x000..0x1ff"},
    {.name = "unknown_choice_token",
     .text = "format = 1\n[settings]\nwb = \"sunny\"\n",
     .message = "bad.toml:3: wb: \"sunny\" is none of auto1, auto2, indoor, fluorescent, "
                "outdoor, push-to-white"},
    {.name = "choice_as_number",
     .text = "format = 1\n[settings]\nblc = 2\n",
     .message = "bad.toml:3: blc: is an integer, not a string (one of off, even, "
                "accent-center, only-center, user-defined)"},
    {.name = "on_off_as_string",
     .text = "format = 1\n[settings]\nmirror = \"on\"\n",
     .message = "bad.toml:3: mirror: is a string, not true or false"},
    {.name = "duplicate_key",
     .text = "format = 1\n[settings]\nmirror = true\nmirror = false\n",
     .message = "bad.toml:4: mirror: Error while parsing key-value pair: cannot redefine "
                "existing boolean 'mirror'"},
    {.name = "duplicate_table",
     .text = "format = 1\n[settings]\nmirror = true\n[settings]\n",
     .message = "bad.toml:4: Error while parsing table header: cannot redefine existing table "
                "'settings'"},
    {.name = "unknown_format",
     .text = "format = 2\n[settings]\nmirror = true\n",
     .message = "bad.toml:1: format: unknown format 2; this program reads format 1"},
    {.name = "format_as_string",
     .text = "format = \"1\"\n",
     .message = "bad.toml:1: format: is a string, not an integer"},
    {.name = "missing_format",
     .text = "[settings]\nmirror = true\n",
     .message = "bad.toml:1: format: missing: a profile says which format it is in, format = 1"},
    {.name = "settings_not_a_table",
     .text = "format = 1\nsettings = 3\n",
     .message = "bad.toml:2: settings: is an integer, not a table"},
    {.name = "syntax_error",
     .text = "format = 1\n[settings]\nmirror = tru\n",
     .message = "bad.toml:3: mirror: Error while parsing boolean: expected 'true', saw 'tru\\n'"},
    {.name = "not_utf8",
     .text = "format = 1\n[camera]\ntype = \"\xff\"\n",
     .message = "bad.toml:3: type: Encountered invalid utf-8 sequence"},
    {.name = "first_fault_in_file_order",
     .text = "format = 1\n[settings]\nzoom = 1\nagc = 5\n",
     .message = "bad.toml:3: zoom: unknown setting (brelin-ctl list shows them all)"},
};

// Names each case after its row, so a failure reads as "unknown_setting" and not as an index.
INSTANTIATE_TEST_SUITE_P(Table, ProfileBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// These failures concern the file as a whole, so the message is the path and the reason, with no
// line or key.
TEST(ProfileRead, FilesThatAreNoProfileAreRefusedByName) {
  const brelin::testing::TempDir temp("brelin-profile");
  const std::filesystem::path& dir = temp.path();
  Profile profile;
  ProfileError error;
  EXPECT_FALSE(ReadProfileFile((dir / "missing.toml").string(), profile, error));
  EXPECT_EQ(error.Message(), (dir / "missing.toml").string() + ": No such file or directory");
  // On Linux a directory can be opened for reading and only the read itself fails, so the reader
  // must check the read as well as the opening.
  EXPECT_FALSE(ReadProfileFile(dir.string(), profile, error));
  EXPECT_EQ(error.Message(), dir.string() + ": Is a directory");
  {
    // The inner scope closes the stream, which puts all the bytes on disk before the file is read
    // back.
    std::ofstream big(dir / "big.toml");
    // The file is 11 bytes over the limit and otherwise good TOML, a format line and one long
    // comment, so size is the only ground for refusing it.
    big << "format = 1\n" << std::string(kMaxProfileBytes, '#');
  }
  EXPECT_FALSE(ReadProfileFile((dir / "big.toml").string(), profile, error));
  EXPECT_THAT(error.Message(), HasSubstr("larger than a profile can be"));
}

TEST(ProfileRead, EachProgramSaysWhereItsUserFindsTheNames) {
  // The same fault worded twice: with the hints of the command-line program, which Message() gives
  // by default, and with those a caller passes in.
  struct Case {
    const char* text;
    const char* default_message;
    const char* own_words;
  };
  const Case cases[] = {
      {.text = "format = 1\n[settings]\nzoom = 3\n",
       .default_message = "bad.toml:3: zoom: unknown setting (brelin-ctl list shows them all)",
       .own_words = "bad.toml:3: zoom: unknown setting (see the settings)"},
      {.text = "format = 1\n[registers]\n99 = 0x01\n",
       .default_message = "bad.toml:3: registers.99: no readable register of the camera "
                          "(brelin-ctl dump shows them all)",
       .own_words = "bad.toml:3: registers.99: no readable register of the camera"},
      // A fault that names no unknown key has nothing to add.
      {.text = "format = 1\n[settings]\nshutter-max = 0x40\n",
       .default_message = "bad.toml:3: shutter-max: 0x40 is out of range 0x00..0x32",
       .own_words = "bad.toml:3: shutter-max: 0x40 is out of range 0x00..0x32"},
  };
  for (const Case& c : cases) {
    Profile profile;
    ProfileError error;
    // Stops the test if a row is accepted, since the error would then hold no message worth
    // comparing. The row's text is printed to show which one it was.
    ASSERT_FALSE(ParseProfile(c.text, "bad.toml", profile, error)) << c.text;
    EXPECT_EQ(error.Message(), c.default_message);
    // The first argument replaces the hint for an unknown setting, the second the one for an
    // unknown register. A message without a hint, such as the range error, comes out the same
    // either way.
    EXPECT_EQ(error.Message("see the settings", ""), c.own_words);
  }
}

// A text and whether its first meaningful line marks it as a profile. This is a quick test on the
// beginning alone, not a promise that the text parses.
struct Beginning {
  const char* name;
  const char* text;
  bool profile;
};

class ProfileBeginning : public ::testing::TestWithParam<Beginning> {};

// Blank lines, comments and a byte order mark are passed over, and the first line left must set
// the key format, quoted or not. "formats" is a different key, and format after a table header or
// another key comes too late.
TEST_P(ProfileBeginning, TellsAProfileByItsFirstLine) {
  EXPECT_EQ(BeginsLikeProfile(GetParam().text), GetParam().profile);
}

// The row with format 2 counts as a profile although ParseProfile refuses it, so it is the reader
// that gets to name the unknown format. The byte order mark is a string literal of its own because
// a hex escape takes in all hex digits that follow: "\xBF" joined to "format" would swallow the f.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileBeginning,
    ::testing::Values(
        Beginning{.name = "format_first", .text = "format = 1\n[settings]\n", .profile = true},
        Beginning{.name = "no_blanks", .text = "format=1", .profile = true},
        Beginning{.name = "after_comments_and_blank_lines",
                  .text = "# camera 7\n\n  \t# checked\r\n\r\nformat = 1\n",
                  .profile = true},
        Beginning{.name = "byte_order_mark",
                  .text = "\xEF\xBB\xBF"
                          "format = 1\n",
                  .profile = true},
        Beginning{.name = "quoted_key", .text = "\"format\" = 1\n", .profile = true},
        Beginning{.name = "another_format_number", .text = "format = 2\n", .profile = true},
        Beginning{.name = "empty", .text = "", .profile = false},
        Beginning{.name = "comments_only", .text = "# nothing\n\n", .profile = false},
        Beginning{.name = "table_first",
                  .text = "[package]\nname = \"x\"\nformat = 1\n",
                  .profile = false},
        Beginning{
            .name = "another_key_first", .text = "mirror = true\nformat = 1\n", .profile = false},
        Beginning{.name = "longer_key", .text = "formats = 1\n", .profile = false},
        Beginning{.name = "no_equals_sign", .text = "format 1\n", .profile = false},
        Beginning{.name = "picture", .text = "\x89PNG\r\n\x1a\n", .profile = false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first-line rule refuses only what the reader would refuse anyway.
TEST(ProfileBeginning, EveryFileTheReaderTakesBeginsLikeAProfile) {
  Rig rig(kSetUp);
  std::vector<std::string> taken = {Export(rig), "format = 1\n[settings]\nmirror = true\n",
                                    "# hand-written\n\nformat = 1\n"};
  RegisterBytes bytes{};
  ASSERT_EQ(ReadCamera(rig.slots, bytes), 0);
  // A backup is formatted from the same bytes by another route than an export, so its text has to
  // meet the first-line rule as well.
  taken.push_back(FormatProfile(BackupFromBytes(bytes), kOrigin));
  for (const std::string& text : taken) {
    Profile profile;
    ProfileError error;
    ASSERT_TRUE(ParseProfile(text, "p.toml", profile, error)) << error.Message();
    EXPECT_TRUE(BeginsLikeProfile(text)) << text;
  }
  for (const BadFile& bad : kBadFiles) {
    Profile profile;
    ProfileError error;
    // The rule is checked in one direction only: what it turns away, the reader must refuse too.
    // "missing_format" starts with [settings] and is parsed here, while "unknown_setting" starts
    // with format and is skipped.
    if (!BeginsLikeProfile(bad.text)) {
      EXPECT_FALSE(ParseProfile(bad.text, "bad.toml", profile, error)) << bad.name;
    }
  }
}

TEST(ProfileRead, TheTextOfAFileIsReadWithTheSameChecksAsAProfile) {
  const brelin::testing::TempDir temp("brelin-profile");
  std::string text;
  ProfileError error;
  const std::string path = temp.File("p.toml", "format = 1\n[settings]\nzoom = 1\n");
  // Only the checks on the file itself apply here. The text names the unknown setting zoom and is
  // still returned, byte for byte, because nothing parses it yet.
  ASSERT_TRUE(ReadProfileText(path, text, error));
  EXPECT_EQ(text, "format = 1\n[settings]\nzoom = 1\n");
  EXPECT_FALSE(ReadProfileText(temp.path().string(), text, error));
  EXPECT_EQ(error.Message(), temp.path().string() + ": Is a directory");
}

TEST(ProfileWrite, WritesAWholeFileOrNone) {
  const brelin::testing::TempDir temp("brelin-profile");
  const std::filesystem::path& dir = temp.path();
  Profile profile;
  profile.Set(Id::kMirror, 1);
  std::string error;
  const std::string path = (dir / "a.toml").string();
  ASSERT_TRUE(WriteProfileFile(path, profile, kOrigin, error)) << error;
  Profile back;
  ProfileError read_error;
  ASSERT_TRUE(ReadProfileFile(path, back, read_error)) << read_error.Message();
  EXPECT_EQ(back.Value(Id::kMirror), 1u);
  // Exactly one entry in the directory means that writing left no temporary file beside the
  // profile.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  // The parent directory "no" does not exist and is not created for the caller; the system's
  // reason is passed on in the error.
  EXPECT_FALSE(WriteProfileFile((dir / "no" / "b.toml").string(), profile, kOrigin, error));
  EXPECT_THAT(error, HasSubstr("No such file or directory"));
}

// The origin's texts go into the header comment, where a raw line break would end the comment and
// turn the rest into TOML: a second format key, or a [settings] table. The camera type goes into a
// quoted string, so its quote, backslash and line break need escaping.
TEST(ProfileWrite, OriginTextsCannotBreakTheFile) {
  Profile profile;
  profile.camera_type = "Q\"E\\\nM";
  const std::string text =
      FormatProfile(profile, {.program = "x\nformat = 2", .device = "/dev/i2c-1\n[settings]"});
  const Profile back = Parse(text);
  // The type survives unchanged, so the characters are escaped on the way out and restored on the
  // way in, not dropped.
  EXPECT_EQ(back.camera_type, "Q\"E\\\nM");
  EXPECT_EQ(back.format, 1);
}

TEST(ProfileApply, SharedBytesAreComposedOntoTheFreshReadAndWrittenOnce) {
  // The cache still holds the defaults; the camera does not.
  Rig rig(Registers{{0x04, 0x7a}, {0x34, 0x00}});
  // On the fresh read 0x7a, mirror sets bit 7 and gives 0xfa, with wb code 2 still in the low
  // bits. Composed onto the cached default 0x78 it would be 0xf8, which silently resets wb to
  // auto1. For the window byte, awb-x = 3 fills the top two bits: 0x00 becomes 0xc0.
  const ApplyReport report = ApplyProfile(
      rig.slots, Parse("format = 1\n[settings]\nmirror = true\nshutter = \"auto\"\nawb-x = 3\n"),
      {});
  EXPECT_EQ(report.outcome, ApplyOutcome::kApplied);
  // mirror set, shutter already auto, wb (fluorescent) kept; awb-x set, the other three kept.
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x04, 0xfa), W(0x34, 0xc0)));
  // Lists settings, not registers. Shutter is in the profile and shares the written byte, but it
  // already had the value asked for and so does not count as changed.
  EXPECT_THAT(report.changed, ElementsAre(Id::kMirror, Id::kAwbX));
}

TEST(ProfileApply, WholeByteRulesWriteOnlyWhereTheValueDiffers) {
  // AGC fixed with unusual other bits, sharpening on with other bits: the same values write
  // nothing; a second sharpness copy that differs is written alone.
  Rig rig(Registers{{0x02, 0x2a}, {0x7b, 0xd0}, {0x7e, 0x10}});
  // Writing fixed afresh would put 0x2b in 0x02, but 0x2a already reads as fixed and is left
  // alone. Sharpness lives in 0x7c and 0x7e; the first copy holds 0x17 by default, so only the
  // second needs a write.
  ApplyProfile(rig.slots,
               Parse("format = 1\n[settings]\nagc = \"fixed\"\nsharpening = true\n"
                     "sharpness = 0x17\n"),
               {});
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x7e, 0x17)));
}

TEST(ProfileApply, AnotherCameraIsAskedAboutAndLeftAloneWithoutYes) {
  Rig rig;
  const Profile profile = Parse(
      "format = 1\n[camera]\ntype = \"QFWPJJNUM\"\nsoftware-version = \"V1.4\"\n"
      "[settings]\nmirror = true\n");
  std::vector<std::string> asked;
  ApplyHooks hooks;
  hooks.confirm = [&](const std::string& question) {
    asked.push_back(question);
    return false;
  };
  // The identity can only be compared after the camera has been read, so a refusal still costs a
  // full read, but it comes before the first write.
  ApplyReport report = ApplyProfile(rig.slots, profile, hooks);
  EXPECT_EQ(report.outcome, ApplyOutcome::kRefused);
  EXPECT_THAT(asked, ElementsAre("The profile was read from a camera QFWPJJNUM V1.4, this camera "
                                 "is QEMTJJ V0.0. Apply it anyway?"));
  EXPECT_TRUE(rig.Writes().empty());

  hooks.confirm = [](const std::string&) { return true; };
  // The refused apply changed nothing, so the same rig can be used again. The write record covers
  // both runs, and its single entry, 0x78 with bit 7 set, belongs to this one.
  report = ApplyProfile(rig.slots, profile, hooks);
  EXPECT_EQ(report.outcome, ApplyOutcome::kApplied);
  EXPECT_THAT(rig.Writes(), ElementsAre(W(0x04, 0xf8)));

  // The same camera is not asked about; nor is a profile that names no camera.
  Rig same(Registers{{0x01, 0x7e}, {0xff, 0x14}});
  hooks.confirm = [&](const std::string& question) {
    asked.push_back(question);
    return false;
  };
  // Empties the list of the question from the first apply, which would otherwise make the check
  // below fail.
  asked.clear();
  EXPECT_EQ(ApplyProfile(same.slots, profile, hooks).outcome, ApplyOutcome::kApplied);
  EXPECT_TRUE(asked.empty());
}

TEST(ProfileApply, KeepsTheSettingsAsTheyWereBeforeTheFirstWriteAndStopsWhenItCannot) {
  Rig rig(kSetUp);
  Rig defaults;
  const Profile profile = Parse(Export(defaults));
  ApplyHooks hooks;
  // Starts at -1 so that 0 can only mean that keep was called, and called before any write.
  int writes_when_kept = -1;
  // Gets the register bytes as read before the apply and the settings about to change, in the
  // order of the apply, hence agc first. Returning false ends the apply as kRefused: if the old
  // state cannot be stored, the camera is not touched.
  hooks.keep = [&](const RegisterBytes& before, const std::vector<Id>& changed) {
    writes_when_kept = static_cast<int>(rig.Writes().size());
    EXPECT_EQ(before[AgcControl], 0x2b);
    EXPECT_EQ(changed.front(), Id::kAgc);
    return false;
  };
  const ApplyReport report = ApplyProfile(rig.slots, profile, hooks);
  EXPECT_EQ(writes_when_kept, 0);
  EXPECT_EQ(report.outcome, ApplyOutcome::kRefused);
  EXPECT_TRUE(rig.Writes().empty());
}

TEST(ProfileApply, UndoPutsBackWhatTheCameraHeldAlsoOutsideTheWriteRange) {
  Rig rig;
  Rig source(kSetUp);
  const ApplyReport report = ApplyProfile(rig.slots, Parse(Export(source)), {});
  ASSERT_EQ(report.outcome, ApplyOutcome::kApplied);
  // The undo is built from the report alone and handed to ApplyProfile directly, not through a
  // text. The range check belongs to the reader, so a level of 0x40, which a file could not ask
  // for, can still be put back.
  const Profile undo = UndoProfile(report);
  EXPECT_EQ(undo.Value(Id::kD2nLevel), 0x40u);  // the default, below 0x62..0x90
  rig.Clear();
  EXPECT_EQ(ApplyProfile(rig.slots, undo, {}).outcome, ApplyOutcome::kApplied);
  // Every setting is back. The model's rules write whole bytes for agc and sharpening, so these
  // registers hold those bytes, with the same values.
  Rig untouched;
  EXPECT_EQ(Export(rig), Export(untouched));
}

TEST(ProfileApply, ABusFailureMidwayStopsAtOnceSaysWhatWasWrittenAndReadsTheCameraAgain) {
  // The data byte of the blc register (the eighth write) is not acknowledged.
  Rig rig({}, "send:13=14");
  Rig source(kSetUp);
  const ApplyReport report = ApplyProfile(rig.slots, Parse(Export(source)), {});
  EXPECT_EQ(report.outcome, ApplyOutcome::kBusFailure);
  // The seven writes that went through are 0x02, 0x1d, 0x1e, 0x1c, 0x1b, 0x04 and 0x05. They carry
  // the nine settings listed below, because 0x04 holds three, 0x05 holds two and agc-gain takes
  // two registers.
  const std::vector<RegisterWrite> before_failure(kSetUpWrites.begin(), kSetUpWrites.begin() + 7);
  EXPECT_THAT(rig.Writes(), ElementsAreArray(before_failure));
  EXPECT_THAT(report.written,
              ElementsAre(Id::kAgc, Id::kAgcGain, Id::kAgcLower, Id::kAgcUpper, Id::kShutter,
                          Id::kShutterMin, Id::kShutterMax, Id::kMirror, Id::kWb));
  // The setting whose write failed counts as not written, and so does everything after it, which
  // leaves 31 - 9 = 22.
  EXPECT_EQ(report.not_written.front(), Id::kBlc);
  EXPECT_EQ(report.not_written.size(), 31u - 9u);
  EXPECT_THAT(rig.sink.messages,
              ElementsAre("error: USB_I2C_NACK", "Is board connected to camera (on?)"));
  // The first read, no read-back, then the camera read again from the start.
  std::vector<std::uint8_t> reads = FullRead();
  for (std::uint8_t reg : FullRead()) reads.push_back(reg);
  EXPECT_THAT(rig.Reads(), ElementsAreArray(reads));
  // After a partial apply the cache must match what the camera really holds, or later changes to
  // shared bytes would start from stale values. The cache is indexed by the row's slot, the
  // simulated camera by register address.
  for (const RegisterDescriptor& row : kRegisterMap) {
    if (row.readable != 0) {
      EXPECT_EQ(rig.cache[row.slot], rig.sim.Register(row.register_address));
    }
  }
  EXPECT_EQ(DescribeApply(report, "p.toml"),
            "p.toml: stopped at a bus failure\n"
            "written: agc, agc-gain, agc-lower, agc-upper, shutter, shutter-min, shutter-max, "
            "mirror, wb\n"
            "not written: blc, aex-target, aex-target-blc, wb-red-1, wb-blue-1, wb-red-2, "
            "wb-blue-2, wb-red-3, wb-blue-3, awb-weight, awb-x, awb-y, awb-width, awb-height, "
            "sharpening, sharpness, day-night, d2n-level, n2d-level, d2n-delay, n2d-delay, "
            "brightness");
}

// What a progress window is told: the accesses done, each time one went through, and those
// planned, which grow as the apply learns of them.
struct ProgressCase {
  const char* name;
  const char* faults;
  const char* profile;
  // The total announced in the first call. Only the full read is known at that point; writes and
  // read-backs are added once the comparison shows what differs.
  int first_planned;
  int last;  // the register accesses in all
};

class ProfileProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProfileProgress, CountsEveryRegisterAccessAsItGoesThrough) {
  const ProgressCase& c = GetParam();
  Rig rig({}, c.faults);
  // Each call as a pair of accesses done and accesses planned, kept in order for the checks after
  // the apply.
  std::vector<std::pair<int, int>> told;
  ApplyHooks hooks;
  hooks.progress = [&](int done, int planned) {
    told.emplace_back(done, planned);
    // Each count is told once its access is over, not before.
    EXPECT_EQ(done, CompletedAccesses(rig.Bus())) << "after " << told.size() << " calls";
    EXPECT_LE(done, planned);
  };
  ApplyProfile(rig.slots, Parse(c.profile), hooks);
  // Has to stop the test, since front() and back() on an empty vector are undefined.
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), std::make_pair(0, c.first_planned));
  // The last call must have done equal to planned, so a progress bar ends full, even when a bus
  // failure cut the writes short.
  EXPECT_EQ(told.back(), std::make_pair(c.last, c.last));
  EXPECT_EQ(CompletedAccesses(rig.Bus()), c.last);
  // Neither number may go back, or a progress bar would jump. After a failure the second full read
  // is counted on top of what is already done, not from zero.
  for (std::size_t i = 1; i < told.size(); ++i) {
    EXPECT_GE(told[i].first, told[i - 1].first);
    EXPECT_GE(told[i].second, told[i - 1].second);
  }
}

// Brightness 0x10 is the default, so the first row writes nothing. In the last row the file names
// agc-upper first, but the apply writes agc-lower (0x1c) before agc-upper (0x1b). One write
// therefore goes through before the fault, and the failed access is not counted: 30 + 1 + 30 = 61.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileProgress,
    ::testing::Values(
        // 30 reads, nothing to write.
        ProgressCase{.name = "NothingToWrite",
                     .faults = "",
                     .profile = "format = 1\n[settings]\nbrightness = 0x10\n",
                     .first_planned = kReadAccesses,
                     .last = kReadAccesses},
        // 30 reads, two writes, two read-backs.
        ProgressCase{.name = "TwoRegisters",
                     .faults = "",
                     .profile = "format = 1\n[settings]\nmirror = true\nbrightness = 0x1a\n",
                     .first_planned = kReadAccesses,
                     .last = kReadAccesses + 4},
        // 30 reads, one write that went through, the one that failed, then 30 reads again.
        ProgressCase{.name = "BusFailureReadsAgain",
                     .faults = "send:1b=14x1",
                     .profile = "format = 1\n[settings]\nagc-upper = 0x88\nagc-lower = 0x40\n",
                     .first_planned = kReadAccesses,
                     .last = kReadAccesses + 1 + kReadAccesses}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileProgress, AFullReadIsThirtyRegisterReads) {
  // Ties the constant to the register map, so marking another register as readable without
  // changing the constant fails here.
  EXPECT_EQ(kReadAccesses, static_cast<int>(FullRead().size()));
  Rig rig;
  RegisterBytes bytes{};
  std::vector<int> told;
  ASSERT_EQ(ReadCamera(rig.slots, bytes,
                       [&](int done, int planned) {
                         EXPECT_EQ(planned, kReadAccesses);
                         EXPECT_EQ(done, CompletedAccesses(rig.Bus()));
                         told.push_back(done);
                       }),
            0);
  // One call before the first read and one after each of the 30 makes 31.
  ASSERT_EQ(told.size(), static_cast<std::size_t>(kReadAccesses) + 1);
  EXPECT_EQ(told.back(), kReadAccesses);
}

TEST(ProfileApply, AFailedFirstReadWritesNothing) {
  Rig rig({}, "receive:04=14");
  const ApplyReport report =
      ApplyProfile(rig.slots, Parse("format = 1\n[settings]\nmirror = true\n"), {});
  // Told apart from kBusFailure, because here the caller can be sure that the camera still has its
  // old settings.
  EXPECT_EQ(report.outcome, ApplyOutcome::kReadFailed);
  EXPECT_TRUE(rig.Writes().empty());
  EXPECT_EQ(DescribeApply(report, "p.toml"),
            "p.toml: the camera could not be read; nothing was written");
}

TEST(ProfileApply, ARegisterThatDoesNotHoldWhatWasWrittenIsReported) {
  // Register 0x8b acknowledges the byte and drops it, so the bus reports no error and only the
  // read-back can show that the value did not take.
  Rig rig({}, "", {0x8b});
  const ApplyReport report = ApplyProfile(
      rig.slots, Parse("format = 1\n[settings]\nbrightness = 0x1a\nmirror = true\n"), {});
  EXPECT_EQ(report.outcome, ApplyOutcome::kMismatch);
  ASSERT_EQ(report.mismatches.size(), 1u);
  // The settings appear in the order of the apply, mirror before brightness, although the profile
  // names them the other way round. Brightness is listed as set because its write went through;
  // the line after it says what the register really holds.
  EXPECT_EQ(DescribeApply(report, "p.toml"),
            "p.toml: set mirror, brightness, but\n"
            "register 8b (brightness) reads back 0x10 instead of 0x1a");
}

TEST(ProfileCompare, ListsTheSettingsThatDifferWithBothValues) {
  Rig rig(Registers{{0x7e, 0x10}});
  RegisterBytes bytes{};
  ASSERT_EQ(ReadCamera(rig.slots, bytes), 0);
  const std::vector<Difference> differences = CompareWithCamera(
      bytes, Parse("format = 1\n[settings]\nmirror = true\nsharpness = 0x17\nagc-lower = 0x32\n"
                   "wb = \"outdoor\"\n"));
  // Of the four settings in the profile, agc-lower already equals the camera's 0x32 and is left
  // out. The rest come in the order of the settings, not of the text, which has sharpness before
  // wb.
  ASSERT_EQ(differences.size(), 3u);
  EXPECT_EQ(differences[0].id, Id::kMirror);
  EXPECT_EQ(differences[0].camera, "off");
  EXPECT_EQ(differences[0].profile, "on");
  EXPECT_EQ(differences[1].id, Id::kWb);
  EXPECT_EQ(differences[1].camera, "auto1");
  EXPECT_EQ(differences[1].profile, "outdoor");
  EXPECT_EQ(differences[2].id, Id::kSharpness);
  // The first copy already matches the profile, but a second copy with another value still makes a
  // difference, and the text shows both so the reason is visible.
  EXPECT_EQ(differences[2].camera, "0x17 (second copy 0x10)");
  EXPECT_EQ(differences[2].profile, "0x17");
}

}  // namespace
}  // namespace brelin::camera::testing
