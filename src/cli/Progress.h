// What a run tells on stderr: every failure as "PATH: MESSAGE", and, when
// shown (stderr is a terminal and --quiet is off), one line that is rewritten
// in place: pictures done of the total, the file last started, pictures per
// second. Jobs report from their threads; the line is redrawn at most ten
// times a second, and cleared before a failure is printed; at the end it stays, with the last count.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

class TProgress {
 public:
  // width: the terminal's columns; the line never wraps.
  TProgress(std::FILE* stream, bool shown, size_t total, int width = 80);

  void Started(const std::string& path);
  void Finished();
  void Failed(const std::string& path, const std::string& message);
  void End();

  // The line as it would be drawn now (tests).
  std::string Line();

 private:
  using TClock = std::chrono::steady_clock;
  std::string LineLocked(TClock::time_point now) const;
  void DrawLocked(bool force);
  void ClearLocked();

  std::FILE* stream_;
  bool shown_;
  size_t total_;
  int width_;
  std::mutex mutex_;
  size_t done_ = 0;
  std::string current_;
  TClock::time_point start_ = TClock::now();
  TClock::time_point lastDraw_{};
  bool drawn_ = false;
};
