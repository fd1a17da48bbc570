// A directory of the test's own under the system's temporary directory, and reading back the
// files a program wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brelin::testing {

// Made empty with a name of its own; removed with everything in it when the test is done.
class TempDir {
 public:
  // Named `prefix` and six random characters; throws when no directory can be made.
  explicit TempDir(const std::string& prefix = "brelin-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in the directory (nothing is made).
  std::string Path(const std::string& name) const;
  // Writes `text` into the file `name` and returns its path.
  std::string File(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
std::string FileContents(const std::filesystem::path& file);
// Its lines without their line breaks; none when it cannot be read.
std::vector<std::string> FileLines(const std::filesystem::path& file);

}  // namespace brelin::testing
