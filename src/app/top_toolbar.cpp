/*
 * Builds the bar above the sections and keeps it in step with the scan. Clicks go to StorageState
 * or, for the cloud and custom entries, out as signals; the bar does not change its own text or
 * buttons on a click. The scanner's and the state's signals then call refresh(), which reads
 * everything afresh, so no copy of the scan status is kept here. Colours take a separate path
 * through recolour() and paintEvent().
 */
#include "app/top_toolbar.h"

#include "app/storage_state.h"
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/progress.h"
#include "engines/disk_scanner.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {

// The folder is a function, not a stored path, so it is worked out from the environment each time
// the menu is built. Lambdas without captures convert to this plain pointer, which keeps the table
// constant.
struct FixedTarget {
  const char* title;
  platform::Path (*folder)(const Environment& env);
};

// A standard folder the desktop turns off gives an empty path, and no menu entry.
const FixedTarget kFixedTargets[] = {
    {"Home Folder (~/)", [](const Environment& env) { return env.homeDirectory; }},
    {"Downloads", [](const Environment& env) { return env.places.folder(platform::StandardFolder::downloads); }},
    {"Documents", [](const Environment& env) { return env.places.folder(platform::StandardFolder::documents); }},
    {"Desktop", [](const Environment& env) { return env.places.folder(platform::StandardFolder::desktop); }},
    {"Applications (/Applications)", [](const Environment&) { return platform::Path("/Applications"); }},
    {"Entire Drive (/)", [](const Environment&) { return platform::Path("/"); }},
};

}  // namespace

// Without a last component the button would be blank, so the path itself stands in.
QString TopToolbar::targetName(const platform::Path& folder) {
  const std::string last = platform::lastComponent(folder);
  return last.empty() ? platform::displayPath(folder) : platform::displayName(last);
}

TopToolbar::TopToolbar(StorageState* state, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), state_(state), themeManager_(themeManager) {
  setObjectName("topToolbar");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(12);

  folderButton_ = new ui::PillButton(QString(), this);
  folderButton_->setObjectName("folderMenuButton");
  folderButton_->setSymbol("folder.fill", 12);
  folderButton_->setTextFont(ui::font(12, QFont::DemiBold));
  folderButton_->setTrailingSymbol("chevron.down", 10, ui::secondaryTextColor());
  folderButton_->setPadding(10, 6);
  // popup() returns at once, so the menu cannot live on the stack; it deletes itself on closing.
  // The attribute is set here and not in buildFolderMenu, whose other callers keep the menu until
  // its parent goes.
  connect(folderButton_, &QAbstractButton::clicked, this, [this] {
    QMenu* menu = buildFolderMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(folderButton_->mapToGlobal(QPoint(0, folderButton_->height() + 2)));
  });
  row->addWidget(folderButton_);

  progressRow_ = new QWidget(this);
  auto* progress = new QHBoxLayout(progressRow_);
  progress->setContentsMargins(0, 0, 0, 0);
  progress->setSpacing(8);
  progress->addWidget(new ui::Spinner(progressRow_));
  progress_ = ui::label({}, ui::font(11), ui::secondaryTextColor(), progressRow_);
  progress_->setObjectName("progressText");
  // With the horizontal hint ignored, a long progress text cannot widen the bar; the label takes
  // the space its stretch of 1 gives it.
  progress_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  progress->addWidget(progress_, 1);
  row->addWidget(progressRow_, 1);
  // Takes up the free width while the progress row is hidden, keeping the button after it at the
  // right edge.
  row->addStretch(0);

  cancel_ = new ui::TextButton(QStringLiteral("Cancel"), false, this);
  cancel_->setObjectName("cancelButton");
  cancel_->setPointSize(11);
  connect(cancel_, &QAbstractButton::clicked, this, [this] { state_->diskScanner()->cancel(); });
  row->addWidget(cancel_);

  rescan_ = new ui::PillButton(QStringLiteral("Rescan"), this);
  rescan_->setObjectName("rescanButton");
  rescan_->setSymbol("arrow.clockwise", 12);
  rescan_->setTextFont(ui::font(12, QFont::Medium));
  rescan_->setPadding(12, 6);
  connect(rescan_, &QAbstractButton::clicked, this, [this] { state_->rescan(); });
  row->addWidget(rescan_);

  DiskScanner* scanner = state_->diskScanner();
  connect(scanner, &DiskScanner::isScanningChanged, this, &TopToolbar::refresh);
  connect(scanner, &DiskScanner::progressTextChanged, this, &TopToolbar::refresh);
  connect(state_, &StorageState::targetFolderChanged, this, &TopToolbar::refresh);
  ui::onThemeChange(themeManager_, this, [this] { recolour(); });
  // Both calls use the widgets made above, so they have to stay at the end of the constructor.
  recolour();
  refresh();
}

// Safe to repeat at any time, as it sets every part from current values. Cancel and Rescan are
// opposites: exactly one is made visible.
void TopToolbar::refresh() {
  const DiskScanner* scanner = state_->diskScanner();
  const bool scanning = scanner->isScanning();
  folderButton_->setText(ui::literalText(targetName(state_->targetFolder())));
  folderButton_->updateGeometry();
  progressRow_->setVisible(scanning);
  progress_->setText(scanner->progressText());
  cancel_->setVisible(scanning);
  rescan_->setVisible(!scanning);
}

void TopToolbar::recolour() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const QColor pillFill = ui::withAlpha(QColor(Qt::white), 0.06);
  folderButton_->setColors(Qt::white, pillFill, colors.border);
  folderButton_->setSymbolColor(colors.accent);
  rescan_->setColors(Qt::white, pillFill, colors.border);
  // The background and border are read from the theme while painting, so they need a repaint, not
  // a setter.
  update();
}

void TopToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  painter.fillRect(rect(), colors.cardBackground);
  // A one-pixel line on the bottom row: at a height of 44 it lies at y 43.
  painter.fillRect(QRect(0, height() - 1, width(), 1), colors.border);
}

QMenu* TopToolbar::buildFolderMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("folderMenu");
  for (const FixedTarget& target : kFixedTargets) {
    // Captured by value below, since the entry is chosen long after this loop has ended.
    const platform::Path folder = target.folder(state_->environment());
    if (folder.empty()) continue;
    menu->addAction(ui::literalText(QString::fromUtf8(target.title)), this, [this, folder] { state_->scan(folder); });
  }
  menu->addSeparator();
  const qreal dpr = devicePixelRatioF();
  for (const CloudItem& item : state_->cloudStorageItems()) {
    // A cloud entry does not scan directly: it passes name and path on, and the receiver decides
    // whether a scan follows.
    QAction* action = menu->addAction(ui::literalText(item.name), this, [this, item] {
      emit cloudFolderRequested(item.name, item.url);
    });
    // Drawn at the screen's pixel ratio, so a 14-point icon is not scaled up on a dense display.
    action->setIcon(QIcon(ui::symbolPixmap(item.icon, 14, Qt::white, dpr)));
    action->setData(item.icon);
  }
  menu->addSeparator();
  menu->addAction(QStringLiteral("Choose Custom Folder..."), this, [this] { emit customFolderRequested(); });
  return menu;
}
