// Runs the real brelin-ctl as a child process on the simulated camera and collects what it did.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brelin::ctl::testing {

struct CtlRun {
  int exit_status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> trace;  // the bus trace the run appended, line by line
};

struct CtlOptions {
  // Over the run's base environment: the simulated camera, no pauses slept, a fresh trace.
  std::map<std::string, std::string> env = {};
  std::string input = {};  // standard input (or what is typed on the terminal)
  bool terminal = false;   // standard input, output and error on a pseudo-terminal
  // Standard output to this file instead of a pipe (/dev/full: every write fails), or closed.
  std::string out_file = {};
  std::string in_file = {};  // standard input from this file (a directory too) instead
  bool close_out = false;
  bool close_err = false;
};

CtlRun RunCtl(const std::vector<std::string>& args, const CtlOptions& options = {});

// Lines of the trace that are adapter calls (init, setaddress, sendsub, send, receive, close).
std::vector<std::string> AdapterCalls(const std::vector<std::string>& trace);

std::vector<std::string> Lines(const std::string& text);

// One row of a table of runs checked by what they print: exact standard output and error and the
// exit status.
struct OutputCase {
  const char* name = "";
  std::vector<std::string> args = {};
  std::map<std::string, std::string> env = {};
  int exit_status = 0;
  std::string out = {};
  std::string err = {};  // exact standard error
};
void ExpectOutput(const OutputCase& c);

// One row of a table of runs checked by what they send: a run that succeeds with exactly this
// trace.
struct TraceCase {
  const char* name = "";
  std::vector<std::string> args = {};
  std::map<std::string, std::string> env = {};
  std::vector<std::string> trace = {};
};
void ExpectTrace(const TraceCase& c);

}  // namespace brelin::ctl::testing
