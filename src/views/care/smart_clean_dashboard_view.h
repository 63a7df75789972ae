#pragma once

#include "widgets/buttons.h"
#include "widgets/labels.h"
#include "widgets/page.h"

#include <QPointer>

class BreakdownSection;
class DryRunManifestSheetView;
class ParametersPanel;
class QLabel;
class QScrollArea;
class ScoreRing;
class SmartCleanEngine;
class ThemeManager;
namespace ui {
class PillButton;
class SymbolTextLabel;
}  // namespace ui
namespace care {
class HeroCard;
class RevealContainer;
}  // namespace care

// The "Smart Care" page: the health-score ring with its verdict and reclaimable total, Scan Again,
// the parameters behind the score, the Smart Clean button that opens the pre-flight manifest, the
// saved badge, and the optimisation breakdown. Reads the engine; starts a Smart Scan when first
// shown over an engine that has not finished one.
class SmartCleanDashboardView : public ui::Page {
  Q_OBJECT
 public:
  SmartCleanDashboardView(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent = nullptr);

  bool isShowingDryRunManifest() const { return showingDryRunManifest_; }
  bool isShowingParametersInfo() const { return showParametersInfo_; }
  // The open manifest sheet, or null.
  DryRunManifestSheetView* manifestSheet() const;

  ui::PillButton* scanAgainButton() const { return scanAgain_; }
  ui::PillButton* parametersButton() const { return parameters_; }
  ui::PillButton* smartCleanButton() const { return smartClean_; }
  ScoreRing* scoreRing() const { return ring_; }
  QLabel* conditionLabel() const { return condition_; }
  QLabel* descriptionLabel() const { return description_; }
  // Shown when a clean has completed or there is nothing to reclaim.
  ui::SymbolTextLabel* savedBadge() const { return saved_; }
  care::RevealContainer* parametersReveal() const { return parametersReveal_; }
  ParametersPanel* parametersPanel() const { return parametersPanel_; }
  BreakdownSection* breakdown() const { return breakdown_; }

 protected:
  void appeared() override;

 private:
  void refresh();
  void toggleParameters();
  void presentManifest();

  SmartCleanEngine* smartEngine_;
  ThemeManager* themeManager_;
  bool showingDryRunManifest_ = false;
  bool showParametersInfo_ = false;

  QScrollArea* scroll_;
  ui::PillButton* scanAgain_;
  care::HeroCard* hero_;
  ScoreRing* ring_;
  QLabel* condition_;
  ui::PillButton* parameters_;
  QLabel* description_;
  ui::PillButton* smartClean_;
  ui::SymbolTextLabel* saved_;
  ParametersPanel* parametersPanel_;
  care::RevealContainer* parametersReveal_;
  BreakdownSection* breakdown_;
  QPointer<DryRunManifestSheetView> sheet_;
};
