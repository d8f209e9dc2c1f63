// Runs a program as a user runs it from a shell and gives back its exit
// status and what it wrote: stdout and stderr go to files (not a terminal),
// or, with onTerminal, stderr goes to a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct TRunResult {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// asOtherUser: the caller has changed the effective user (TAsOrdinaryUser);
// the program then runs wholly as that user, real ids too. With only the
// effective ids changed it would start in the system's secure mode, where the
// sanitizers ignore their options and their leak check cannot run.
inline TRunResult RunProgram(const std::vector<std::string>& arguments, const std::string& directory = "",
                             bool onTerminal = false, bool asOtherUser = false) {
  char outName[] = "/tmp/velmora-run-out-XXXXXX";
  char errName[] = "/tmp/velmora-run-err-XXXXXX";
  const int outFd = ::mkstemp(outName);
  const int errFd = ::mkstemp(errName);
  int terminal = -1;
  int replica = -1;
  if (onTerminal && ::openpty(&terminal, &replica, nullptr, nullptr, nullptr) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    if (asOtherUser &&
        (::setregid(::getegid(), ::getegid()) != 0 || ::setreuid(::geteuid(), ::geteuid()) != 0)) {
      ::_exit(125);
    }
    ::dup2(outFd, 1);
    ::dup2(onTerminal ? replica : errFd, 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  TRunResult result;
  std::string fromTerminal;
  if (onTerminal) {
    ::close(replica);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(terminal, buffer, sizeof buffer)) > 0) fromTerminal.append(buffer, size_t(n));
    ::close(terminal);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::close(outFd);
  ::close(errFd);
  result.out = ReadWhole(outName);
  result.err = onTerminal ? fromTerminal : ReadWhole(errName);
  ::unlink(outName);
  ::unlink(errName);
  return result;
}
