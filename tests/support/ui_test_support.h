#pragma once

// Substitutes and helpers that several widget and page test folders share: a recording workspace
// and its installation for a scope, refusing and gated file managers, a fixture environment, the
// child lookup and answering of modal alerts.
#include "engines/environment.h"
#include "gate.h"
#include "model/file_item.h"
#include "platform/file_manager.h"
#include "platform/trash.h"
#include "platform/workspace.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace testing_support {

// The child of folder listed under name, or null.
inline FileItemPtr childNamed(const FileItemPtr& folder, const std::string& name) {
  if (!folder || !folder->children()) return nullptr;
  for (const FileItemPtr& child : *folder->children())
    if (child->name() == name) return child;
  return nullptr;
}


// Records what would be handed to the desktop.
class RecordingWorkspace : public platform::Workspace {
 public:
  void openUrl(const QUrl& url) override { opened.push_back(url.toString()); }
  void revealInFileManager(const platform::Path& path) override { revealed.push_back(path); }
  // The plain text that the system workspace would put beside the file URL.
  void copyPathToClipboard(const platform::Path& path) override { copied.push_back(platform::shellPathText(path)); }
  std::vector<QString> opened;
  std::vector<platform::Path> revealed;
  std::vector<QString> copied;
};

// Installs a recording workspace for the lifetime of the object.
struct ScopedWorkspace {
  std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
  ScopedWorkspace() { platform::setWorkspace(workspace); }
  ~ScopedWorkspace() { platform::setWorkspace(nullptr); }
  RecordingWorkspace* operator->() const { return workspace.get(); }
};

// A file manager that can neither list nor read the given folders (root reads chmod-000 folders,
// so refusal is simulated here).
class RefusingFileManager : public platform::PosixFileManager {
 public:
  std::set<platform::Path> refused;
  bool isRefused(const platform::Path& path) const {
    for (platform::Path step = path; !step.empty(); step = step.parent_path()) {
      if (refused.count(step)) return true;
      if (step == step.parent_path()) break;
    }
    return false;
  }
  std::optional<std::vector<platform::DirectoryEntry>> contentsOfDirectory(const platform::Path& dir,
                                                                           bool skipsHidden) const override {
    if (isRefused(dir)) return std::nullopt;
    return PosixFileManager::contentsOfDirectory(dir, skipsHidden);
  }
  bool isDirectoryListable(const platform::Path& path) const override {
    return !isRefused(path) && PosixFileManager::isDirectoryListable(path);
  }
  bool isReadable(const platform::Path& path) const override {
    return !isRefused(path) && PosixFileManager::isReadable(path);
  }
};


// An environment on a fixture home with the given trash and file manager.
inline Environment fixtureEnvironment(const platform::Path& home, std::shared_ptr<platform::Trash> trash = nullptr,
                                      std::shared_ptr<platform::FileManager> files = nullptr) {
  Environment env = Environment::withHome(home);
  if (trash) env.trash = std::move(trash);
  if (files) env.fileManager = std::move(files);
  return env;
}

// Runs `act` on the next modal dialog once it is shown (the caller then starts the modal call).
inline void onNextModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

// What a message box showed, and a click on one of its buttons by text.
struct AlertSeen {
  QString title;
  QString text;
  QString informativeText;
  QStringList buttons;  // in the order of the button box
  QStringList shownButtons;  // left to right, as laid out on screen
  Qt::TextFormat format = Qt::AutoText;
  Qt::TextFormat informativeFormat = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int informativeWidth = 0;  // the informative label's width
  int informativeLines = 0;  // and the lines its text takes there
};

inline void recordAlert(QMessageBox* box, AlertSeen* seen) {
  seen->title = box->windowTitle();
  seen->text = box->text();
  seen->informativeText = box->informativeText();
  seen->format = box->textFormat();
  seen->icon = box->icon();
  for (QAbstractButton* button : box->buttons()) seen->buttons << button->text();
  QList<QAbstractButton*> shown = box->buttons();
  std::sort(shown.begin(), shown.end(), [box](QAbstractButton* a, QAbstractButton* b) {
    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
  });
  for (QAbstractButton* button : shown) seen->shownButtons << button->text();
  if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    seen->informativeFormat = informative->textFormat();
    seen->informativeWidth = informative->width();
    const int lineSpacing = informative->fontMetrics().lineSpacing();
    const QMargins margins = informative->contentsMargins();
    const int textHeight = informative->heightForWidth(informative->width()) - margins.top() - margins.bottom();
    seen->informativeLines = (textHeight + lineSpacing / 2) / lineSpacing;
  }
}

inline void answerNextAlert(const QString& buttonText, AlertSeen* seen = nullptr) {
  onNextModal([buttonText, seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return;
    if (seen) recordAlert(box, seen);
    for (QAbstractButton* button : box->buttons())
      if (button->text() == buttonText) {
        button->click();
        return;
      }
    box->reject();
  });
}

// Holds every scan worker that reaches the gate folder until released, so a scan stays running.
class GateFileManager : public platform::PosixFileManager {
 public:
  explicit GateFileManager(platform::Path gate) : gate_(std::move(gate)) {}
  bool isDirectoryListable(const platform::Path& path) const override {
    if (path == gate_) held_.pass();
    return PosixFileManager::isDirectoryListable(path);
  }
  void release() { held_.open(); }

 private:
  platform::Path gate_;
  mutable Gate held_{Gate::Closed};
};

// Releases the gate when the test ends, before the scanner joins its workers.
struct GateRelease {
  std::shared_ptr<GateFileManager> gate;
  ~GateRelease() { gate->release(); }
};

// The mouse sequences a row's button meets: a click, a double click as the system delivers it
// (press, release, the double click's press, release), and a press released over another point.
enum class Gesture { click, doubleClick, releasedElsewhere };
inline const char* gestureName(Gesture gesture) {
  switch (gesture) {
    case Gesture::click:
      return "click";
    case Gesture::doubleClick:
      return "double click";
    case Gesture::releasedElsewhere:
      return "released elsewhere";
  }
  return "";
}
// `afterFirstClick` runs between the two clicks of a double click (to let what the first did land).
inline void perform(Gesture gesture, QWidget* widget, QPoint at, QPoint elsewhere = {},
                    const std::function<void()>& afterFirstClick = {}) {
  switch (gesture) {
    case Gesture::click:
      QTest::mouseClick(widget, Qt::LeftButton, {}, at);
      break;
    case Gesture::doubleClick:
      QTest::mouseClick(widget, Qt::LeftButton, {}, at);
      if (afterFirstClick) afterFirstClick();
      QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
      QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
      break;
    case Gesture::releasedElsewhere:
      QTest::mousePress(widget, Qt::LeftButton, {}, at);
      QTest::mouseMove(widget, elsewhere);
      QTest::mouseRelease(widget, Qt::LeftButton, {}, elsewhere);
      break;
  }
}

}  // namespace testing_support
