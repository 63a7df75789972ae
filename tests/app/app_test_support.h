#pragma once

#include "app/shell_services.h"
#include "ui_test_support.h"

#include <filesystem>

// The application's resources sit in a static library: register them once.
inline void initAppResources() { Q_INIT_RESOURCE(app); }

namespace app_testing {

using namespace testing_support;

// Every contact set, at a domain reserved for examples.
inline ContactSettings fullContacts() {
  return {QStringLiteral("help@example.org"), QStringLiteral("https://example.org"),
          QStringLiteral("https://example.org/guides/")};
}

// Services with a recording workspace, a scripted folder picker and the given contacts.
struct ScriptedServices {
  std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
  std::vector<FolderPickerRequest> requests;
  std::optional<platform::Path> answer;
  ContactSettings contacts = fullContacts();

  ShellServices services() {
    return ShellServices{workspace,
                         [this](QWidget*, const FolderPickerRequest& request) {
                           requests.push_back(request);
                           return answer;
                         },
                         contacts};
  }
};

}  // namespace app_testing
