#pragma once

#include <QColor>

// Mixes two colours for a colour in motion: each 0..255 RGB channel is
// sqrt(from² + progress × (to² − from²)), which keeps the midway colours as bright as the ends;
// opacity mixes linearly. `progress` is the eased progress, 0 giving `from` and 1 giving `to`.
QColor mixColours(const QColor& from, const QColor& to, double progress);
