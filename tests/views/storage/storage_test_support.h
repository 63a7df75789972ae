#pragma once

#include "model/file_item.h"
#include "test_support.h"
#include "ui_test_support.h"
#include "views/storage/click_recognizer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace storage_test {

// A node of a test tree; folders without `children` keep them absent.
struct Node {
  std::string name;
  int64_t size = 0;
  bool isDirectory = false;
  FileCategory category = FileCategory::other;
  std::optional<std::vector<Node>> children;
  int64_t fileCount = 1;
};

inline Node file(std::string name, int64_t size, FileCategory category = FileCategory::other) {
  return {std::move(name), size, false, category, std::nullopt, 1};
}
// A folder whose size is the sum of its children's unless given.
inline Node folder(std::string name, std::vector<Node> children, std::optional<int64_t> size = std::nullopt) {
  int64_t total = 0, count = 0;
  for (const Node& child : children) total += child.size, count += child.fileCount;
  return {std::move(name), size.value_or(total), true, FileCategory::other, std::move(children), count};
}
// A folder whose contents were never read.
inline Node collapsed(std::string name, int64_t size) { return {std::move(name), size, true, FileCategory::other, std::nullopt, 1}; }

inline FileItemPtr build(const Node& node, const FileItemPtr& parent = nullptr) {
  const platform::Path url = (parent ? parent->url() : platform::Path("/t")) / node.name;
  auto item = FileItem::make(url, node.name, node.isDirectory, node.size, node.fileCount, node.category, std::nullopt,
                             parent);
  if (node.children) {
    FileItemList kids;
    for (const Node& child : *node.children) kids.push_back(build(child, item));
    item->setChildren(std::move(kids));
  }
  return item;
}

inline FileItemList filesOfSizes(const std::vector<int64_t>& sizes) {
  FileItemList items;
  for (size_t i = 0; i < sizes.size(); ++i) items.push_back(build(file("f" + std::to_string(i), sizes[i])));
  return items;
}

using testing_support::childNamed;
using testing_support::ScopedWorkspace;

// Waits, without sleeping a fixed time, until no click recogniser below the widget holds a click
// that could still become a double click: what a click was to do is then done.
inline bool clicksSettled(QWidget* widget) {
  return testing_support::waitUntil([widget] {
    for (const ClickRecognizer* clicks : widget->findChildren<ClickRecognizer*>())
      if (clicks->hasPendingClick()) return false;
    return true;
  });
}

// A short double-click interval, so single clicks are recognised quickly.
struct ScopedDoubleClickInterval {
  int saved = QApplication::doubleClickInterval();
  explicit ScopedDoubleClickInterval(int ms = 60) { QApplication::setDoubleClickInterval(ms); }
  ~ScopedDoubleClickInterval() { QApplication::setDoubleClickInterval(saved); }
};

inline void hover(QWidget* widget, const QPointF& position) {
  QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

inline void leave(QWidget* widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(widget, &event);
}

// The two clicks of a double click as a real mouse sends them: press, release, double click, release.
inline void doubleClick(QWidget* widget, const QPoint& position) {
  testing_support::perform(testing_support::Gesture::doubleClick, widget, position);
}

}  // namespace storage_test

#include "views/storage/item_context_menu.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace storage_test {

inline void showSized(QWidget& widget, const QSize& size) {
  widget.resize(size);
  widget.show();
  QApplication::processEvents();
}

// Opens the context menu at the position and returns the menu that it popped up (null for none).
inline ItemContextMenu* openContextMenu(QWidget* target, QWidget* owner, const QPoint& position) {
  const auto before = owner->findChildren<ItemContextMenu*>();
  QContextMenuEvent event(QContextMenuEvent::Mouse, position, target->mapToGlobal(position));
  QApplication::sendEvent(target, &event);
  for (ItemContextMenu* menu : owner->findChildren<ItemContextMenu*>())
    if (!before.contains(menu)) return menu;
  return nullptr;
}

// The menu's entries, "---" for a divider.
inline QStringList entries(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
  return texts;
}

inline void trigger(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) {
      action->trigger();
      menu->close();
      return;
    }
  ADD_FAILURE() << "no entry " << text.toStdString();
}

inline const QStringList& fileMenu() {
  static const QStringList e{"Show in File Manager", "Copy Path", "---", "Move to Trash"};
  return e;
}
inline const QStringList& folderMenu() {
  static const QStringList e{"Show in File Manager", "Zoom into Folder", "Copy Path", "---", "Move to Trash"};
  return e;
}

}  // namespace storage_test
