// dapplework-cli: converts pictures and whole directories with the window's
// settings into the files the window's save buttons write.
#include "cli/JobList.h"
#include "cli/Options.h"
#include "cli/Progress.h"
#include "cli/Runner.h"
#include "pipeline/Preset.h"
#include "platform/Exception.h"
#include "platform/Interrupt.h"
#include "platform/Memory.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#endif

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace {

constexpr int kConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsage = 2;

// Under an address-space limit, each malloc arena past the first (one per
// thread that allocates, up to eight a core) reserves 64 MiB of address space
// however little it holds: that would eat the room the memory gate has given
// out, and a picture would fail beside others that fits alone. The threads
// then share the first, which grows only as far as it is used. Blocks past
// 128 KiB are mapped on their own, at every size (glibc would raise that bound
// up to 32 MiB after the first big free), so that a freed picture leaves the
// address space at once rather than as holes in the heap.
// Each thread's stack, 8 MiB of address space by default, is cut to what the
// Windows build's threads have had all along (1 MiB there; 2 MiB here), so
// that a pool on every core leaves the pictures room.
void ShareArenasUnderAnAddressSpaceLimit() {
#ifdef __GLIBC__
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    (void)::mallopt(M_ARENA_MAX, 1);
    (void)::mallopt(M_MMAP_THRESHOLD, 128 << 10);
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) == 0) {
      size_t stack = 0;
      if (::pthread_attr_getstacksize(&attributes, &stack) == 0 && stack > kThreadStackBytes &&
          ::pthread_attr_setstacksize(&attributes, kThreadStackBytes) == 0) {
        (void)::pthread_setattr_default_np(&attributes);
      }
      ::pthread_attr_destroy(&attributes);
    }
  }
#endif
}

int UsageError(const std::string& error) {
  WriteText(stderr, "dapplework-cli: " + error + "\n" + UsageText());
  return kUsage;
}

}  // namespace

static int Run(int argc, char** argv);

// What no picture's report catches (the system refusing what the run itself
// needs) ends the run with its reason, never with an abort.
int main(int argc, char** argv) {
  ShareArenasUnderAnAddressSpaceLimit();
  RemoveTemporariesWhenInterrupted();
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    WriteText(stderr, std::string("dapplework-cli: ") + e.what() + "\n");
  } catch (...) {
    WriteText(stderr, "dapplework-cli: internal error\n");
  }
  return kSomeFailed;
}

static int Run(int argc, char** argv) {
  const TParsed parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.action) {
    case TParsed::Help:
      WriteText(stdout, HelpText());
      return kConverted;
    case TParsed::Version:
      std::printf("dapplework-cli %s\n", VELMORA_VERSION);
      return kConverted;
    case TParsed::UsageError:
      return UsageError(parsed.error);
    case TParsed::Run:
      break;
  }
  const TOptions& options = parsed.options;
  if (!options.savePreset.empty()) {
    try {
      SavePreset(options.savePreset, options.settings);
    } catch (const Exception& e) {
      WriteText(stderr, std::string("dapplework-cli: ") + e.what() + "\n");
      return kSomeFailed;
    }
    if (options.inputs.empty()) return kConverted;
  }

  const TJobList list = MakeJobList(options.inputs, options.formats, options.outputDir);
  if (!list.collisions.empty()) {
    for (const std::string& collision : list.collisions)
      WriteText(stderr, "dapplework-cli: " + collision + "\n");
    WriteText(stderr, "dapplework-cli: nothing was written\n");
    return kUsage;
  }
  if (!options.outputDir.empty() && !list.jobs.empty()) {
    // A directory that cannot be made shows as each file's "Cannot create file".
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(options.outputDir), ignored);
  }

  for (const std::string& failure : list.failures) WriteText(stderr, failure + "\n");
  TProgress progress(stderr, !options.quiet && IsTerminal(stderr), list.jobs.size(), TerminalWidth(stderr));
  TMemoryGate gate(AvailableMemory);
  const size_t failed = RunJobs(list.jobs, options, gate, progress);
  progress.End();
  return failed == 0 && list.failures.empty() ? kConverted : kSomeFailed;
}
