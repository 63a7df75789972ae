/*
 * Checks how links, file URLs and copied paths leave the application through the platform
 * workspace. Link cases go to a recording workspace, so nothing is really opened, while the
 * handler and clipboard cases use the system one and touch state shared by the whole process: the
 * first puts PATH back, the second clears the clipboard. Names with bytes that are not UTF-8
 * recur, because a path has to survive the way into text, URL and shell word without loss.
 */
#include "platform/workspace.h"

#include "app_test_support.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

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
    // A new recorder for each case keeps the count at 0 or 1, so a link opened earlier cannot
    // satisfy a later case.
    app_testing::RecordingWorkspace workspace;
    platform::openLink(workspace, QString::fromUtf8(c.text));
    EXPECT_EQ(workspace.opened.size(), c.opened ? 1u : 0u) << c.text;
  }
}

// The system-settings link has a handler only where a settings program is on the PATH; other
// valid links are taken to have one.
TEST(Workspace, SystemSettingsOpenOnlyWhereAProgramIsInstalled) {
  QTemporaryDir bin;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toUtf8());
  platform::SystemWorkspace system;
  const QUrl settings("x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders");
  const bool withoutProgram = system.canOpenUrl(settings);
  const bool mail = system.canOpenUrl(QUrl("mailto:help@example.org"));
  // QFile creates a file without the execute bit, so the bit is set before the second query.
  QFile program(bin.filePath("systemsettings"));
  const bool made = program.open(QIODevice::WriteOnly) && program.write("#!/bin/sh\n") > 0;
  program.close();
  program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const bool withProgram = system.canOpenUrl(settings);
  // PATH goes back before the first ASSERT, which would leave the test on failure and hand the
  // temporary PATH to later tests.
  qputenv("PATH", path);
  ASSERT_TRUE(made);
  EXPECT_FALSE(withoutProgram);
  EXPECT_TRUE(mail);
  EXPECT_TRUE(withProgram);
  EXPECT_FALSE(system.canOpenUrl(QUrl()));
}

TEST(Workspace, FileUrlKeepsTheBytesOfTheName) {
  const platform::Path path("/tmp/caf\xe9 & <x>.txt");  // Latin-1 byte, not UTF-8
  const QUrl url = platform::fileUrl(path);
  EXPECT_TRUE(url.isLocalFile());
  // The fully encoded path is plain ASCII, so toLatin1 loses nothing; %E9 decodes to the byte 0xE9
  // again.
  EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString(), path.string());
}

TEST(Workspace, TheProcessWideWorkspaceCanBeReplaced) {
  auto recording = std::make_shared<app_testing::RecordingWorkspace>();
  platform::setWorkspace(recording);
  platform::workspace().copyPathToClipboard("/path");
  // Null brings the system workspace back, as the last check shows. The local pointer keeps the
  // recorder alive for reading.
  platform::setWorkspace(nullptr);
  EXPECT_EQ(recording->copied, std::vector<QString>{"/path"});
  EXPECT_NE(dynamic_cast<platform::SystemWorkspace*>(&platform::workspace()), nullptr);
}

// Copy Path: the path as it is when it is UTF-8, else a $'...' word that the shell reads back as the
// very bytes; beside it the file URL with the bytes percent-encoded.
TEST(Workspace, CopiedPathsNameTheFile) {
  // In the cut sequence, E2 82 lacks its third byte, so both bytes are escaped. C0 AF and ED A0 80
  // are not valid UTF-8 either, but C3 A9 in the same name stays é.
  const struct {
    const char* what;
    std::string bytes;
    QString text;
  } cases[] = {
      {"plain", "/home/u/notes.txt", "/home/u/notes.txt"},
      {"spaces and UTF-8", "/home/u/My Files/caf\xc3\xa9 \xe2\x82\xac.txt",
       QString::fromUtf8("/home/u/My Files/café €.txt")},
      {"a Latin-1 byte", "/tmp/caf\xe9.txt", "$'/tmp/caf\\xe9.txt'"},
      {"a cut sequence, quotes and a backslash", "/tmp/\xe2\x82 it's\\x\xff", "$'/tmp/\\xe2\\x82 it\\'s\\\\x\\xff'"},
      {"an overlong form, a surrogate, UTF-8 kept", "/tmp/\xc0\xaf\xed\xa0\x80\xc3\xa9\n",
       QString::fromUtf8("$'/tmp/\\xc0\\xaf\\xed\\xa0\\x80é\\x0a'")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::Path path(c.bytes);
    EXPECT_EQ(platform::shellPathText(path), c.text);
    if (c.text.startsWith("$'")) {  // the shell reads the word back as the path's bytes
      QProcess shell;
      // Bash is named because $'...' is not understood by every sh; printf %s adds no newline to
      // the bytes compared.
      shell.start("/bin/bash", {"-c", "printf %s " + c.text});
      ASSERT_TRUE(shell.waitForFinished(10000));
      EXPECT_EQ(shell.readAllStandardOutput().toStdString(), c.bytes);
    }
    const std::unique_ptr<QMimeData> data(platform::pathMimeData(path));
    EXPECT_EQ(data->text(), c.text);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().first(), platform::fileUrl(path));
    const QByteArray uriList = data->data("text/uri-list");
    // Trimming drops the line end of the list, not the newline in the last name, which is still
    // %0A here.
    EXPECT_EQ(QByteArray::fromPercentEncoding(uriList.trimmed()).toStdString(), "file://" + c.bytes);
  }
}

TEST(Workspace, TheSystemWorkspacePutsTheUrlAndTheTextOnTheClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_NE(clipboard, nullptr);
  const platform::Path path("/tmp/caf\xe9.txt");
  platform::SystemWorkspace().copyPathToClipboard(path);
  const QMimeData* data = clipboard->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), "$'/tmp/caf\\xe9.txt'");
  EXPECT_EQ(data->urls(), QList<QUrl>{platform::fileUrl(path)});
  clipboard->clear();
}
