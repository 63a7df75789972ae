/*
 * Shows the leftovers the scanner found without an installed application, with their total, or an
 * empty state when there are none. Data flows one way: `refresh` copies the scanner's current
 * items into the total, the row model and the page choice. A row's trash action goes to the
 * scanner, and the rows change only when `orphanedLeftoversChanged` brings `refresh` back.
 */
#include "views/uninstaller/orphaned_residues_tab.h"

#include "engines/app_scanner.h"
#include "views/uninstaller/residue_row.h"
#include "views/uninstaller/uninstaller_rules.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

OrphanedResiduesTab::OrphanedResiduesTab(AppScanner* appScanner, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), appScanner_(appScanner), themeManager_(themeManager) {
  setObjectName("orphanedResiduesTab");
  const QColor secondary = ui::secondaryTextColor();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* summary = new QHBoxLayout;
  summary->setContentsMargins(16, 12, 16, 0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(ui::label(QStringLiteral("Leftover Junk from Previously Deleted Apps"), ui::font(14, QFont::DemiBold),
                             Qt::white, this));
  texts->addWidget(
      ui::label(QStringLiteral(
                    "These folders in ~/Library belong to applications that are no longer installed on your computer."),
                ui::font(12), secondary, this));
  summary->addLayout(texts);
  summary->addStretch(1);
  // Created without text or theme colour; `refresh` supplies the first and `applyTheme` the
  // second.
  total_ = ui::label(QString(), ui::font(13, QFont::Bold), Qt::white, this);
  total_->setObjectName("residueTotal");
  summary->addWidget(total_);
  column->addLayout(summary);

  content_ = new QStackedWidget(this);
  auto* empty = new QWidget(content_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setSpacing(12);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(ui::symbolLabel(QStringLiteral("checkmark.shield.fill"), 40,
                                         ui::withAlpha(ui::system_color::green(), 0.8), empty),
                         0, Qt::AlignHCenter);
  auto* emptyTitle = ui::label(QStringLiteral("No Orphaned Leftovers Found"), ui::font(15, QFont::DemiBold), Qt::white, empty);
  emptyTitle->setObjectName("emptyTitle");
  emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
  emptyColumn->addWidget(
      ui::label(QStringLiteral("Your computer is clean of orphaned application caches and residues."), ui::font(12),
                secondary, empty),
      0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  // Added first, so it is page 0, the index that `showsEmptyState` and `refresh` count on; the
  // list becomes page 1.
  content_->addWidget(empty);
  // The returned flag is not shown: a row that stays can be tried again.
  list_ = new ResidueList(themeManager_, [this](const AssociatedItem& item) { appScanner_->trashOrphan(item); }, content_);
  content_->addWidget(list_);
  column->addWidget(content_, 1);

  connect(appScanner_, &AppScanner::orphanedLeftoversChanged, this, &OrphanedResiduesTab::refresh);
  ui::onThemeChange(themeManager_, this, [this] { applyTheme(); });
  // Both run once at the end because they use the total label and the list, and because the
  // signals above only announce later changes.
  applyTheme();
  refresh();
}

bool OrphanedResiduesTab::showsEmptyState() const { return content_->currentIndex() == 0; }

void OrphanedResiduesTab::refresh() {
  // A reference into the scanner's own list, used only within this call, so each refresh reads the
  // current items.
  const std::vector<AssociatedItem>& items = appScanner_->orphanedLeftovers();
  total_->setText(uninstaller::totalText(items));
  list_->rowModel()->setItems(items);
  // Trashing the last item therefore brings back the empty page as soon as the scanner announces
  // the shorter list.
  content_->setCurrentIndex(items.empty() ? 0 : 1);
}

void OrphanedResiduesTab::applyTheme() {
  // The label holds its colour and has to be given the new one, while the list only needs its
  // viewport repainted.
  ui::setLabelColor(total_, ui::currentColors(themeManager_).secondaryAccent);
  list_->viewport()->update();
}
