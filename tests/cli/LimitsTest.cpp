// dapplework-cli under the system's limits, run as a user runs it: limits on
// threads and on address space set in the started program, a memory control
// group, SIGINT and SIGTERM in the middle of a run, a symbolic link among the
// pictures and pictures past the size limit.
#include "picture/BmpWrite.h"
#include "picture/TBitmap.h"
#include "support/NoisePicture.h"
#include "support/PngWrite.h"
#include "support/RunProgram.h"
#include "support/Sanitizers.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string kCli = VELMORA_CLI;

// A started dapplework-cli: setup runs in the child before the program starts
// (limits, a control group, another user).
class TRun {
 public:
  TRun(
      std::vector<std::string> arguments, const std::string& directory,
      const std::function<bool()>& setup = [] { return true; }) {
    arguments.insert(arguments.begin(), kCli);
    errFd_ = ::mkstemp(errName_);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(directory.c_str()) != 0 || !setup()) ::_exit(126);
      ::dup2(errFd_, 1);
      ::dup2(errFd_, 2);
      std::vector<char*> argv;
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~TRun() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    ::close(errFd_);
    ::unlink(errName_);
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // The exit status; 1000 + the signal for a program a signal ended.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  std::string Err() const { return ReadBytes(errName_); }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  char errName_[32] = "/tmp/velmora-limits-XXXXXX";
  int errFd_ = -1;
};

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

bool SetLimit(int resource, rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  return ::setrlimit(resource, &limit) == 0;
}

// 30 small pictures, and the outputs of an unlimited run of them.
struct TSmallPictures {
  TTempDirectory dir;
  std::map<std::string, std::string> expected;
  TSmallPictures() {
    fs::create_directory(dir / "in");
    for (int i = 0; i < 30; ++i)
      NoisePicture(40 + i, 30, unsigned(i)).SaveToFile(dir / "in/p" + std::to_string(i) + ".bmp");
    TRun run({"-q", "-j", "1", "-o", dir / "expected", dir / "in"}, dir / "");
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    expected = DirectoryContents(dir / "expected");
    EXPECT_EQ(expected.size(), 90u);
  }
};

// Threads the system refuses to start: the run goes on with those it got,
// down to the main thread alone, and writes every file.
TEST(CliLimits, ARunGoesOnWithTheThreadsItCouldStart) {
  struct TCase {
    const char* name;
    const char* jobs;
    std::function<bool()> setup;
    bool runs;
  };
#ifdef VELMORA_ASAN
  const bool addressSpace = false;  // the sanitizer's shadow memory needs terabytes of it
#else
  const bool addressSpace = true;
#endif
  const TCase cases[] = {
      {"address space of 300 MiB", "15", [] { return SetLimit(RLIMIT_AS, rlim_t(300) << 20); }, addressSpace},
      // Root's threads are not counted: the program runs as an ordinary user.
      {"one process for the user", "8",
       [] {
         if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
         ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the leak check needs a thread of its own
         return SetLimit(RLIMIT_NPROC, 1);
       },
       true},
  };
  TSmallPictures pictures;
  ::chmod((pictures.dir / "").c_str(), 0777);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.runs) {
      std::cout << "skipped under AddressSanitizer: " << c.name << "\n";
      continue;
    }
    const std::string out = pictures.dir / (std::string("out-") + c.jobs);
    TRun run({"-q", "-j", c.jobs, "-o", out, pictures.dir / "in"}, pictures.dir / "", c.setup);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_EQ(run.Err(), "");
    EXPECT_TRUE(DirectoryContents(out) == pictures.expected);
  }
}

// Under an address-space limit the free figure is what the limit leaves: a
// picture that cannot fit alone gets the memory message, and pictures that
// fit one by one wait for each other instead of failing.
TEST(CliLimits, TheMemoryGateSeesTheAddressSpaceLimit) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than any limit leaves";
#endif
  TTempDirectory dir;
  fs::create_directory(dir / "in");
  // Its picture and its raw file alone, on one thread, are more than the limit leaves.
  WritePlainPng(dir / "in/big.png", 10000, 10000);
  for (int i = 0; i < 6; ++i) WritePlainPng(dir / "in/m" + std::to_string(i) + ".png", 3000, 3000);  // 81 MiB
  TRun run({"-q", "-j", "4", "--format", "raw", "-o", dir / "out", dir / "in"}, dir / "",
           [] { return SetLimit(RLIMIT_AS, rlim_t(420) << 20); });
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.Err(), dir / "in/big.png: Not enough memory for a picture of 10000 x 10000 pixels\n");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(fs::file_size(dir / "out/m" + std::to_string(i) + ".raw"), 9000000u) << i;
  }
  EXPECT_TRUE(TemporaryNames(dir / "out").empty());
}

