#include "widgets/SaveDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

bool TSaveDialog::Execute() {
  // "Settings|*.json|All|*" becomes Qt's "Settings (*.json);;All (*)".
  QStringList filters;
  const QStringList parts = QString::fromStdString(Filter).split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  }
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
  if (!FileName.empty()) dialog.selectFile(QFile::decodeName(FileName.c_str()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return false;
  }
  FileName = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
  return true;
}
