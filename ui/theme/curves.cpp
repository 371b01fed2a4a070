/*
 * Looks up timing curves by name in one table and hands them out either as raw control points or
 * as a QEasingCurve built from the same numbers.
 */
#include "ui/theme/curves.h"

#include <QPointF>
#include <map>

namespace curves {

std::optional<ControlPoints> controlPoints(const QString& name) {
    static const std::map<QString, ControlPoints> named{
        {QStringLiteral("ease-in-out"), {0.42, 0, 0.58, 1}},
        {QStringLiteral("ease-out"), {0, 0, 0.58, 1}},
        {QStringLiteral("ease-in"), {0.42, 0, 1, 1}},
        {QStringLiteral("ease"), {0.25, 0.1, 0.25, 1}},
        {QStringLiteral("linear"), {0, 0, 1, 1}},
        {QStringLiteral("colour-change"), {0.4, 0, 0.2, 1}},
        {QStringLiteral("settle"), {0.25, 0.1, 0.35, 1}},
    };
    const auto found = named.find(name);
    if (found == named.end())
        return std::nullopt;
    return found->second;
}

QEasingCurve easing(const QString& name) {
    const auto points = controlPoints(name);
    // An unknown name must leave here, before the empty optional would be dereferenced below.
    if (!points || name == QLatin1String("linear"))
        return QEasingCurve(QEasingCurve::Linear);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    const auto& [x1, y1, x2, y2] = *points;
    // The segment starts implicitly at (0, 0), so only its two control points and its end are
    // given.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace curves
