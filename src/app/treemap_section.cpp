/*
 * Keeps one column of widgets in step with the storage state and the disk scanner. Every signal it
 * listens to, except the change of root that closes open menus, ends in refresh(), which picks one
 * of three ways: the empty state, an update in place, or a full rebuild. Clicks never change the
 * widgets directly: they go to the storage state or out as a signal, and the display follows when
 * the state announces its change. Because such a click can replace the very widget it came from,
 * replaced parts are retired through ui::retireWidget rather than deleted on the spot.
 */
#include "app/treemap_section.h"

#include "app/storage_state.h"
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "widgets/retire.h"
#include "engines/disk_scanner.h"
#include "views/storage/breadcrumb_view.h"
#include "views/storage/color_rings_canvas_view.h"
#include "views/storage/treemap_canvas_view.h"
#include "views/storage/treemap_details_view.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The header bar's backdrop: black at opacity 0.2.
class HeaderBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 51));
  }
};

}  // namespace

QString TreemapSection::defaultPrivacyText() {
  return QStringLiteral(
      "Quivane respects your privacy. You selected 'Don't Allow' for this directory, so its files were not pulled "
      "into the app.");
}

QString TreemapSection::emptyStateMessage(const QString& progressText) {
  return progressText.isEmpty() ? defaultPrivacyText() : progressText;
}

TreemapSection::TreemapSection(StorageState* state, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), state_(state), themeManager_(themeManager) {
  setObjectName("treemapSection");
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Builds the first content before any signal is connected; column_ must already exist, since
  // refresh() adds its widgets there.
  refresh();

  DiskScanner* scanner = state_->diskScanner();
  connect(state_, &StorageState::viewedItemChanged, this, [this] { refresh(); });
  connect(state_, &StorageState::treeEdited, this, [this] { refresh(); });
  // The only caller that asks for the fade. The mode now differs from builtMode_, so
  // updateInPlace() declines and a new visualiser is built.
  connect(state_, &StorageState::visualizerModeChanged, this, [this] { refresh(true); });
  // A menu opened on the tree that was shown acts on nothing of the new one.
  connect(scanner, &DiskScanner::rootItemChanged, this, [this] {
    for (QMenu* menu : findChildren<QMenu*>()) menu->close();
  });
  // Without a tree, the start or end of a scan decides between the empty state and the split, so
  // the page is chosen again. With a tree present the scanning flag alone changes nothing here.
  connect(scanner, &DiskScanner::isScanningChanged, this, [this, scanner] {
    if (!scanner->rootItem()) refresh();
  });
  // The progress text appears only in the empty state, so changes to it are ignored while the
  // split is shown.
  connect(scanner, &DiskScanner::progressTextChanged, this, [this] {
    if (emptyState_) refresh();
  });
  ui::onThemeChange(themeManager_, this, [this] { refresh(); });
}

// Takes down whatever is shown and forgets every pointer into it. Only the three top-level parts
// are retired: the message and the choose button live inside the empty state, the mode and "Up
// Level" buttons inside the header, and the visualiser and details panel inside the split.
void TreemapSection::clear() {
  // The cast gives all three list elements the same type, which the loop's braced list needs to be
  // deduced.
  for (QWidget* part : {emptyState_, header_, static_cast<QWidget*>(split_)}) {
    if (!part) continue;
    column_->removeWidget(part);
    ui::retireWidget(part, this);  // the request may come from inside it
  }
  // These pointers double as the record of what is on screen: refresh() and updateInPlace() test
  // them to choose their path, so none may outlive its widget here.
  emptyState_ = header_ = nullptr;
  emptyMessage_ = nullptr;
  chooseButton_ = nullptr;
  split_ = nullptr;
  visualizer_ = details_ = nullptr;
  upLevel_ = nullptr;
  modeButtons_[0] = modeButtons_[1] = nullptr;
}

