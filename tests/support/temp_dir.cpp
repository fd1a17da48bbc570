/*
 * Makes a uniquely named directory whose lifetime is that of its object, and reads files back
 * whole or by line.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace brelin::testing {

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // Overwrites the six X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  // With the error code, a failed removal is ignored rather than thrown from the destructor.
  std::filesystem::remove_all(path_, error);
}

std::string TempDir::Path(const std::string& name) const { return (path_ / name).string(); }

std::string TempDir::File(const std::string& name, const std::string& text) const {
  const std::string file = Path(name);
  // The temporary stream closes here, so the text is written out before the caller gets the path.
  std::ofstream(file) << text;
  return file;
}

std::string FileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  // "a\n\nb\n" gives "a", "", "b": the last line break adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace brelin::testing
