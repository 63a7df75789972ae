#pragma once

#include "views/care/care_rules.h"

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>
#include <array>

class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class SmartCleanEngine;
class ThemeManager;
namespace ui {
class Badge;
class MirrorCheckBox;
class Panel;
class PillButton;
class WrappedTextLabel;
}  // namespace ui
namespace care {
class Divider;
class RevealContainer;
}  // namespace care

// One category of the manifest: check box, symbol, title with its safety badge, byte count and
// rationale. Lit while ticked with bytes, plain while unticked, dimmed with a disabled check box
// while it holds nothing. The tick belongs to the sheet: a click asks for the change through
// toggled(), and the sheet shows the new value through setChecked().
class ManifestCategoryRow : public QWidget {
  Q_OBJECT
 public:
  ManifestCategoryRow(const care::ManifestCategory& category, ThemeManager* themeManager, QWidget* parent = nullptr);
  void setSize(int64_t size);
  void setChecked(bool checked);
  bool isChecked() const { return checked_; }
  int64_t size() const { return size_; }
  void restyle();

  const care::ManifestRowLook& look() const { return look_; }
  ui::MirrorCheckBox* checkBox() const { return checkBox_; }
  QLabel* sizeLabel() const { return sizeLabel_; }
  ui::Badge* badge() const { return badge_; }
  ui::WrappedTextLabel* rationale() const { return rationale_; }

 signals:
  void toggled(bool checked);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeManager* themeManager_;
  int64_t size_ = 0;
  bool checked_ = true;
  care::ManifestRowLook look_{};
  ui::MirrorCheckBox* checkBox_;
  QLabel* icon_;
  QString iconName_;
  QLabel* title_;
  ui::Badge* badge_;
  QLabel* sizeLabel_;
  ui::WrappedTextLabel* rationale_;
  QGraphicsOpacityEffect* dim_;
};

// The pre-flight manifest: what a Smart Clean would reclaim, by category, with ticks that choose the
// categories to clean. Window-modal, made afresh at each opening; Escape, Cancel and the close
// button dismiss it. "Execute Cleanup" closes it and asks the engine to clean the ticked
// categories; while the engine cannot start a clean it is disabled and says what the clean waits
// for.
class DryRunManifestSheetView : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 580;
  static constexpr int kHeight = 600;

  DryRunManifestSheetView(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent = nullptr);

  const care::ManifestTicks& ticks() const { return ticks_; }
  int64_t calculatedSelectedBytes() const;
  bool isShowingAPFSInfo() const { return showAPFSInfo_; }

  ManifestCategoryRow* row(int index) const { return rows_.at(static_cast<size_t>(index)); }
  ui::PillButton* executeButton() const { return execute_; }
  ui::PillButton* cancelButton() const { return cancel_; }
  QAbstractButton* closeButton() const { return close_; }
  QAbstractButton* disclosureButton() const { return disclosure_; }
  care::RevealContainer* apfsInfo() const { return apfsReveal_; }
  QLabel* totalLabel() const { return total_; }
  QLabel* safetyHeading() const { return bannerHeading_; }
  ui::WrappedTextLabel* safetyNote() const { return bannerNote_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void setTick(int index, bool checked);
  void execute();

  SmartCleanEngine* smartEngine_;
  ThemeManager* themeManager_;
  care::ManifestTicks ticks_{true, true, true, true, true};
  bool showAPFSInfo_ = false;

  std::array<ManifestCategoryRow*, 5> rows_{};
  QLabel* bannerHeading_;
  ui::WrappedTextLabel* bannerNote_;
  QAbstractButton* close_;
  QLabel* headerSymbol_;
  ui::Panel* header_;
  ui::Panel* footer_;
  std::array<care::Divider*, 2> separators_{};
  QScrollArea* scroll_;
  QAbstractButton* disclosure_;
  ui::Panel* apfsPanel_;
  care::RevealContainer* apfsReveal_;
  QLabel* total_;
  ui::PillButton* cancel_;
  ui::PillButton* execute_;
};
