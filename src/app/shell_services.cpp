/*
 * Supplies the real shell services: a Qt folder dialog and a workspace that forwards to the
 * process-wide one. Both are reached only through ShellServices::system(), so callers depend on
 * the interfaces alone.
 */
#include "app/shell_services.h"

#include <QFileDialog>
#include <QLabel>

namespace {

std::optional<platform::Path> pickFolderWithDialog(QWidget* parent, const FolderPickerRequest& request) {
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  // Qt honours ShowDirsOnly only in the Directory file mode, which is why that mode is set as
  // well.
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setLabelText(QFileDialog::Accept, request.prompt);
  dialog.setWindowTitle(request.message.isEmpty() ? request.prompt : request.message);
  if (request.startDirectory) dialog.setDirectory(platform::displayPath(*request.startDirectory));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QList<QUrl> urls = dialog.selectedUrls();
  // An accepted choice without a local path is reported like a cancel, so callers handle one empty
  // result.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return std::nullopt;
  return platform::pathFromQString(urls.first().toLocalFile());
}

// Shares the process-wide workspace, so a replacement made by a test applies here too.
class ProcessWorkspace : public platform::Workspace {
 public:
  // Each call looks the workspace up again; a stored reference would miss a later replacement.
  bool canOpenUrl(const QUrl& url) const override { return platform::workspace().canOpenUrl(url); }
  void openUrl(const QUrl& url) override { platform::workspace().openUrl(url); }
  void revealInFileManager(const platform::Path& path) override { platform::workspace().revealInFileManager(path); }
  void copyPathToClipboard(const platform::Path& path) override { platform::workspace().copyPathToClipboard(path); }
};

}  // namespace

ShellServices ShellServices::system() {
  // The contacts are left out of the braces, so their default initialiser,
  // ContactSettings::configured(), fills them.
  return ShellServices{std::make_shared<ProcessWorkspace>(), pickFolderWithDialog};
}
