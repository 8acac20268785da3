/*
 * Runs a child program with its output sent to files and follows it until its exit status is
 * collected. A positive pid_ means a started child that has not been reaped yet; once it is
 * reaped, pid_ returns to -1, so later signals and waits leave that number alone. The running()
 * check does the reaping and stores the status that wait() returns. The file and shell helpers at
 * the end share no state with it.
 */
#include "tests/desktop/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace desktop_test {

Process::~Process() {
  // Calling running() first reaps a child that has already ended, so the kill goes only to one
  // still uncollected.
  if (pid_ > 0 && running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

namespace {

std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& e) {
                               // The "=" is part of the match: "DISPLAY" removes "DISPLAY=:0" but
                               // keeps "DISPLAY_X=1".
                               return e.compare(0, name.size() + 1, name + "=") == 0;
                             }),
              env.end());
    // A bare name equals the whole change, so nothing is put back; "NAME=" is longer and sets an
    // empty value.
    if (change.size() > name.size()) env.push_back(change);
  }
  return env;
}

}  // namespace

bool Process::start(const std::vector<std::string>& argv, const std::string& outPath,
                    const std::string& errPath, const std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = changedEnvironment(environment);
  // These pointers borrow from env, which must stay alive and unchanged until the spawn call
  // returns.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

bool Process::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG gives 0 while the child exists, even when suspended, since stops are not asked for.
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  if (r == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return false;
}

bool Process::suspend() {
  return pid_ > 0 && ::kill(pid_, SIGSTOP) == 0;
}

bool Process::resume() {
  return pid_ > 0 && ::kill(pid_, SIGCONT) == 0;
}

int Process::wait(double timeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // Polls every 20 ms; a child reaped earlier skips the loop and its stored status is returned
  // again.
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      status_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives a wait status, which must be decoded to get the exit code.
  const int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace desktop_test
