#include "cli/Progress.h"

#include "platform/Terminal.h"

#include <cstdint>

TProgress::TProgress(std::FILE* stream, bool shown, size_t total, int width)
    : stream_(stream), shown_(shown), total_(total), width_(width < 20 ? 20 : width) {}

void TProgress::Started(const std::string& path) {
  std::lock_guard lock(mutex_);
  current_ = path;
  DrawLocked(false);
}

void TProgress::Finished() {
  std::lock_guard lock(mutex_);
  ++done_;
  DrawLocked(done_ == total_);
}

void TProgress::Failed(const std::string& path, const std::string& message) {
  std::lock_guard lock(mutex_);
  ClearLocked();
  WriteText(stream_, path + ": " + message + "\n");
  std::fflush(stream_);
  DrawLocked(true);
}

void TProgress::End() {
  std::lock_guard lock(mutex_);
  if (!shown_) return;
  DrawLocked(true);  // the last count and rate stay on the screen
  WriteText(stream_, "\n");
  std::fflush(stream_);
  drawn_ = false;
}

std::string TProgress::Line() {
  std::lock_guard lock(mutex_);
  return LineLocked(TClock::now());
}

std::string TProgress::LineLocked(TClock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char head[64];
  std::snprintf(head, sizeof head, "%zu/%zu  ", done_, total_);
  char rate[48];
  std::snprintf(rate, sizeof rate, "  %.1f pictures/s", seconds > 0 ? double(done_) / seconds : 0.0);
  // The file's name gives way first: its end, the part that differs, stays.
  std::string file = current_;
  const size_t room =
      size_t(width_ - 1) > std::char_traits<char>::length(head) + std::char_traits<char>::length(rate)
          ? size_t(width_ - 1) - std::char_traits<char>::length(head) - std::char_traits<char>::length(rate)
          : 0;
  if (file.size() > room) {
    size_t cut = file.size() - (room > 3 ? room - 3 : 0);
    while (cut < file.size() && (uint8_t(file[cut]) & 0xC0) == 0x80) ++cut;  // not inside a character
    file = room > 3 ? "..." + file.substr(cut) : std::string();
  }
  return head + file + rate;
}

void TProgress::DrawLocked(bool force) {
  if (!shown_) return;
  const TClock::time_point now = TClock::now();
  if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  WriteText(stream_, "\r\x1b[K" + LineLocked(now));
  std::fflush(stream_);
  lastDraw_ = now;
  drawn_ = true;
}

void TProgress::ClearLocked() {
  if (!shown_ || !drawn_) return;
  WriteText(stream_, "\r\x1b[K");
  std::fflush(stream_);
  drawn_ = false;
}
