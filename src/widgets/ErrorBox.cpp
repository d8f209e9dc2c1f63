#include "widgets/ErrorBox.h"

#include "widgets/Forms.h"

#include <QApplication>
#include <QMessageBox>

namespace {
TErrorBoxCapture* capture = nullptr;
}

std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

std::string ApplicationTitleFor(const std::string& executablePath) {
  std::string name = executablePath;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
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

void ShowErrorBox(const std::string& message) {
  std::string title;
  if (Application != nullptr) {
    title = Application->Title();
  } else if (QCoreApplication::instance() != nullptr) {
    title = ApplicationTitleFor(QCoreApplication::applicationFilePath().toStdString());
  }
  const std::string text = ErrorBoxText(message);
  if (capture != nullptr) {
    capture->boxes_.push_back({title, text});
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return;  // no window system to show it on
  }
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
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