bool TreemapSection::updateInPlace() {
  const FileItemPtr viewed = state_->viewedItem();
  // A split built while no folder was viewed has only an empty left pane and no views to update,
  // hence the builtWithFolder_ test. A changed mode needs the other visualiser class, so that is a
  // rebuild too.
  if (!split_ || !viewed || !builtWithFolder_ || builtMode_ != state_->visualizerMode()) return false;
  // One list of the children for all the views.
  const SharedItems items = shareChildren(viewed.get());
  // The mode was checked above, yet the concrete type is asked of the widget itself; qobject_cast
  // gives null for the other class and for a null pointer.
  if (auto* rings = qobject_cast<ColorRingsCanvasView*>(visualizer_))
    rings->setCurrentFolder(viewed, items);
  else if (auto* treemap = qobject_cast<TreemapCanvasView*>(visualizer_))
    treemap->setFolder(viewed, items);
  if (auto* details = qobject_cast<TreemapDetailsView*>(details_)) details->setCurrentFolder(viewed, items);
  // The header is small and shows the folder's chain and the mode: built anew.
  QWidget* oldHeader = header_;
  // buildHeader() overwrites header_, so the old one was saved first. The new bar goes in at index
  // 0 to stay above the split, and the old one is retired because its breadcrumb or a button may
  // have caused this update.
  header_ = buildHeader();
  column_->insertWidget(0, header_);
  if (oldHeader) {
    column_->removeWidget(oldHeader);
    ui::retireWidget(oldHeader, this);
  }
  return true;
}

// Order matters: the empty state is ruled out first, then the cheap update is tried, and only then
// is everything rebuilt. fadeIn has an effect only on that last path.
void TreemapSection::refresh(bool fadeIn) {
  const DiskScanner* scanner = state_->diskScanner();
  if (!scanner->rootItem() && !scanner->isScanning()) {
    // The symbol and title depend on whether the target is missing, so a change there needs a new
    // empty state. Otherwise only the message and the tint are replaced, and the buttons stay the
    // same objects.
    if (emptyState_ && emptyStateForMissing_ == targetIsMissing()) {  // new text or colours for the state shown
      emptyMessage_->setText(emptyStateMessage(scanner->progressText()));
      chooseButton_->setTint(ui::currentColors(themeManager_).accent);
      return;
    }
    clear();
    emptyState_ = buildEmptyState();
    column_->addWidget(emptyState_);
    return;
  }
  if (updateInPlace()) return;
  clear();
  // A scan can be running before there is a folder to view. The header needs a folder, so it is
  // left out then and the split stands alone.
  if (state_->viewedItem()) {
    header_ = buildHeader();
    column_->addWidget(header_);
  }
  split_ = buildSplit(fadeIn);
  // Stretch 1 gives the split the spare height, so the header added without a stretch keeps to its
  // own.
  column_->addWidget(split_, 1);
  // Remembers what this split was built for; updateInPlace() compares against both values at the
  // next refresh.
  builtWithFolder_ = state_->viewedItem() != nullptr;
  builtMode_ = state_->visualizerMode();
}

// The mode's numeric value is the index, so modes must stay within 0 and 1, the bounds of the
// array. Gives null after clear() until a header is built.
ui::PillButton* TreemapSection::modeButton(StorageVisualizerMode mode) const {
  return modeButtons_[static_cast<size_t>(mode)];
}

bool TreemapSection::targetIsMissing() const {
  const platform::Path& target = state_->targetFolder();
  // An empty target means no folder was chosen, which is not the same as missing: it falls back to
  // the access wording. The file system is asked at each call, so the answer can change between
  // refreshes.
  return !target.empty() && !state_->environment().files().fileExists(target);
}

