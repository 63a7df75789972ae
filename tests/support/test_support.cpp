#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > limit.count()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void spin(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < duration.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

FixtureTree::FixtureTree() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  root_ = platform::Path(QFile::encodeName(dir_.path()).toStdString());
}

FixtureTree::~FixtureTree() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

platform::Path FixtureTree::path(const std::string& relative) const { return root_ / relative; }

platform::Path FixtureTree::file(const std::string& relative, const QByteArray& contents) {
  platform::Path p = path(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(contents.constData(), contents.size());
  return p;
}

platform::Path FixtureTree::fileOfSize(const std::string& relative, int64_t size, char fill) {
  return file(relative, QByteArray(static_cast<qsizetype>(size), fill));
}

platform::Path FixtureTree::folder(const std::string& relative) {
  platform::Path p = path(relative);
  std::filesystem::create_directories(p);
  return p;
}

platform::Path FixtureTree::symlink(const std::string& target, const std::string& relative) {
  platform::Path p = path(relative);
  std::filesystem::create_directories(p.parent_path());
  if (::symlink(target.c_str(), p.c_str()) != 0) throw std::runtime_error("symlink failed");
  return p;
}

FolderTrash::FolderTrash(platform::Path bin) : bin_(std::move(bin)) { std::filesystem::create_directories(bin_); }

bool FolderTrash::trashItem(const platform::Path& path) {
  std::lock_guard lock(mutex_);
  calls.push_back(path);
  if (refuse || (refusePath && refusePath(path))) return false;
  std::error_code error;
  std::filesystem::rename(path, bin_ / (std::to_string(calls.size()) + "-" + path.filename().string()), error);
  return !error && !std::filesystem::exists(std::filesystem::symlink_status(path));
}

namespace {
const char* kVars[4] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
}

ScopedHome::ScopedHome() {
  for (int i = 0; i < 4; ++i) {
    had_[i] = qEnvironmentVariableIsSet(kVars[i]);
    saved_[i] = qgetenv(kVars[i]);
  }
  const QByteArray home = QByteArray::fromStdString(fixture_.root().string());
  fixture_.folder(".local/share");
  fixture_.folder(".config");
  fixture_.folder(".cache");
  qputenv("HOME", home);
  qputenv("XDG_DATA_HOME", home + "/.local/share");
  qputenv("XDG_CONFIG_HOME", home + "/.config");
  qputenv("XDG_CACHE_HOME", home + "/.cache");
}

ScopedHome::~ScopedHome() {
  for (int i = 0; i < 4; ++i) {
    if (had_[i]) qputenv(kVars[i], saved_[i]);
    else qunsetenv(kVars[i]);
  }
}

}  // namespace testing_support
