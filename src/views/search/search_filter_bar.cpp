/*
 * Builds the row of size chips and the category menu, and restyles them to match the choice it is
 * given. A click only emits a signal; the page stores the new choice and answers through
 * showChoice(), which ends in restyle(). The chips are created in the order of sizeOptions(), and
 * restyle() pairs the two by index, so both must keep the same order and length.
 */
#include "views/search/search_filter_bar.h"

#include "views/search/search_filter.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/texts.h"

#include <QHBoxLayout>
#include <QMenu>

SearchFilterBar::SearchFilterBar(ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), themeManager_(themeManager) {
  setObjectName("searchFilterBar");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(ui::label(ui::localized("Size:"), ui::font(11, QFont::Medium), ui::secondaryTextColor(), this));
  int index = 0;
  for (const search_rules::SizeOption& option : search_rules::sizeOptions()) {
    auto* chip = new ui::PillButton(ui::literalText(option.label), this);
    chip->setObjectName(QStringLiteral("sizeChip%1").arg(index++));
    chip->setPadding(8, 4);
    chip->setCornerRadius(6);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setCheckable(true);  // checked shows the chosen chip; the page decides which that is
    // The lambda holds its own copy of the number, so each chip reports its own threshold.
    const int64_t threshold = option.threshold;
    connect(chip, &QAbstractButton::clicked, this, [this, threshold] { emit sizeChosen(threshold); });
    row->addWidget(chip);
    chips_.push_back(chip);
  }
  row->addStretch(1);
  row->addWidget(ui::label(ui::localized("Type:"), ui::font(11, QFont::Medium), ui::secondaryTextColor(), this));

  // The menu's label sits centred in a frame 120 points wide.
  auto* frame = new QWidget(this);
  // The fixed width keeps the rest of the row in place when the button's text changes between
  // short and long category names.
  frame->setFixedWidth(120);
  auto* framed = new QHBoxLayout(frame);
  framed->setContentsMargins(0, 0, 0, 0);
  menuButton_ = new ui::PillButton(QString(), frame);
  menuButton_->setObjectName("categoryMenuButton");
  menuButton_->setTextFont(ui::font(11));
  menuButton_->setPadding(4, 4);
  menuButton_->setColors(Qt::white, Qt::transparent, Qt::transparent, 0);
  menuButton_->setTrailingSymbol(QStringLiteral("chevron.down"), 9, ui::secondaryTextColor());
  menuButton_->setCursor(Qt::PointingHandCursor);
  framed->addWidget(menuButton_, 0, Qt::AlignCenter);
  row->addWidget(frame);

  menu_ = new QMenu(this);
  menu_->setObjectName("categoryMenu");
  // An empty optional stands for no category filter, as it does in search_rules::Filter.
  menu_->addAction(ui::localized("All Categories"), this, [this] { emit categoryChosen(std::nullopt); });
  for (FileCategory category : file_category::allCases()) {
    menu_->addAction(ui::literalText(file_category::rawValue(category)), this,
                     [this, category] { emit categoryChosen(category); });
  }
  // popup() returns at once instead of blocking, and the menu opens at the button's lower left
  // corner, mapped to screen coordinates.
  connect(menuButton_, &QAbstractButton::clicked, this,
          [this] { menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });

  // Has to follow the creation of the chips and the menu button, since it restyles both. Threshold
  // 0 marks the "All Sizes" chip.
  showChoice(0, std::nullopt);
  ui::onThemeChange(themeManager_, this, [this] { restyle(); });
}

void SearchFilterBar::showChoice(int64_t sizeFilter, std::optional<FileCategory> category) {
  sizeFilter_ = sizeFilter;
  category_ = category;
  menuButton_->setText(ui::literalText(category ? file_category::rawValue(*category) : ui::localized("All Categories")));
  // The new text can change the button's width, so the layout is told to measure it again.
  menuButton_->updateGeometry();
  restyle();
}

void SearchFilterBar::restyle() {
  const QColor accent = ui::currentColors(themeManager_).accent;
  const auto& options = search_rules::sizeOptions();
  for (size_t i = 0; i < chips_.size(); ++i) {
    // Matches by exact value: 524,288,000 marks only "> 500 MB", and a number that is no option's
    // threshold marks no chip.
    const bool selected = options[i].threshold == sizeFilter_;
    ui::PillButton* chip = chips_[i];
    chip->setTextFont(ui::font(11, selected ? QFont::DemiBold : QFont::Normal));
    chip->setReservedFont(ui::font(11, QFont::DemiBold));  // the chosen chip's: choosing moves none
    chip->setColors(selected ? accent : ui::secondaryTextColor(),
                    selected ? ui::withAlpha(accent, 0.25) : ui::withAlpha(QColor(Qt::white), 0.04),
                    selected ? accent : QColor(Qt::transparent), 1.0);
    // Qt flips a checkable button before it emits clicked, so a click on the chip already chosen
    // unchecks it. Setting the state from the threshold restores it, and setChecked() emits no
    // clicked signal that could loop back.
    chip->setChecked(selected);
    chip->updateGeometry();
    chip->update();
  }
}
