// The bash completion of brelin-ctl, run in a real bash as the shell runs it on a Tab.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/ctl_runner.h"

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
        CompletionCase{"Subcommands",
                       "brelin-ctl ",
                       {"info", "scan", "list", "get", "set", "dump", "read", "write", "save",
                        "reset", "blemish", "push-to-white", "export", "apply", "diff"}},
        CompletionCase{
            "SubcommandAfterGlobalOptions", "brelin-ctl -d sim -a 70 --json sa", {"save"}},
        CompletionCase{
            "SettingNames", "brelin-ctl get agc-", {"agc-gain", "agc-lower", "agc-upper"}},
        CompletionCase{"ReadOnlySettingsForGet", "brelin-ctl get soft", {"software-version"}},
        CompletionCase{"NoReadOnlySettingForSet", "brelin-ctl set camera", {}},
        CompletionCase{"SettingNamesForSetEndInEquals", "brelin-ctl set day-", {"day-night="}},
        CompletionCase{"ChoiceTokens",
                       "brelin-ctl set brightness=10 wb=",
                       {"auto1", "auto2", "indoor", "fluorescent", "outdoor", "push-to-white"}},
        CompletionCase{
            "ChoiceTokensByPrefix", "brelin-ctl set shutter=auto", {"auto-limited", "auto"}},
        CompletionCase{"OnOff", "brelin-ctl set mirror=o", {"on", "off"}},
        CompletionCase{"NoTokensForANumber", "brelin-ctl set agc-lower=", {}},
        CompletionCase{"BlemishVerbs", "brelin-ctl blemish ", {"start", "clear"}},
        CompletionCase{"NothingAfterTheBlemishVerb", "brelin-ctl blemish start ", {}},
        CompletionCase{"SaveOptions", "brelin-ctl save --y", {"--yes"}},
        CompletionCase{"ApplyOptions", "brelin-ctl apply --n", {"--no-backup"}},
        CompletionCase{"Devices", "brelin-ctl -d s", {"sim"}},
        CompletionCase{"GlobalOptions", "brelin-ctl --j", {"--json"}}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return info.param.name; });

// A profile or trace file may sit in a directory or have a blank in its name: bash is told that
// the words are file names, so that a directory ends in / and a blank is quoted.
TEST(CompletionOptionsTest, FileArgumentsAreCompletedAsFileNames) {
  for (const char* line : {"brelin-ctl export ", "brelin-ctl apply ", "brelin-ctl diff ",
                           "brelin-ctl apply --no-backup ", "brelin-ctl --trace "}) {
    EXPECT_THAT(CompletionOptions(line), ::testing::Contains("-o filenames")) << line;
  }
  EXPECT_THAT(CompletionOptions("brelin-ctl get "), ::testing::IsEmpty());
}

}  // namespace
}  // namespace brelin::ctl::testing
