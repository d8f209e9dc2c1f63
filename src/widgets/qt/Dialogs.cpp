#include "widgets/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

bool TOpenDialog::Execute() {
  // "Pictures|*.bmp|All|*" becomes Qt's "Pictures (*.bmp);;All (*)".
  QStringList filters;
  const QStringList parts = QString::fromStdString(Filter).split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  }
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setFileMode(Options & ofAllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  dialog.setSizeGripEnabled(Options & ofEnableSizing);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return false;
  }
  FileName = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
  return true;
}