// Under address-space limits from tight to roomy, the Spectrum colours'
// refinement (whose parts run on the pool's threads) ends every picture with
// its file or with the memory message, never with an abort, whether it runs
// alone on every core or beside 14 others. One job at a time converts every
// picture that 15 at once convert: its pool starts only the threads whose
// stacks and buffers the memory leaves room for.
TEST(CliLimits, ARefinementShortOfAddressSpaceGivesTheMessage) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than any limit leaves";
#endif
  TTempDirectory dir;
  fs::create_directory(dir / "in");
  for (int i = 0; i < 6; ++i)
    NoisePicture(256, 192, unsigned(i)).SaveToFile(dir / "in/p" + std::to_string(i) + ".bmp");
  int converted = 0;
  for (const int mib : {32, 48, 64, 80, 96, 112, 128}) {
    std::map<std::string, size_t> pictures;  // converted, for each job count
    for (const char* jobs : {"1", "15"}) {
      SCOPED_TRACE(std::to_string(mib) + " MiB, -j " + jobs);
      const std::string out = dir / ("out-" + std::to_string(mib) + "-" + jobs);
      TRun run({"-q", "-j", jobs, "--palette", "spectrum", "--dither", "diffusion", "-o", out, dir / "in"},
               dir / "", [&] { return SetLimit(RLIMIT_AS, rlim_t(mib) << 20); });
      const int status = run.Wait();
      ASSERT_TRUE(status == 0 || status == 1) << status << "\n" << run.Err();
      std::istringstream lines(run.Err());
      size_t failed = 0;
      for (std::string line; std::getline(lines, line); ++failed) {
        EXPECT_NE(line.find(": Not enough memory for a picture of 256 x 192 pixels"), std::string::npos)
            << line;
      }
      // Each picture either failed with its line or has both its files.
      EXPECT_EQ(DirectoryNames(out).size() + 2 * failed, 12u);
      pictures[jobs] = 6 - failed;
      converted += status == 0;
    }
    EXPECT_GE(pictures["1"], pictures["15"]) << mib << " MiB";
  }
  EXPECT_GT(converted, 0) << "no limit left room for the pictures";
}

// An output directory that cannot be made (its parent is a file) is one line
// per picture, not one per file.
TEST(CliLimits, AnOutputDirectoryThatCannotBeMadeIsOneLinePerPicture) {
  TTempDirectory dir;
  NoisePicture(16, 8, 1).SaveToFile(dir / "a.bmp");
  NoisePicture(16, 8, 2).SaveToFile(dir / "b.bmp");
  WriteBytes(dir / "file", "");
  TRun run({"-q", "-j", "1", "-o", dir / "file/out", dir / "a.bmp", dir / "b.bmp"}, dir / "");
  EXPECT_EQ(run.Wait(), 1);
  const std::string cannot = ": Cannot create directory " + dir / "file/out" + "\n";
  EXPECT_EQ(run.Err(), dir / "a.bmp" + cannot + dir / "b.bmp" + cannot);
}

// The memory control group of this test (v1 or v2), where a group of our own
// can be made below it: root with a writable hierarchy, else nothing.
std::string WritableMemoryGroup(bool& v2) {
  if (::geteuid() != 0) return "";
  std::ifstream cgroups("/proc/self/cgroup");
  std::string line, v1Path, v2Path;
  while (std::getline(cgroups, line)) {
    const size_t a = line.find(':'), b = line.find(':', a + 1);
    const std::string controllers = line.substr(a + 1, b - a - 1);
    if (("," + controllers + ",").find(",memory,") != std::string::npos) v1Path = line.substr(b + 1);
    if (line.compare(0, 3, "0::") == 0) v2Path = line.substr(b + 1);
  }
  if (!v1Path.empty() && fs::exists("/sys/fs/cgroup/memory" + v1Path + "/memory.limit_in_bytes")) {
    v2 = false;
    return "/sys/fs/cgroup/memory" + v1Path;
  }
  if (!v2Path.empty() && fs::exists("/sys/fs/cgroup" + v2Path + "/memory.max")) {
    v2 = true;
    return "/sys/fs/cgroup" + v2Path;
  }
  return "";
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return bool(out);
}

