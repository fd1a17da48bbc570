// The bash completion of brelin-ctl, run in a real bash as the shell runs it on a Tab.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/ctl_runner.h"
#include "tests/support/temp_dir.h"

namespace brelin::ctl::testing {
namespace {

// What the completion prints for the command line typed so far (the cursor at its end): the words
// it offers, after what `prelude` printed.
std::vector<std::string> RunCompletion(const std::string& line, const std::string& prelude) {
  const std::string script = prelude + std::string("source '") + BRELIN_CTL_COMPLETION +
                             "'; COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:'; COMP_LINE='" + line +
                             "'; COMP_POINT=${#COMP_LINE}; _brelin_ctl; "
                             "printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen(("bash --norc --noprofile -c " + std::string("'") +
             [&] {
               std::string quoted;
               for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
               return quoted;
             }() +
             "'")
                .c_str(),
            "r"),
      pclose);
  std::string out;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    out.append(buffer.data(), n);
  }
  std::vector<std::string> words = Lines(out);
  std::erase(words, "");
  return words;
}

std::vector<std::string> Complete(const std::string& line) { return RunCompletion(line, ""); }

// The options the completion gives bash for its words (compopt, which only works inside a real
// completion, stands in as a function that prints them).
std::vector<std::string> CompletionOptions(const std::string& line) {
  std::vector<std::string> options;
  for (const std::string& word : RunCompletion(line, "compopt() { printf '#%s\\n' \"$*\"; }; ")) {
    if (word.starts_with("#")) options.push_back(word.substr(1));
  }
  return options;
}

struct CompletionCase {
  const char* name;
  std::string line;
  std::vector<std::string> offered;
};

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionTest, OffersExactlyThis) {
  EXPECT_THAT(Complete(GetParam().line), ::testing::UnorderedElementsAreArray(GetParam().offered));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CompletionTest,
    ::testing::Values(
        CompletionCase{.name = "Subcommands",
                       .line = "brelin-ctl ",
                       .offered = {"info", "scan", "list", "settings", "get", "set", "dump", "read",
                                   "write", "save", "reset", "blemish", "push-to-white", "export",
                                   "apply", "diff", "verify"}},
        CompletionCase{.name = "SubcommandAfterGlobalOptions",
                       .line = "brelin-ctl -d sim -a 70 --json sa",
                       .offered = {"save"}},
        CompletionCase{.name = "SettingNames",
                       .line = "brelin-ctl get agc-",
                       .offered = {"agc-gain", "agc-lower", "agc-upper"}},
        CompletionCase{.name = "ReadOnlySettingsForGet",
                       .line = "brelin-ctl get soft",
                       .offered = {"software-version"}},
        CompletionCase{
            .name = "NoReadOnlySettingForSet", .line = "brelin-ctl set camera", .offered = {}},
        CompletionCase{.name = "SettingNamesForSetEndInEquals",
                       .line = "brelin-ctl set day-",
                       .offered = {"day-night="}},
        CompletionCase{
            .name = "ChoiceTokens",
            .line = "brelin-ctl set brightness=10 wb=",
            .offered = {"auto1", "auto2", "indoor", "fluorescent", "outdoor", "push-to-white"}},
        CompletionCase{.name = "ChoiceTokensByPrefix",
                       .line = "brelin-ctl set shutter=auto",
                       .offered = {"auto-limited", "auto"}},
        CompletionCase{
            .name = "OnOff", .line = "brelin-ctl set mirror=o", .offered = {"on", "off"}},
        CompletionCase{
            .name = "NoTokensForANumber", .line = "brelin-ctl set agc-lower=", .offered = {}},
        CompletionCase{
            .name = "BlemishVerbs", .line = "brelin-ctl blemish ", .offered = {"start", "clear"}},
        CompletionCase{.name = "NothingAfterTheBlemishVerb",
                       .line = "brelin-ctl blemish start ",
                       .offered = {}},
        CompletionCase{.name = "SaveOptions", .line = "brelin-ctl save --y", .offered = {"--yes"}},
        CompletionCase{
            .name = "ApplyOptions", .line = "brelin-ctl apply --n", .offered = {"--no-backup"}},
        CompletionCase{
            .name = "Devices", .line = "brelin-ctl -d s", .offered = {"sim", "sim:1", "sim:2"}},
        CompletionCase{
            .name = "ExportOptions", .line = "brelin-ctl export --no", .offered = {"--no-clobber"}},
        CompletionCase{.name = "ApplyDryRun",
                       .line = "brelin-ctl apply --d",
                       .offered = {"--device", "--dry-run"}},
        CompletionCase{.name = "GlobalOptions", .line = "brelin-ctl --j", .offered = {"--json"}}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return info.param.name; });

// A profile or trace file may sit in a directory or have a blank in its name: bash is told that
// the words are file names, so that a directory ends in / and a blank is quoted.
TEST(CompletionOptionsTest, FileArgumentsAreCompletedAsFileNames) {
  for (const char* line :
       {"brelin-ctl export ", "brelin-ctl apply ", "brelin-ctl diff ", "brelin-ctl verify ",
        "brelin-ctl apply --no-backup ", "brelin-ctl --trace ", "brelin-ctl --log ",
        "brelin-ctl apply --backup-dir "}) {
    EXPECT_THAT(CompletionOptions(line), ::testing::Contains("-o filenames")) << line;
  }
  EXPECT_THAT(CompletionOptions("brelin-ctl get "), ::testing::IsEmpty());
}

// A file name with a blank is one word, typed as it is begun, with a backslash or in quotes; a
// blank typed before it still ends the word before.
TEST(CompletionFilesTest, ANameWithABlankIsOneWord) {
  const brelin::testing::TempDir dir("brelin-ctl-completion");
  const std::string file = dir.File("my camera.toml", "format = 1\n");
  const std::string base = dir.path().string() + "/my";
  for (const std::string& line :
       {"brelin-ctl apply " + base, "brelin-ctl apply " + base + "\\ c",
        "brelin-ctl apply \"" + base + " c", "brelin-ctl -d sim diff " + base}) {
    EXPECT_THAT(Complete(line), ::testing::ElementsAre(file)) << line;
  }
  EXPECT_THAT(Complete("brelin-ctl apply " + base + " c"), ::testing::IsEmpty());
}

}  // namespace
}  // namespace brelin::ctl::testing
