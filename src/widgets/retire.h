#pragma once

class QObject;
class QWidget;

namespace ui {

// Takes a part out of view and deletes it once control is back in the event loop (the event being
// handled may come from inside it). Meanwhile it has no parent, so lookups no longer find it; should
// its owner go before the event loop gets to it, the part goes with the owner.
void retireWidget(QWidget* part, QObject* owner);

}  // namespace ui
