#include "cli/JobList.h"

#include "browse/BmpSearch.h"
#include "platform/DirectorySearch.h"
#include "platform/NameOrder.h"
#include "platform/Path.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <queue>
#include <set>

namespace {

// One spelling for every name of a file: absolute, with the links of its
// directory resolved ("./a.bmp", "a.bmp" and "link/a.bmp" meet), folded where
// the system ignores case. A link as the file's own name is a name of its
// own: it is another picture, with other outputs. followLink: the file the
// name reaches instead, what a job reads.
std::string Key(const std::string& path, bool followLink = false) {
  std::error_code error;
  const std::filesystem::path given(path);
  std::filesystem::path absolute = std::filesystem::absolute(given, error);
  if (error) absolute = given;
  const std::filesystem::path name = absolute.filename();
  const bool plainName = !name.empty() && name != "." && name != "..";
  std::filesystem::path key =
      std::filesystem::weakly_canonical(followLink || !plainName ? absolute : absolute.parent_path(), error);
  if (error) key = (followLink || !plainName ? absolute : absolute.parent_path()).lexically_normal();
  if (!followLink && plainName) key /= name;
  return FoldPathCase(key.string());
}

// A pattern the shell (or, on Windows, the program's start-up code) left as
// it was because it matched nothing: no file has that name, and its last
// component holds * or ?.
bool IsUnmatchedPattern(const std::string& input) {
  if (FileNameOf(input).find_first_of("*?") == std::string_view::npos) return false;
  std::error_code error;
  return !std::filesystem::exists(std::filesystem::path(input), error);
}

std::vector<std::string> DirectoryPictures(const std::string& directory) {
  std::vector<std::string> names = FindBmpFiles(directory);
  const std::vector<std::string> png = FindPngFiles(directory);
  names.insert(names.end(), png.begin(), png.end());
  const std::vector<std::string> jpeg = FindJpegFiles(directory);
  names.insert(names.end(), jpeg.begin(), jpeg.end());
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NameLess(a, b); });
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) paths.push_back(JoinPath(directory, name));
  return paths;
}

}  // namespace

TJobList MakeJobList(const std::vector<std::string>& inputs, const std::vector<const TFormat*>& formats,
                     const std::string& outputDir) {
  TJobList list;
  std::vector<TJob> jobs;
  std::vector<std::string> sourceKeys;
  std::set<std::string> seen;
  for (const std::string& input : inputs) {
    std::error_code error;
    std::vector<std::string> sources;
    if (std::filesystem::is_directory(std::filesystem::path(input), error)) {
      if (!SearchDirectory(input, [](const TDirectoryEntry&) {})) {
        list.failures.push_back(input + ": Cannot open directory " + input);
        continue;
      }
      sources = DirectoryPictures(input);
      for (const std::string& name : TakeUnrepresentableNames()) {
        if (!IsPictureName(name)) continue;
        list.failures.push_back(name +
                                ": The system cannot give this file name exactly (a character outside "
                                "its code page): skipped");
      }
    } else if (IsUnmatchedPattern(input)) {
      list.failures.push_back(input + ": No file matches " + input);
      continue;
    } else {
      sources.push_back(input);  // a missing file fails when it is loaded
    }
    for (std::string& source : sources) {
      std::string key = Key(source);
      if (!seen.insert(key).second) continue;
      TJob job;
      job.source = std::move(source);
      for (const TFormat* format : formats) job.outputs.push_back(OutputFor(job.source, *format, outputDir));
      jobs.push_back(std::move(job));
      sourceKeys.push_back(std::move(key));
    }
  }

  // Outputs two jobs would both write; the first writer of each names it.
  std::map<std::string, size_t> writers;
  // A job reads its picture's name and, through a link, the file it names.
  std::multimap<std::string, size_t> readerOf;
  for (size_t i = 0; i < jobs.size(); ++i) {
    readerOf.emplace(sourceKeys[i], i);
    if (std::string file = Key(jobs[i].source, true); file != sourceKeys[i])
      readerOf.emplace(std::move(file), i);
  }
  std::vector<std::vector<size_t>> readers(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    for (const std::string& output : jobs[i].outputs) {
      const std::string key = Key(output);
      const auto [it, inserted] = writers.emplace(key, i);
      if (!inserted && it->second != i) {
        list.collisions.push_back(jobs[it->second].source + " and " + jobs[i].source + " would both write " +
                                  output);
      }
      const auto [first, last] = readerOf.equal_range(key);
      for (auto reader = first; reader != last; ++reader) {
        if (reader->second != i) readers[i].push_back(reader->second);
      }
    }
  }
  if (!list.collisions.empty()) return list;

  // Readers first, otherwise in the given order. A chain of readers always
  // ends (an output's name is longer than its picture's, or it collides), so
  // every job is placed.
  std::vector<std::vector<size_t>> waiting(jobs.size());
  std::vector<size_t> unread(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::sort(readers[i].begin(), readers[i].end());
    readers[i].erase(std::unique(readers[i].begin(), readers[i].end()), readers[i].end());
    unread[i] = readers[i].size();
    for (size_t reader : readers[i]) waiting[reader].push_back(i);
  }
  std::priority_queue<size_t, std::vector<size_t>, std::greater<>> ready;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (unread[i] == 0) ready.push(i);
  }
  std::vector<size_t> order;
  std::vector<size_t> position(jobs.size());
  while (!ready.empty()) {
    const size_t i = ready.top();
    ready.pop();
    position[i] = order.size();
    order.push_back(i);
    for (size_t writer : waiting[i]) {
      if (--unread[writer] == 0) ready.push(writer);
    }
  }
  if (order.size() != jobs.size()) {
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (unread[i] != 0)
        list.collisions.push_back(jobs[i].source + " would replace a picture this run reads");
    }
    return list;
  }
  for (size_t i : order) {
    TJob job = std::move(jobs[i]);
    for (size_t reader : readers[i]) job.readers.push_back(position[reader]);
    list.jobs.push_back(std::move(job));
  }
  return list;
}
