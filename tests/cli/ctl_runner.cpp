// The child process: brelin-ctl with pipes (or a pseudo-terminal) and a trace file of its own.
#include "tests/cli/ctl_runner.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace brelin::ctl::testing {
namespace {

// Environment of the child: nothing of the caller's BRELIN_* variables leaks in.
std::vector<std::string> ChildEnvironment(const CtlOptions& options, const std::string& trace) {
  // The finished list is the child's whole environment, since Exec passes it to execve; the
  // runner's own variables are not merged in.
  std::map<std::string, std::string> env = {
      {"BRELIN_I2C_DEVICE", "sim"},
      {"BRELIN_I2C_TRACE", trace},
      {"BRELIN_SIM_PAUSES", "off"},
      {"PATH", "/usr/bin:/bin"},
  };
  for (const auto& [name, value] : options.env) env[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : env) {
    // The value "<unset>" removes a name, even one of the base entries above. An empty value is
    // different: it stays and is passed on as "NAME=".
    if (value != "<unset>") out.push_back(name + "=" + value);
  }
  return out;
}

// Replaces the forked child with brelin-ctl and does not return. The strings are copied because
// execve wants mutable char pointers, and each pointer list must end in a null. If execve fails,
// the test sees exit status 127.
[[noreturn]] void Exec(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv;
  std::string program = BRELIN_CTL_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_copies = env;
  std::vector<char*> envp;
  for (std::string& entry : env_copies) envp.push_back(entry.data());
  envp.push_back(nullptr);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

// Reads every given descriptor until all are closed; feeds input to the first writable one.
void Collect(std::vector<std::pair<int, std::string*>> readers) {
  std::vector<pollfd> fds;
  for (auto& [fd, text] : readers) fds.push_back({fd, POLLIN, 0});
  std::size_t open = fds.size();
  while (open > 0) {
    // The 10 seconds limit one wait without any event, not the run as a whole.
    if (poll(fds.data(), fds.size(), 10000) <= 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // Zero is the end of a pipe. A pseudo-terminal on Linux reports an error instead once the
      // child's side is closed, so an error ends the stream as well.
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the entry can stay and index i keeps matching
        // readers[i].
        fds[i].fd = -1;
        --open;
      } else {
        readers[i].second->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
}

// Folds both ways of ending into one number, as a shell does: exit(2) gives 2, death by signal 9
// gives 137.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// A final newline adds no empty last line: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

CtlRun RunCtl(const std::vector<std::string>& args, const CtlOptions& options) {
  // The run creates its trace, or none at all.
  const brelin::testing::TempDir dir("brelin-ctl");
  const std::string trace = dir.Path("trace");
  const std::vector<std::string> env = ChildEnvironment(options, trace);
  CtlRun run;
  if (options.terminal) {
    int master = -1;
    // The child gets the terminal as descriptors 0, 1 and 2. The file and close options are read
    // only in the pipe branch below.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) Exec(args, env);
    if (!options.input.empty()) {
      (void)!write(master, options.input.data(), options.input.size());
    }
    // Output and error share the terminal: both land in err.
    std::string all;
    Collect({{master, &all}});
    run.err = all;
    run.exit_status = Wait(pid);
  } else {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      // The child must drop in[1] in particular: while it held that write end itself, it would not
      // see the end of its input.
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      // Files replace the pipes already placed on 0 and 1, so with out_file run.out stays empty.
      // Status 126 marks a file that could not be opened, apart from the 127 of Exec.
      if (!options.out_file.empty()) {
        const int file = open(options.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) _exit(126);
        dup2(file, 1);
        close(file);
      }
      if (!options.in_file.empty()) {
        const int file = open(options.in_file.c_str(), O_RDONLY);
        if (file < 0) _exit(126);
        dup2(file, 0);
        close(file);
      }
      if (options.close_out) close(1);
      if (options.close_err) close(2);
      Exec(args, env);
    }
    // While the parent kept out[1] or err[1] open, Collect would not see the end of those pipes.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!options.input.empty()) (void)!write(in[1], options.input.data(), options.input.size());
    // Ends the child's standard input, also when no input was given.
    close(in[1]);
    // Both pipes are drained together, so a child that fills one is not stuck while the parent
    // waits on the other.
    Collect({{out[0], &run.out}, {err[0], &run.err}});
    run.exit_status = Wait(pid);
  }
  // Read after Wait, when the child has finished writing, and before dir goes out of scope.
  run.trace = brelin::testing::FileLines(trace);
  return run;
}

std::vector<std::string> AdapterCalls(const std::vector<std::string>& trace) {
  std::vector<std::string> calls;
  for (const std::string& line : trace) {
    // The trailing blanks keep "send " from matching a "sendsub" line; "close" has no arguments,
    // so it has none. Other lines, such as "pause 50", are dropped.
    for (const char* call : {"init ", "setaddress ", "sendsub ", "send ", "receive ", "close"}) {
      if (line.rfind(call, 0) == 0) {
        calls.push_back(line);
        break;
      }
    }
  }
  return calls;
}

void ExpectOutput(const OutputCase& c) {
  CtlRun run = RunCtl(c.args, {.env = c.env});
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.exit_status, c.exit_status);
}

void ExpectTrace(const TraceCase& c) {
  CtlRun run = RunCtl(c.args, {.env = c.env});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_THAT(run.trace, ::testing::ElementsAreArray(c.trace));
}

}  // namespace brelin::ctl::testing
