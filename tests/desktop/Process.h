#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace desktop_test {

// A child process whose standard output and error go to files, so a test can read what the
// app printed after (or while) it runs.
class Process {
 public:
  ~Process();
  // The child gets this process's environment with the changes made: "NAME=VALUE" sets a
  // variable, a bare "NAME" takes it out.
  bool start(const std::vector<std::string>& argv, const std::string& outPath,
             const std::string& errPath, const std::vector<std::string>& environment = {});
  // The exit status, or -1 if it had to be killed after the timeout (or died of a signal).
  int wait(double timeoutSeconds);
  bool running();
  // Stops the process where it is and lets it go on, as a machine too busy to run it would.
  bool suspend();
  bool resume();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

std::string readFile(const std::string& path);
// Runs a command through the shell; its standard output, trimmed.
std::string shell(const std::string& command, int* status = nullptr);

}  // namespace desktop_test
