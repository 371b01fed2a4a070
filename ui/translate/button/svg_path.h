#pragma once

#include <QPainterPath>
#include <QString>
#include <optional>

// Reads path data in the SVG path syntax (moveto, lineto, horizontal and vertical lineto, cubic
// and quadratic Béziers with their smooth forms, closepath; absolute and relative; implicit
// repeats and packed numbers such as "0.020-1.045"). Elliptical arcs are not read. Gives nothing
// for data it cannot read, so a broken icon draws nothing rather than something half-read.
std::optional<QPainterPath> parseSvgPath(const QString& data);
