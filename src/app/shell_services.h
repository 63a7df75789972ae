#pragma once

#include "app/contact_settings.h"
#include "platform/path.h"
#include "platform/workspace.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// What a modal folder picker is asked for: folders only, a single selection.
struct FolderPickerRequest {
  std::optional<platform::Path> startDirectory;  // absent: where the system chooses
  QString prompt;                                // the confirming button
  QString message;                               // shown above the listing; may be empty
};

// The services of the shell that tests substitute: the workspace, the folder picker and the support
// contacts.
struct ShellServices {
  std::shared_ptr<platform::Workspace> workspace;
  // Shows the picker modally; nullopt when the user cancels.
  std::function<std::optional<platform::Path>(QWidget* parent, const FolderPickerRequest&)> pickFolder;
  ContactSettings contacts = ContactSettings::configured();

  // The process-wide workspace, the Qt folder dialog and the build's contacts.
  static ShellServices system();
};

// The privacy pane of the system settings (handed to the workspace as it is).
inline const QString kPrivacySettingsLink =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders");
