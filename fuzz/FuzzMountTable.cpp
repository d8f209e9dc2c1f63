// The mount table reader on arbitrary text: whatever the table holds, the
// drives are the root first and then distinct absolute mount points.
#include "platform/Drives.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string table(reinterpret_cast<const char*>(data), size);
  const auto drives = DrivesOfMounts(
      ParseMountTable(table),
      [](const std::string& device) { return device.size() > 3 ? device.substr(3) : ""; },
      [](const std::string& device) { return device.size() % 2 == 1; });
  if (drives.empty() || drives[0].root != "/") std::abort();
  std::set<std::string> roots;
  for (const TDrive& drive : drives) {
    if (drive.root.empty() || drive.root[0] != '/' || !roots.insert(drive.root).second) std::abort();
  }
  return 0;
}
