#pragma once

#include "views/care/care_rules.h"

#include <QLabel>
#include <QWidget>
#include <array>

class SmartCleanEngine;
class ThemeManager;
namespace ui {
class Panel;
class Badge;
class MarkedTextLabel;
}  // namespace ui
namespace care {
class Divider;
}  // namespace care

// One sub-score tile of the parameters panel: symbol, name, score and a one-line status.
class ParameterMiniCard : public QWidget {
  Q_OBJECT
 public:
  explicit ParameterMiniCard(QWidget* parent = nullptr);
  void setTile(const care::ParameterTile& tile);
  const care::ParameterTile& tile() const { return tile_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  care::ParameterTile tile_;
};

// What the health score is made of: the score out of 100 and the three sub-score tiles. Shown by
// the dashboard on its own card; follows the engine and the theme.
class ParametersPanel : public QWidget {
  Q_OBJECT
 public:
  ParametersPanel(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent = nullptr);
  void refresh();
  QString scoreText() const { return score_->text(); }
  ParameterMiniCard* tile(int index) const { return tiles_.at(static_cast<size_t>(index)); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SmartCleanEngine* smartEngine_;
  ThemeManager* themeManager_;
  QLabel* icon_;
  QLabel* score_;
  care::Divider* divider_;
  std::array<ParameterMiniCard*, 3> tiles_{};
};

// One card of the optimisation breakdown: symbol, byte count (none on the information card), name
// and a short description.
class CategoryCleanCard : public QWidget {
  Q_OBJECT
 public:
  CategoryCleanCard(ThemeManager* themeManager, QWidget* parent = nullptr);
  void setCard(const care::CategoryCard& card);
  const care::CategoryCard& card() const { return card_; }
  // The byte count as shown; empty on the information card.
  QString sizeText() const;
  QColor sizeColor() const { return care::byteCountColor(card_.size); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeManager* themeManager_;
  care::CategoryCard card_;
};

// The last block of the dashboard: the title, the six category cards and the transparency note.
class BreakdownSection : public QWidget {
  Q_OBJECT
 public:
  BreakdownSection(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent = nullptr);
  void refresh();
  CategoryCleanCard* card(int index) const { return cards_.at(static_cast<size_t>(index)); }
  ui::MarkedTextLabel* note() const { return note_; }
  ui::Panel* transparencyPanel() const { return transparency_; }

 private:
  SmartCleanEngine* smartEngine_;
  ThemeManager* themeManager_;
  std::array<CategoryCleanCard*, 6> cards_{};
  ui::Panel* transparency_;
  ui::MarkedTextLabel* note_;
};
