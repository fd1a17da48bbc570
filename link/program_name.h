// The name the link's own lines on standard error begin with: the program that runs it.
#pragma once

#include <string>

namespace brelin {

// "brelin-controller" unless the program said otherwise at start-up (brelin-ctl does).
const std::string& ProgramName();
// Called once at start-up, before any link object exists.
void SetProgramName(std::string name);

}  // namespace brelin