QWidget* TreemapSection::buildEmptyState() {
  // Stored before the widgets are made, because the symbol and title below read it and refresh()
  // later compares it with a new check.
  emptyStateForMissing_ = targetIsMissing();
  auto* state = new QWidget(this);
  state->setObjectName("emptyState");
  auto* column = new QVBoxLayout(state);
  column->setSpacing(16);
  column->addStretch(1);
  auto* symbol = ui::symbolLabel(emptyStateForMissing_ ? "questionmark.circle.fill" : "hand.raised.fill", 46,
                                 ui::system_color::orange(), state);
  column->addWidget(symbol, 0, Qt::AlignHCenter);
  auto* title = ui::label(
      emptyStateForMissing_ ? QStringLiteral("Folder Not Found") : QStringLiteral("Folder Access Not Granted"),
      ui::font(20, QFont::Bold), Qt::white, state);
  title->setObjectName("emptyStateTitle");
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* message = emptyMessage_ = ui::label(emptyStateMessage(state_->diskScanner()->progressText()), ui::font(13),
                            ui::secondaryTextColor(), state);
  message->setObjectName("emptyStateMessage");
  message->setAlignment(Qt::AlignHCenter);
  message->setWordWrap(true);
  message->setContentsMargins(48, 0, 48, 0);
  // Added without an alignment flag, unlike the symbol and title, so the label takes the full
  // width of the column and its text can wrap inside the 48-point side margins.
  column->addWidget(message);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(14);
  buttons->setContentsMargins(0, 6, 0, 0);
  buttons->addStretch(1);
  auto* choose = chooseButton_ = new ui::TextButton(QStringLiteral("Choose Another Folder..."), true, state);
  choose->setObjectName("chooseAnotherFolderButton");
  choose->setTint(ui::currentColors(themeManager_).accent);
  connect(choose, &QAbstractButton::clicked, this, &TreemapSection::chooseFolderRequested);
  buttons->addWidget(choose);
  auto* home = new ui::TextButton(QStringLiteral("Scan Home Directory (~/)"), false, state);
  home->setObjectName("scanHomeButton");
  // The home directory is read from the environment at the click, not when the button is made.
  connect(home, &QAbstractButton::clicked, this, [s = state_] { s->scan(s->environment().homeDirectory); });
  buttons->addWidget(home);
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);
  return state;
}

// Needs a viewed folder, which both callers check first: it is dereferenced below for its parent.
// Besides returning the bar it records the new buttons in modeButtons_ and upLevel_.
QWidget* TreemapSection::buildHeader() {
  const FileItemPtr viewed = state_->viewedItem();
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  auto* bar = new HeaderBar(this);
  bar->setObjectName("storageHeader");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(10);
  row->addWidget(new BreadcrumbView(themeManager_, viewed,
                                                [s = state_](const FileItemPtr& item) { s->setViewedItem(item); },
                                                bar));
  row->addStretch(1);

  auto* modes = new QHBoxLayout;
  modes->setSpacing(2);
  modes->setContentsMargins(0, 0, 4, 0);
  for (StorageVisualizerMode mode : storage_visualizer_mode::allCases()) {
    const bool active = mode == state_->visualizerMode();
    auto* button = new ui::PillButton(storage_visualizer_mode::rawValue(mode), bar);
    button->setSymbol(storage_visualizer_mode::iconName(mode), 10);
    button->setTextFont(ui::font(11, active ? QFont::Bold : QFont::Medium));
    button->setPadding(9, 4);
    button->setSpacing(4);
    button->setCornerRadius(6);
    if (active)
      button->setColors(colors.accent, ui::withAlpha(colors.accent, 0.25), colors.accent);
    else
      button->setColors(ui::secondaryTextColor(), ui::withAlpha(QColor(Qt::white), 0.04), Qt::transparent);
    button->setProperty("active", active);
    connect(button, &QAbstractButton::clicked, state_, [s = state_, mode] { s->setVisualizerMode(mode); });
    modeButtons_[static_cast<size_t>(mode)] = button;
    modes->addWidget(button);
  }
  row->addLayout(modes);

  // The root of the tree has no parent, so no button is made for it.
  if (viewed->parent()) {
    upLevel_ = new ui::PillButton(QStringLiteral("Up Level"), bar);
    upLevel_->setObjectName("upLevelButton");
    upLevel_->setSymbol("arrow.up.left", 11);
    upLevel_->setTextFont(ui::font(11, QFont::Medium));
    upLevel_->setPadding(8, 4);
    upLevel_->setSpacing(4);
    upLevel_->setCornerRadius(6);
    upLevel_->setColors(Qt::white, ui::withAlpha(QColor(Qt::white), 0.06), Qt::transparent);
    // The parent is asked for again at the click; if it is null by then, the click does nothing.
    connect(upLevel_, &QAbstractButton::clicked, state_, [s = state_, viewed] {
      if (FileItemPtr parent = viewed->parent()) s->setViewedItem(parent);
    });
    row->addWidget(upLevel_);
  }
  return bar;
}

