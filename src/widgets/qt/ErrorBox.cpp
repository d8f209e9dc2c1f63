#include "widgets/Native.h"

#include <QApplication>
#include <QMessageBox>

std::string ExecutablePath() {
  if (QCoreApplication::instance() == nullptr) {
    return {};
  }
  return QCoreApplication::applicationFilePath().toStdString();
}

void ShowNativeErrorBox(const std::string& title, const std::string& text) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return;  // no window system to show it on
  }
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}