// In a 300 MiB control group, pictures of 8192 x 8192 are refused with the
// memory message, where the kernel killed the program.
TEST(CliLimits, TheMemoryGateSeesTheControlGroupsLimit) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "AddressSanitizer's own memory would count against the group";
#endif
  bool v2 = false;
  const std::string parent = WritableMemoryGroup(v2);
  const std::string group = parent + "/velmora-limits-" + std::to_string(::getpid());
  if (parent.empty() || ::mkdir(group.c_str(), 0755) != 0) {
    GTEST_SKIP() << "needs root and a writable memory control group (cgroup v1 or v2)";
  }
  struct TRemove {
    std::string group;
    ~TRemove() { ::rmdir(group.c_str()); }
  } remove{group};
  const std::string limitFile = group + (v2 ? "/memory.max" : "/memory.limit_in_bytes");
  if (!WriteText(limitFile, std::to_string(300 << 20))) GTEST_SKIP() << "cannot set " << limitFile;
  if (v2) (void)WriteText(group + "/memory.swap.max", "0");

  TTempDirectory dir;
  fs::create_directory(dir / "in");
  WritePlainPng(dir / "in/a.png", 8192, 8192);
  WritePlainPng(dir / "in/b.png", 8192, 8192);
  WritePlainPng(dir / "in/c.png", 1500, 1500);
  const std::string procs = group + "/cgroup.procs";
  TRun run({"-q", "-j", "3", "--format", "raw", "-o", dir / "out", dir / "in"}, dir / "",
           [&] { return WriteText(procs, std::to_string(::getpid())); });
  EXPECT_EQ(run.Wait(), 1);
  const std::string err = run.Err();
  EXPECT_NE(err.find(dir / "in/a.png: Not enough memory for a picture of 8192 x 8192 pixels\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(dir / "in/b.png: Not enough memory for a picture of 8192 x 8192 pixels\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(fs::file_size(dir / "out/c.raw"), 2250000u);
}

// SIGINT and SIGTERM in the middle of a run: the status says which, no
// temporary is left, and every target is whole or as it was before. Small
// pictures side by side, and big ones one at a time on every core, whose
// large files are filled in place.
TEST(CliLimits, AnInterruptedRunLeavesNoTemporaryAndEveryFileWholeOrAsItWas) {
  const struct {
    const char* name;
    int pictures, width, height;
    const char* jobs;
  } runs[] = {{"side by side", 40, 900, 700, "4"}, {"one at a time", 8, 2400, 1800, "1"}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    TTempDirectory dir;
    fs::create_directory(dir / "in");
    for (int i = 0; i < r.pictures; ++i)
      NoisePicture(r.width, r.height, unsigned(i)).SaveToFile(dir / "in/p" + std::to_string(i) + ".bmp");
    const std::vector<std::string> common{"-q", "-j", r.jobs, "--format", "mlt,raw,bmp,tap"};
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"-o", dir / "expected", dir / "in"});
    TRun complete(arguments, dir / "");
    ASSERT_EQ(complete.Wait(), 0) << complete.Err();
    const std::map<std::string, std::string> expected = DirectoryContents(dir / "expected");

    int interrupted = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGINT, SIGTERM}) {
      const std::string out = dir / "out";
      fs::remove_all(out);
      fs::create_directory(out);
      // Files of an earlier run, which a target must keep until it is replaced whole.
      for (int i = 0; i < r.pictures; i += 3) WriteBytes(out + "/p" + std::to_string(i) + ".raw", "earlier");
      const std::map<std::string, std::string> before = DirectoryContents(out);
      arguments = common;
      arguments.insert(arguments.end(), {"-o", out, dir / "in"});
      TRun run(arguments, dir / "");
      // Once the first new file is there, writes are running.
      for (int wait = 0; wait < 5000 && DirectoryNames(out).size() <= before.size() + 1; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      run.Signal(signal);
      const int status = run.Wait();
      SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
      if (status == 0) continue;  // it ended before the signal came
      ++interrupted;
      EXPECT_EQ(status, 128 + signal) << run.Err();
      EXPECT_EQ(TemporaryNames(out), std::vector<std::string>());
      EXPECT_EQ(NeitherWholeNorAsBefore(DirectoryContents(out), expected, before),
                std::vector<std::string>());
    }
    EXPECT_GT(interrupted, 0) << "every run ended before its signal";
  }
}

