// One run of brelin-ctl on one board or on several at once, and its --log lines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/command_set.h"
#include "cli/session.h"

namespace brelin::ctl {

// The boards -d names: none given is the one default board (BRELIN_I2C_DEVICE, else auto); all
// is every USB-I2C bus auto would consider. Each stays as given otherwise.
std::vector<std::string> ExpandDevices(const std::vector<std::string>& given);

// A board's name as a part of a file name: /dev/i2c-7 is i2c-7, sim:2 sim-2.
std::string BoardFileName(const std::string& device);
// The file of one of several boards: camera.toml on sim:2 is camera-sim-2.toml (the export, the
// trace).
std::string BoardFile(const std::string& file, const std::string& device);

// Runs the command's action on every board the options name: on one board as the only session of
// the run; on several (apply, verify, export, diff and get only) in parallel, one thread and
// session each (its own adapter and bus lock), then their output one board after the other, each
// line led by the board's name, and a line per board with its result. Exit status 0 only when
// every board's was; else the first board's that failed.
int RunOnBoards(const GlobalOptions& options, const std::string& command, const Action& action,
                std::ostream& out, std::ostream& err);

}  // namespace brelin::ctl
