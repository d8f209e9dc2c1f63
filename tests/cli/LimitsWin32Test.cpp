// dapplework-cli on Windows under what can stop it: the console's Ctrl+Break
// and Ctrl+C in the middle of a run, and a job object's memory limit. Where
// the system (Wine) cannot do what a case needs, a probe finds out first and
// the case is skipped with what is missing.
#include "cli/ConsoleEventProbe.h"
#include "picture/TBitmap.h"
#include "support/NoisePicture.h"
#include "support/PngWrite.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kCli = VELMORA_CLI;
const std::string kProbe = VELMORA_CONSOLE_EVENT_PROBE;
constexpr DWORD kStillRunning = STILL_ACTIVE;

// A started program with both its outputs in one file; ended at once if the
// test leaves it running.
class TChild {
 public:
  TChild(const std::vector<std::string>& arguments, DWORD flags, const std::string& outputPath) {
    std::string commandLine;
    for (const std::string& a : arguments) {
      if (!commandLine.empty()) commandLine += ' ';
      commandLine += QuotedArgument(a);
    }
    const HANDLE output = OutputFileFor(outputPath);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    started_ = CreateProcessA(arguments[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                              nullptr, nullptr, &startup, &process_) != 0;
    CloseHandle(output);
  }
  ~TChild() {
    if (!started_) return;
    if (Wait(0) == kStillRunning) {
      TerminateProcess(process_.hProcess, 137);
      WaitForSingleObject(process_.hProcess, INFINITE);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return process_.dwProcessId; }
  HANDLE Process() const { return process_.hProcess; }
  void Resume() { ResumeThread(process_.hThread); }
  // The exit status, or kStillRunning when it has not ended in that time.
  DWORD Wait(DWORD milliseconds) {
    if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return kStillRunning;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// How the test sends the event: Ctrl+Break to the program's own process
// group (which a program started in a new group takes; Ctrl+C it ignores
// there), or Ctrl+C to every process of the console (group 0), the program
// started in the test's group.
struct TWay {
  const char* name;
  DWORD event;
  bool newGroup;
};

bool haveConsole = false;  // of the test's own, for the events to go to

BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

// The events go to every process of a console; under a test runner the test
// has none or the runner's, so it takes one of its own (hidden), with a
// handler that keeps the test itself running through its Ctrl+C.
class ConsoleEvents : public testing::Test {
 protected:
  // Once per program; the console stays to its end (giving it back lost the
  // runner's output under Wine).
  static void SetUpTestSuite() {
    static bool tried = false;
    if (std::exchange(tried, true)) return;
    const HANDLE saved[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                            GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    haveConsole = AllocConsole() != 0;
    if (haveConsole && GetConsoleWindow() != nullptr) ShowWindow(GetConsoleWindow(), SW_HIDE);
    // The test's own output stays where the runner reads it.
    SetStdHandle(STD_INPUT_HANDLE, saved[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
    SetStdHandle(STD_ERROR_HANDLE, saved[2]);
    // A runner that started the test ignoring Ctrl+C would pass that on to
    // the programs the test starts; they take it, the test keeps running.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(KeepRunning, TRUE);
  }
};

void Send(const TWay& way, const TChild& child, DWORD& error, BOOL& sent) {
  sent = GenerateConsoleCtrlEvent(way.event, way.newGroup ? child.Id() : 0);
  error = GetLastError();
}

// Empty when the way reaches a program; else what happened instead.
std::string Undelivered(const TWay& way, const TTempDirectory& dir) {
  if (!haveConsole) return "no console of its own for the test (AllocConsole failed)";
  const std::string ready = dir / "probe-ready";
  TChild probe({kProbe, ready}, way.newGroup ? CREATE_NEW_PROCESS_GROUP : 0, dir / "probe.out");
  if (!probe.Started()) return "the probe could not be started";
  for (int wait = 0; wait < 1000 && !IsFile(ready); ++wait) Sleep(10);
  if (!IsFile(ready)) return "the probe did not get ready";
  DWORD error = 0;
  BOOL sent = FALSE;
  Send(way, probe, error, sent);
  if (!sent) return "GenerateConsoleCtrlEvent failed with error " + std::to_string(error);
  const DWORD status = probe.Wait(kProbeWaitMilliseconds + 5000);
  if (status == kProbeGotEvent + way.event) return "";
  return "GenerateConsoleCtrlEvent succeeded, but the probe's handler never ran (status " +
         std::to_string(status) + ")";
}

// The event in the middle of a run: the program ends with
// STATUS_CONTROL_C_EXIT, no temporary is left, and every target is whole or
// as it was before.
void InterruptRuns(const TWay& way) {
  TTempDirectory dir;
  if (const std::string why = Undelivered(way, dir); !why.empty()) {
    GTEST_SKIP() << way.name << " does not reach a program on this system: " << why;
  }
  MakeDirectory(dir / "in");
  for (int i = 0; i < 40; ++i)
    NoisePicture(900, 700, unsigned(i)).SaveToFile(dir / ("in\\p" + std::to_string(i) + ".bmp"));
  const std::vector<std::string> common{kCli, "-q", "-j", "4", "--format", "mlt,raw,bmp,tap"};
  std::vector<std::string> arguments = common;
  arguments.insert(arguments.end(), {"-o", dir / "expected", dir / "in"});
  const TRunResult complete = RunProgram(arguments);
  ASSERT_EQ(complete.status, 0) << complete.err;
  const std::map<std::string, std::string> expected = DirectoryContents(dir / "expected");

  int interrupted = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const std::string out = dir / ("out" + std::to_string(attempt));
    MakeDirectory(out);
    // Files of an earlier run, which a target must keep until it is replaced whole.
    for (int i = 0; i < 40; i += 3) WriteBytes(out + "\\p" + std::to_string(i) + ".raw", "earlier");
    const std::map<std::string, std::string> before = DirectoryContents(out);
    arguments = common;
    arguments.insert(arguments.end(), {"-o", out, dir / "in"});
    TChild run(arguments, way.newGroup ? CREATE_NEW_PROCESS_GROUP : 0, dir / "run.out");
    ASSERT_TRUE(run.Started());
    // Once the first new file is there, writes are running.
    for (int wait = 0; wait < 30000 && DirectoryNames(out).size() <= before.size() + 1; ++wait) Sleep(1);
    DWORD error = 0;
    BOOL sent = FALSE;
    Send(way, run, error, sent);
    ASSERT_TRUE(sent) << "GenerateConsoleCtrlEvent failed with error " << error;
    const DWORD status = run.Wait(60000);
    ASSERT_NE(status, kStillRunning) << "still running a minute after " << way.name;
    if (status == 0) continue;  // it ended before the event came
    ++interrupted;
    EXPECT_EQ(status, DWORD(STATUS_CONTROL_C_EXIT)) << WithoutCarriageReturns(ReadWhole(dir / "run.out"));
    EXPECT_EQ(TemporaryNames(out), std::vector<std::string>());
    EXPECT_EQ(NeitherWholeNorAsBefore(DirectoryContents(out), expected, before), std::vector<std::string>());
  }
  EXPECT_GT(interrupted, 0) << "every run ended before its event";
}

TEST_F(ConsoleEvents, CtrlBreakToItsGroupLeavesNoTemporaryAndEveryFileWholeOrAsItWas) {
  InterruptRuns({"Ctrl+Break to the program's process group", CTRL_BREAK_EVENT, true});
}

TEST_F(ConsoleEvents, CtrlCToItsConsoleLeavesNoTemporaryAndEveryFileWholeOrAsItWas) {
  InterruptRuns({"Ctrl+C to the console", CTRL_C_EVENT, false});
}

// A valid PNG of a plain picture: 1-bit gray, so a big one is a small file.
void WritePlainPng(const std::string& path, int width, int height) {
  TPngImage image;
  image.width = width;
  image.height = height;
  image.colourType = SPNG_COLOR_TYPE_GRAYSCALE;
  image.bitDepth = 1;
  image.rows.assign(size_t((width + 7) / 8) * size_t(height), 0x5A);
  const std::vector<uint8_t> png = EncodePng(image);
  WriteBytes(path, std::string(png.begin(), png.end()));
}

// Empty when a job object keeps a memory limit of that kind (it reads back
// what was set); else what happened instead.
std::string JobLimitUnkept(DWORD flag) {
  const HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return "CreateJobObject failed with error " + std::to_string(GetLastError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = flag;
  limits.ProcessMemoryLimit = limits.JobMemoryLimit = SIZE_T(256) << 20;
  std::string why;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION kept{};
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    why = "SetInformationJobObject failed with error " + std::to_string(GetLastError());
  } else if (!QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &kept, sizeof kept,
                                        nullptr)) {
    why = "QueryInformationJobObject failed with error " + std::to_string(GetLastError());
  } else if ((kept.BasicLimitInformation.LimitFlags & flag) == 0) {
    why = "the limit set is not reported back (limit flags " +
          std::to_string(kept.BasicLimitInformation.LimitFlags) + ")";
  }
  CloseHandle(job);
  return why;
}

// In a job whose memory limit a picture cannot fit in, the picture gets the
// memory message (where the system refused the memory mid-way), and a small
// one beside it is converted.
TEST(JobMemoryLimit, APictureThatCannotFitGetsTheMemoryMessage) {
  struct TCase {
    const char* name;
    DWORD flag;
  };
  const TCase cases[] = {{"per-process limit", JOB_OBJECT_LIMIT_PROCESS_MEMORY},
                         {"per-job limit", JOB_OBJECT_LIMIT_JOB_MEMORY}};
  for (const TCase& c : cases) {
    if (const std::string why = JobLimitUnkept(c.flag); !why.empty()) {
      GTEST_SKIP() << "a job object's " << c.name << " is not kept on this system: " << why;
    }
  }
  TTempDirectory dir;
  MakeDirectory(dir / "in");
  WritePlainPng(dir / "in\\big.png", 8192, 8192);  // 384 MiB and more for its images
  WritePlainPng(dir / "in\\small.png", 256, 192);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out =
        dir / (std::string("out-") + (c.flag == JOB_OBJECT_LIMIT_JOB_MEMORY ? "job" : "process"));
    TChild run({kCli, "-q", "-j", "2", "--format", "raw", "-o", out, dir / "in"}, CREATE_SUSPENDED,
               dir / "run.out");
    ASSERT_TRUE(run.Started());
    const HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = c.flag;
    limits.ProcessMemoryLimit = limits.JobMemoryLimit = SIZE_T(256) << 20;
    ASSERT_TRUE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
    ASSERT_TRUE(AssignProcessToJobObject(job, run.Process())) << GetLastError();
    run.Resume();
    const DWORD status = run.Wait(120000);
    CloseHandle(job);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(WithoutCarriageReturns(ReadWhole(dir / "run.out")),
              dir / "in\\big.png: Not enough memory for a picture of 8192 x 8192 pixels\n");
    EXPECT_EQ(ReadBytes(out + "\\small.raw").size(), 256u * 192u);
    EXPECT_EQ(TemporaryNames(out), std::vector<std::string>());
  }
}

}  // namespace