// Two names in a folder are two pictures, a symbolic link too; only the same
// name given twice is converted once.
TEST(CliLimits, ALinkToAnotherPictureIsAPictureOfItsOwn) {
  TTempDirectory dir;
  NoisePicture(32, 16, 7).SaveToFile(dir / "b.bmp");
  fs::create_symlink("b.bmp", dir / "a.bmp");
  TRun run({"-q", dir / "", dir / "b.bmp"}, dir / "");
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  for (const char* suffix : {".mlt", ".raw", "_mlt.bmp"}) {
    ASSERT_TRUE(fs::is_regular_file(dir / (std::string("a") + suffix))) << suffix;
    EXPECT_EQ(ReadBytes(dir / (std::string("a") + suffix)), ReadBytes(dir / (std::string("b") + suffix)));
  }
}

// A link that names an output of this run is read before that output is
// replaced, as every picture is converted as it was when the run began.
TEST(CliLimits, ALinkToAnOutputIsReadBeforeTheOutputIsReplaced) {
  TTempDirectory dir;
  NoisePicture(48, 8, 1).SaveToFile(dir / "x.bmp");
  NoisePicture(48, 8, 2).SaveToFile(dir / "x_mlt.bmp");  // as a earlier run of another x.bmp left it
  fs::create_symlink("x_mlt.bmp", dir / "y.bmp");
  NoisePicture(48, 8, 2).SaveToFile(dir / "copy.bmp");
  for (const char* jobs : {"1", "8"}) {
    TRun run({"-q", "-j", jobs, "--format", "raw", dir / "copy.bmp", dir / "x.bmp", dir / "y.bmp"}, dir / "");
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_EQ(ReadBytes(dir / "y.raw"), ReadBytes(dir / "copy.raw")) << jobs << " jobs";
  }
}

// Past the reader's size limit a picture is "too large", whatever the free
// memory, for each header that can claim such a size.
TEST(CliLimits, AnOversizedPictureIsTooLargeNotShortOfMemory) {
  TTempDirectory dir;
  const TBitmap tiny = NoisePicture(2, 2, 3);
  tiny.SaveToFile(dir / "info.bmp");
  std::string info = ReadBytes(dir / "info.bmp");
  for (int i = 0; i < 4; ++i) {
    info[size_t(18 + i)] = char(i < 2 ? 0xFF : 0);  // width 65535
    info[size_t(22 + i)] = char(i < 2 ? 0xFF : 0);  // height 65535
  }
  WriteBytes(dir / "info.bmp", info);
  // The 12-byte OS/2 header: 16-bit width and height.
  std::string core =
      "BM" + std::string(8, '\0') + std::string("\x1A\0\0\0\x0C\0\0\0\xFF\xFF\xFF\xFF\x01\0\x18\0", 16);
  core += std::string(64, '\x7F');
  WriteBytes(dir / "core.bmp", core);
  std::vector<uint8_t> png = PngOf(tiny);
  for (int i = 0; i < 4; ++i) {
    png[size_t(16 + i)] = i < 2 ? 0 : 0xFF;
    png[size_t(20 + i)] = i < 2 ? 0 : 0xFF;
  }
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
  WriteBytes(dir / "header.png", std::string(png.begin(), png.end()));
  const std::string tooLarge =
      ": Picture too large: 65535 x 65535 pixels, more than the limit of 134217728 pixels\n";
  for (const char* name : {"info.bmp", "core.bmp", "header.png"}) {
    TRun run({"-q", "--format", "raw", dir / name}, dir / "");
    EXPECT_EQ(run.Wait(), 1) << name;
    EXPECT_EQ(run.Err(), dir / name + tooLarge);
  }
}

}  // namespace
