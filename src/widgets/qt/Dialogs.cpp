#include "widgets/Dialogs.h"

#include "widgets/SaveDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

namespace {

// "Pictures|*.bmp|All|*" becomes Qt's "Pictures (*.bmp);;All (*)".
QStringList NameFilters(const std::string& filter) {
  QStringList filters;
  const QStringList parts = QString::fromStdString(filter).split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  }
  return filters;
}

// The file chosen in dialog into fileName; false when none was.
bool Chosen(QFileDialog& dialog, std::string& fileName) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return false;
  }
  fileName = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
  return true;
}

}  // namespace

bool TOpenDialog::Execute() {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setFileMode(Options & ofAllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilters(NameFilters(Filter));
  dialog.setSizeGripEnabled(Options & ofEnableSizing);
  return Chosen(dialog, FileName);
}

bool TSaveDialog::Execute() {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(Filter));
  dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
  if (!FileName.empty()) dialog.selectFile(QFile::decodeName(FileName.c_str()));
  return Chosen(dialog, FileName);
}
