// Runs a program as a user runs it from a shell and gives back its exit
// status and what it wrote: stdout and stderr go to files (not a terminal),
// or, with onTerminal (POSIX), stderr goes to a pseudo-terminal.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

#ifdef _WIN32
// One argument as the C runtime of the started program splits it again.
inline std::string QuotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// A program's text output with its line ends as the C runtime writes them
// into a file ("\r\n"), read back as "\n", so the expected texts are one on
// every system.
inline std::string WithoutCarriageReturns(std::string text) {
  std::string::size_type at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
  return text;
}

// A started program that the caller waits for or ends.
class TStartedProgram {
 public:
  TStartedProgram(const std::vector<std::string>& arguments, const std::string& directory, HANDLE out,
                  HANDLE err) {
    std::string commandLine;
    for (const std::string& a : arguments)
      commandLine += (commandLine.empty() ? "" : " ") + QuotedArgument(a);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    started_ = CreateProcessA(arguments[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              directory.empty() ? nullptr : directory.c_str(), &startup, &process_) != 0;
    if (started_) CloseHandle(process_.hThread);
  }
  ~TStartedProgram() {
    if (started_) CloseHandle(process_.hProcess);
  }
  TStartedProgram(const TStartedProgram&) = delete;
  TStartedProgram& operator=(const TStartedProgram&) = delete;

  // The exit status, or -1 when it could not be started.
  int Wait() {
    if (!started_) return -1;
    WaitForSingleObject(process_.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return int(code);
  }
  // Ends it at once, as a user's task manager does.
  void Kill() {
    if (started_) TerminateProcess(process_.hProcess, 137);
    Wait();
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// An inheritable file for a started program's output, deleted once closed.
inline HANDLE OutputFileFor(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The program runs as the test's user: Windows tests act as no other user.
inline TRunResult RunProgram(const std::vector<std::string>& arguments, const std::string& directory = "",
                             bool /*onTerminal*/ = false, bool /*asOtherUser*/ = false) {
  const std::string base =
      (std::filesystem::temp_directory_path() /
       ("velmora-run-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64())))
          .string();
  const HANDLE out = OutputFileFor(base + ".out");
  const HANDLE err = OutputFileFor(base + ".err");
  TRunResult result;
  {
    TStartedProgram program(arguments, directory, out, err);
    CloseHandle(out);
    CloseHandle(err);
    result.status = program.Wait();
  }
  result.out = WithoutCarriageReturns(ReadWhole(base + ".out"));
  result.err = WithoutCarriageReturns(ReadWhole(base + ".err"));
  DeleteFileA((base + ".out").c_str());
  DeleteFileA((base + ".err").c_str());
  return result;
}
#else
// asOtherUser: the caller has changed the effective user (TAsOrdinaryUser);
// the program then runs wholly as that user, real ids too. With only the
// effective ids changed it would start in the system's secure mode, where the
// sanitizers ignore their options and their leak check cannot run. A program
// that user cannot reach (a build folder under a private directory, such as a
// clone in a 0700 temporary folder) is opened as root first and started from
// the open file. When it cannot be started at all, stderr says why and the
// status is 127.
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
    int program = -1;
    if (asOtherUser && ::getuid() == 0 &&
        ::faccessat(AT_FDCWD, arguments[0].c_str(), X_OK, AT_EACCESS) != 0) {
      const uid_t user = ::geteuid();
      if (::seteuid(0) == 0) {
        program = ::open(arguments[0].c_str(), O_RDONLY | O_CLOEXEC);
        if (::seteuid(user) != 0) ::_exit(125);
      }
    }
    if (asOtherUser &&
        (::setregid(::getegid(), ::getegid()) != 0 || ::setreuid(::geteuid(), ::geteuid()) != 0)) {
      ::_exit(125);
    }
    ::dup2(outFd, 1);
    ::dup2(onTerminal ? replica : errFd, 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (program >= 0) {
      ::fexecve(program, argv.data(), environ);
    } else {
      ::execv(argv[0], argv.data());
    }
    const std::string why = "cannot start " + arguments[0] + ": " + std::strerror(errno) + "\n";
    if (::write(2, why.data(), why.size())) {
    }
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
#endif
