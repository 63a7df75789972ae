#include "platform/workspace.h"

#include "app_test_support.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Workspace, OpenLinkHandsOnlyValidLinksOver) {
  struct Case {
    const char* text;
    bool opened;
  } cases[] = {
      {"mailto:support@quivane.app", true},
      {"https://quivane.app/guides/", true},
      {"x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders", true},
      {"", false},
      {"no scheme here", false},
      {"http://exa mple.com", false},
  };
  for (const Case& c : cases) {
    app_testing::RecordingWorkspace workspace;
    platform::openLink(workspace, QString::fromUtf8(c.text));
    EXPECT_EQ(workspace.opened.size(), c.opened ? 1u : 0u) << c.text;
  }
}

TEST(Workspace, FileUrlKeepsTheBytesOfTheName) {
  const platform::Path path("/tmp/caf\xe9 & <x>.txt");  // Latin-1 byte, not UTF-8
  const QUrl url = platform::fileUrl(path);
  EXPECT_TRUE(url.isLocalFile());
  EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString(), path.string());
}

TEST(Workspace, TheProcessWideWorkspaceCanBeReplaced) {
  auto recording = std::make_shared<app_testing::RecordingWorkspace>();
  platform::setWorkspace(recording);
  platform::workspace().copyToClipboard("path");
  platform::setWorkspace(nullptr);
  EXPECT_EQ(recording->copied, std::vector<QString>{"path"});
  EXPECT_NE(dynamic_cast<platform::SystemWorkspace*>(&platform::workspace()), nullptr);
}
