// The running program's name for the link's own lines on standard error.
#include "link/program_name.h"

#include <utility>

namespace brelin {
namespace {

std::string& Name() {
  static std::string name = "brelin-controller";
  return name;
}

}  // namespace

const std::string& ProgramName() { return Name(); }

void SetProgramName(std::string name) { Name() = std::move(name); }

}  // namespace brelin
