#pragma once

class QScrollBar;

namespace ui {

// Gives a vertical scroll bar the pages' slim look: an 8-point translucent rounded handle on a clear
// track, without arrow buttons. Styles that bar alone, so the scrolled content keeps its palette.
void setSlimScrollBar(QScrollBar* bar);

}  // namespace ui
