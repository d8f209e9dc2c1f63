// Free memory on POSIX systems: the least of what the system has free, what
// the process's control groups still allow (Linux, v1 and v2) and what its
// address-space limit leaves. Each is a limit at which the program fails
// (killed by the kernel, or refused its allocations), so a picture is refused
// with a message before it meets any of them.
#include "platform/Memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::atomic<uint64_t> testFigure{0};

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

#ifdef __linux__
// MemAvailable counts the free memory and the caches the kernel would drop.
uint64_t SystemAvailable() {
  uint64_t available = kNoLimit;
  if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kibibytes = 0;
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1) {
        available = uint64_t(kibibytes) * 1024;
        break;
      }
    }
    std::fclose(meminfo);
  }
  return available;
}

// The first number of a file ("max" and anything unreadable: none).
bool ReadNumber(const std::string& path, uint64_t& value) {
  std::ifstream in(path);
  unsigned long long number = 0;
  if (!(in >> number)) return false;
  value = number;
  return true;
}

// A "key value" line of a memory.stat file.
uint64_t StatValue(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string name;
  unsigned long long value = 0;
  while (in >> name >> value) {
    if (name == key) return value;
  }
  return 0;
}

// mountinfo writes a space in a path as \040.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      out += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct TGroup {
  std::string directory;  // the process's own group, as mounted
  std::string top;        // the mount point: the walk up ends here
  bool v2 = false;
};

// The directories of the process's memory control groups, v1 and v2 (a system
// may mount both).
std::vector<TGroup> MemoryGroups() {
  std::string v1Path, v2Path;
  bool haveV1 = false, haveV2 = false;
  {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
      const size_t first = line.find(':');
      const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
      if (second == std::string::npos) continue;
      const std::string controllers = line.substr(first + 1, second - first - 1);
      const std::string path = line.substr(second + 1);
      if (line.compare(0, first, "0") == 0 && controllers.empty()) {
        v2Path = path;
        haveV2 = true;
      }
      std::stringstream list(controllers);
      for (std::string c; std::getline(list, c, ',');) {
        if (c == "memory") {
          v1Path = path;
          haveV1 = true;
        }
      }
    }
  }
  std::vector<TGroup> groups;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    // id parent device root mountpoint options [optional...] - type source superoptions
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, options, field;
    fields >> id >> parent >> device >> root >> mountPoint >> options;
    while (fields >> field && field != "-") {
    }
    std::string type, source, superOptions;
    fields >> type >> source >> superOptions;
    const bool v2 = type == "cgroup2";
    const bool v1 = type == "cgroup" && ("," + superOptions + ",").find(",memory,") != std::string::npos;
    if (!(v2 && haveV2) && !(v1 && haveV1)) continue;
    root = Unescaped(root);
    mountPoint = Unescaped(mountPoint);
    const std::string& path = v2 ? v2Path : v1Path;
    // The group's path is from its hierarchy's root; the mount shows the part below root.
    std::string below;
    if (root == "/") {
      below = path;
    } else if (path.compare(0, root.size(), root) == 0 &&
               (path.size() == root.size() || path[root.size()] == '/')) {
      below = path.substr(root.size());
    } else {
      continue;  // this mount does not show the process's group
    }
    while (!below.empty() && below.back() == '/') below.pop_back();
    groups.push_back({mountPoint + below, mountPoint, v2});
  }
  return groups;
}

// What a group and every group above it still allow: its limit less what
// it uses, the inactive file cache counted as free as the kernel reclaims it
// before it kills anything.
uint64_t GroupRoom(const TGroup& group) {
  uint64_t room = kNoLimit;
  std::string directory = group.directory;
  for (;;) {
    uint64_t limit = 0, usage = 0;
    const bool limited = group.v2 ? ReadNumber(directory + "/memory.max", limit) &&
                                        ReadNumber(directory + "/memory.current", usage)
                                  : ReadNumber(directory + "/memory.limit_in_bytes", limit) &&
                                        ReadNumber(directory + "/memory.usage_in_bytes", usage);
    if (limited) {
      const uint64_t inactive =
          StatValue(directory + "/memory.stat", group.v2 ? "inactive_file" : "total_inactive_file");
      const uint64_t used = usage > inactive ? usage - inactive : 0;
      room = std::min(room, limit > used ? limit - used : 0);
    }
    if (directory.size() <= group.top.size()) break;
    const size_t slash = directory.rfind('/');
    if (slash == std::string::npos || slash < group.top.size()) break;
    directory.resize(std::max(slash, group.top.size()));
  }
  return room;
}

uint64_t GroupsRoom() {
  // A process's groups rarely change: where they are is found once.
  static const std::vector<TGroup> groups = MemoryGroups();
  uint64_t room = kNoLimit;
  for (const TGroup& group : groups) room = std::min(room, GroupRoom(group));
  return room;
}

// What the process has mapped, the size its address-space limit counts.
uint64_t Mapped() {
  std::ifstream in("/proc/self/statm");
  unsigned long long pages = 0;
  if (!(in >> pages)) return 0;
  return uint64_t(pages) * uint64_t(::sysconf(_SC_PAGESIZE));
}
#endif

uint64_t AddressSpaceRoom() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
#ifdef __linux__
  const uint64_t mapped = Mapped();
#else
  const uint64_t mapped = 0;
#endif
  return uint64_t(limit.rlim_cur) > mapped ? uint64_t(limit.rlim_cur) - mapped : 0;
}

}  // namespace

void SetAvailableMemoryForTesting(uint64_t bytes) { testFigure = bytes; }

uint64_t AvailableMemory() {
  if (const uint64_t figure = testFigure; figure != 0) return figure;
  uint64_t available = AddressSpaceRoom();
#ifdef __linux__
  available = std::min({available, SystemAvailable(), GroupsRoom()});
#endif
  return available;
}
