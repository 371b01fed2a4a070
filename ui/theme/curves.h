#pragma once

#include <QEasingCurve>
#include <QString>
#include <array>
#include <optional>

// The named timing curves: cubic Béziers from (0, 0) to (1, 1), given by their two control points.
namespace curves {

using ControlPoints = std::array<double, 4>; // x1, y1, x2, y2

// "ease-in-out", "ease-out", "ease-in", "ease", "linear", "colour-change", and "settle" (the
// default motion's curve for opacity, colours and blur); nothing for any other name.
std::optional<ControlPoints> controlPoints(const QString& name);

// The curve as a QEasingCurve (linear for an unknown name).
QEasingCurve easing(const QString& name);

} // namespace curves
