#pragma once

#include <QUuid>

// A fresh random identifier (version 4) for laid-out pieces, cheap enough to draw for every node of
// a large layout.
QUuid freshLayoutId();