QSplitter* TreemapSection::buildSplit(bool fadeIn) {
  auto* split = new ui::ThemedSplitter(themeManager_, Qt::Horizontal, this);
  split->setObjectName("storageSplit");

  auto* left = new QWidget(split);
  left->setObjectName("visualizerPane");
  // 420 for the visualiser itself plus its two side margins of 12. The details pane's limits
  // follow the same sum: 290 + 24 = 314 and 450 + 24 = 474.
  left->setMinimumWidth(420 + 24);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(12, 12, 12, 12);
  split->addWidget(left);

  const FileItemPtr viewed = state_->viewedItem();
  // Without a folder the split keeps just its empty left pane, and visualizer_ and details_ stay
  // null.
  if (!viewed) return split;

  const SharedItems items = shareChildren(viewed.get());
  // The callbacks hold the storage state and not this section, and both the visualiser and the
  // details panel share them.
  auto drill = [s = state_](const FileItemPtr& item) { s->setViewedItem(item); };
  auto trash = [s = state_](const FileItemPtr& item) { s->trash(item); };
  auto scan = [s = state_](const platform::Path& folder) { s->scan(folder); };
  VisualizerFrame* frame = nullptr;
  if (state_->visualizerMode() == StorageVisualizerMode::colorRings) {
    auto* rings = new ColorRingsCanvasView(themeManager_, viewed, {}, state_->selection(), drill, trash, scan, left);
    // The canvas is constructed with an empty list and gets its folder and children through the
    // same call updateInPlace() uses.
    rings->setCurrentFolder(viewed, items);
    frame = rings;
  } else {
    frame = new TreemapCanvasView(themeManager_, {}, state_->selection(), drill, trash, scan, left);
    frame->setFolder(viewed, items);
  }
  frame->setFileManager(state_->environment().fileManager);  // drops are tested through the window's file manager
  visualizer_ = frame;
  leftLayout->addWidget(visualizer_);
  if (fadeIn) {
    auto* effect = new QGraphicsOpacityEffect(visualizer_);
    visualizer_->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", visualizer_);
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Removing the effect deletes it and ends the extra offscreen drawing it causes. The
    // visualiser is the context of the connection, so nothing runs if it is destroyed before the
    // 200 ms are over.
    connect(animation, &QPropertyAnimation::finished, visualizer_, [v = visualizer_] { v->setGraphicsEffect(nullptr); });
    animation->start();
  }

  auto* right = new QWidget(split);
  right->setObjectName("detailsPane");
  right->setMinimumWidth(290 + 24);
  right->setMaximumWidth(450 + 24);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(12, 12, 12, 12);
  auto* details = new TreemapDetailsView(themeManager_, nullptr, state_->selection(), drill, trash, right);
  details->setCurrentFolder(viewed, items);
  details_ = details;
  rightLayout->addWidget(details_);
  split->addWidget(right);
  // Extra width goes to the visualiser when the window grows; the details pane keeps its size
  // until the user moves the divider.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({10000, 330 + 24});
  return split;
}
