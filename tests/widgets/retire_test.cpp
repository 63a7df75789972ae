#include "widgets/retire.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A part that holds a share of something, as the storage views' parts hold tree nodes.
struct HoldingLabel : QLabel {
  explicit HoldingLabel(std::shared_ptr<int> held, QWidget* parent) : QLabel(parent), held_(std::move(held)) {}
  std::shared_ptr<int> held_;
};

}  // namespace

TEST(RetireWidget, APartStillWaitingGoesWithItsOwner) {
  auto held = std::make_shared<int>(1);
  const std::weak_ptr<int> watch = held;
  auto owner = std::make_unique<QWidget>();
  QPointer<QWidget> part = new HoldingLabel(std::move(held), owner.get());
  part->setObjectName("part");
  ui::retireWidget(part, owner.get());
  EXPECT_EQ(owner->findChild<QWidget*>("part"), nullptr);
  EXPECT_FALSE(part.isNull());  // not before the event loop gets to it
  EXPECT_FALSE(part->isVisible());
  owner.reset();  // no event loop ran
  EXPECT_TRUE(part.isNull());
  EXPECT_TRUE(watch.expired());
}

TEST(RetireWidget, TheEventLoopDeletesItFirstAndTheOwnerGoesLater) {
  auto owner = std::make_unique<QWidget>();
  QPointer<QWidget> part = new QLabel(owner.get());
  ui::retireWidget(part, owner.get());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(part.isNull());
  owner.reset();  // deletes nothing twice
}
