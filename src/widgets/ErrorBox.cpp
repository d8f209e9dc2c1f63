#include "widgets/ErrorBox.h"

#include "platform/Path.h"
#include "widgets/Native.h"

namespace {
TErrorBoxCapture* capture = nullptr;
std::string title;
}  // namespace

std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

std::string ApplicationTitleFor(const std::string& executablePath) {
  // Either separator on every system, as the outputs' names take it.
  std::string name(FileNameOf(executablePath));
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    name.erase(dot);
  }
  // The first letter stays as it is; only the later ones are lowered.
  for (size_t i = 1; i < name.size(); ++i) {
    const char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      name[i] = char(c - 'A' + 'a');
    }
  }
  return name;
}

std::string ApplicationTitle() {
  if (!title.empty()) {
    return title;
  }
  const std::string path = ExecutablePath();
  return path.empty() ? std::string() : ApplicationTitleFor(path);
}

void SetApplicationTitle(const std::string& newTitle) { title = newTitle; }

void ShowErrorBox(const std::string& message) {
  const std::string text = ErrorBoxText(message);
  if (capture != nullptr) {
    capture->boxes_.push_back({ApplicationTitle(), text});
    return;
  }
  ShowNativeErrorBox(ApplicationTitle(), text);
}

TErrorBoxCapture::TErrorBoxCapture() : previous_(capture) { capture = this; }

TErrorBoxCapture::~TErrorBoxCapture() { capture = previous_; }

std::vector<std::string> TErrorBoxCapture::Texts() const {
  std::vector<std::string> texts;
  for (const auto& box : boxes_) {
    texts.push_back(box.text);
  }
  return texts;
}
