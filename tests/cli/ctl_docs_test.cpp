// The settings as the README's table and the manual page describe them, against what brelin-ctl
// itself lists: no name, register or value the program does not have, none of its left out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/ctl_runner.h"

namespace brelin::ctl::testing {
namespace {

using ::testing::HasSubstr;

std::string ReadWhole(const char* path) {
  // A file that can't be opened yields an empty string, not an error; the callers notice through
  // their assertions on the names table and the SETTINGS heading.
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct ListedSetting {
  std::string name;
  std::string kind;
  std::string values;
  std::string register_text;
  std::vector<std::string> tokens;
};

std::vector<ListedSetting> Listed() {
  // EXPECT is used because ASSERT needs a function that returns void. If the run failed, parse or
  // at() may then throw, which GoogleTest reports as a failure of the test.
  const CtlRun run = RunCtl({"list", "--json"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::vector<ListedSetting> settings;
  const nlohmann::json list = nlohmann::json::parse(run.out);
  for (const auto& row : list.at("settings")) {
    ListedSetting setting{.name = row.at("name"),
                          .kind = row.at("kind"),
                          .values = row.at("values"),
                          .register_text = row.at("register")};
    if (row.contains("tokens")) setting.tokens = row.at("tokens").get<std::vector<std::string>>();
    settings.push_back(setting);
  }
  // An empty list would let the loops over the settings pass without checking anything.
  EXPECT_FALSE(settings.empty());
  return settings;
}

// The hex registers a listed register text names: "1d, 1e bit 3" -> 1d, 1e.
std::vector<std::string> Registers(const std::string& text) {
  std::vector<std::string> registers;
  // A register counts only at the start of the text or after a comma, and must end at a word
  // boundary, so the 3 of "bit 3" is not taken. The second group holds the digits without the
  // separator. The regex is a named object because the iterator keeps a pointer to it.
  const std::regex hex(R"((^|, )([0-9a-f]{2})\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), hex); it != std::sregex_iterator();
       ++it) {
    registers.push_back((*it)[2]);
  }
  return registers;
}

// `registers` and `values` are the raw cell texts, Markdown included, and are searched for
// substrings.
struct ReadmeRow {
  std::vector<std::string> names;
  std::string registers;
  std::string values;
};

// The rows of the README's settings table, each naming one setting or two.
std::vector<ReadmeRow> ReadmeRows() {
  std::istringstream readme(ReadWhole(BRELIN_README));
  std::vector<ReadmeRow> rows;
  bool in_table = false;
  for (std::string line; std::getline(readme, line);) {
    // The header must match to the character. If it is reworded in the README, no rows are read
    // and the comparison of names fails.
    if (line == "| name | register and bits | values | what it does |") {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    // The first line that isn't a table row ends the reading, so later tables are not mixed in.
    if (!line.starts_with("|")) break;
    if (line.starts_with("|---")) continue;
    std::vector<std::string> cells;
    // Dropping the leading bar makes cells[0] the name column; otherwise an empty cell would come
    // first. Every further bar splits, so a cell can't contain one.
    std::stringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() < 3) continue;
    ReadmeRow parsed{.registers = cells[1], .values = cells[2]};
    const std::regex name("`([a-z0-9-]+)`");
    for (auto it = std::sregex_iterator(cells[0].begin(), cells[0].end(), name);
         it != std::sregex_iterator(); ++it) {
      parsed.names.push_back((*it)[1]);
    }
    rows.push_back(parsed);
  }
  return rows;
}

TEST(SettingsDocsTest, TheReadmeTableNamesEverySettingInOrderWithItsRegistersAndValues) {
  const std::vector<ListedSetting> listed = Listed();
  const std::vector<ReadmeRow> rows = ReadmeRows();
  std::vector<std::string> listed_names, readme_names;
  for (const ListedSetting& setting : listed) listed_names.push_back(setting.name);
  for (const ReadmeRow& row : rows) {
    readme_names.insert(readme_names.end(), row.names.begin(), row.names.end());
  }
  // This has to be an ASSERT: with equal names in equal order, `index` below stays within `listed`
  // and points to the setting the row names.
  ASSERT_EQ(readme_names, listed_names);

  std::size_t index = 0;
  for (const ReadmeRow& row : rows) {
    // `index` runs on across rows, so a row of two names uses up two listed settings.
    for (std::size_t i = 0; i < row.names.size(); ++i, ++index) {
      const ListedSetting& setting = listed[index];
      // A row of two names gives each its register in turn ("0x42, 0x43").
      const std::vector<std::string> registers = Registers(setting.register_text);
      for (const std::string& reg : registers) {
        EXPECT_THAT(row.registers, HasSubstr("0x" + reg)) << setting.name;
      }
      if (setting.kind == "number") {
        EXPECT_THAT(row.values, HasSubstr(setting.values)) << setting.name;
      } else if (setting.kind == "text") {
        EXPECT_THAT(row.registers, HasSubstr("read-only")) << setting.name;
      } else {
        // The backquotes are part of the search, so `auto` is not satisfied by a longer token such
        // as `auto-limited`.
        for (const std::string& token : setting.tokens) {
          EXPECT_THAT(row.values, HasSubstr("`" + token + "`")) << setting.name;
        }
        if (setting.kind == "on-off") {
          EXPECT_THAT(row.values, HasSubstr("`on`, `off`"));
        }
      }
    }
  }
}

// roff's minus for every hyphen, as the manual page writes names and values.
std::string Roff(std::string text) {
  // Searching on from at + 2 skips the backslash and the hyphen just written; from at + 1 the same
  // hyphen would be found again without end. "agc-gain" has its hyphen at 3, becomes "agc\-gain",
  // and the search resumes at 5.
  for (std::size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 2)) {
    text.replace(at, 1, "\\-");
  }
  return text;
}

TEST(SettingsDocsTest, TheManualPageListsEverySettingWithItsValuesAndRegister) {
  const std::string manual = ReadWhole(BRELIN_CTL_MANPAGE);
  // Without the heading, find would return npos and substr would throw, so the test stops here
  // first.
  ASSERT_THAT(manual, HasSubstr(".SH SETTINGS\n"));
  const std::string settings = manual.substr(manual.find(".SH SETTINGS\n"));
  // Placeholders that begin with @BRELIN_ must all have been filled in before the page is read.
  EXPECT_THAT(manual, ::testing::Not(HasSubstr("@BRELIN_")));
  for (const ListedSetting& setting : Listed()) {
    const std::string values = setting.kind == "text" ? "read-only" : setting.values;
    // The entry is matched as one unbroken block, line breaks and final full stop included, so a
    // change in the page's layout fails here as well as a wrong value.
    EXPECT_THAT(settings, HasSubstr(".TP\n.B " + Roff(setting.name) + "\n" + Roff(values) +
                                    "; register " + Roff(setting.register_text) + ".\n"))
        << setting.name;
  }
}

}  // namespace
}  // namespace brelin::ctl::testing
