/*
 * Offers the theme's colours, curves, motions and fonts, mostly by passing calls on to the
 * palette, curve, font and colour mixing code. Added here are the named colour roles, a fallback
 * for unknown curve and motion names, and the table of default motions. Fonts are also loaded from
 * a start-up hook, independently of any Theme object.
 */
#include "ui/theme/theme.h"

#include "ui/program/engine_parts.h"
#include "ui/theme/colour_mix.h"
#include "ui/theme/curves.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/spring_math.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>

namespace {

// The typeface must be in place before the first text item is made, so it is loaded as soon as
// there is an application object rather than when QML first asks for the theme (the faces that
// the first frame does not draw with come after it).
void loadFontsAtStart() {
    // The hook also runs for an application object without a GUI, where fonts cannot be
    // registered, so it does nothing there.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        fonts::loadForStart();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(loadFontsAtStart)

Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    // Makes a new Theme only when engine_parts yields none for this engine.
    Theme* given = engine_parts::take<Theme>(engine);
    return given ? given : new Theme;
}

bool Theme::loadFonts() {
    return fonts::load();
}

void Theme::setDark(bool dark) {
    // Setting the same value again emits nothing, so bindings are not evaluated needlessly.
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

QColor Theme::textColor() const {
    return pair(color("dark", 800), color("light", 50));
}

QColor Theme::backgroundColor() const {
    return pair(color("light", 100), color("dark", 900));
}

QColor Theme::outlineColor() const {
    return pair(color("dark", 400), Qt::transparent);
}

QColor Theme::color(const QString& family, int shade) {
    return palette::color(family, shade);
}

QVariantList Theme::curve(const QString& name) {
    auto points = curves::controlPoints(name);
    if (!points) {
        qWarning("Theme: no curve named \"%s\"; using linear", qPrintable(name));
        // "linear" is in the table, so the dereference below has a value on either path.
        points = curves::controlPoints(QStringLiteral("linear"));
    }
    const auto& [x1, y1, x2, y2] = *points;
    // A QML bezier curve lists its end point too, so (1, 1) follows the control points: "ease-out"
    // gives 0, 0, 0.58, 1, 1, 1.
    return {x1, y1, x2, y2, 1.0, 1.0};
}

// The map holds either spring parameters or a duration in ms with a curve, so callers must check
// which keys are present.
QVariantMap Theme::motion(const QString& kind) {
    auto springOf = [](double stiffness, double damping) {
        return QVariantMap{{"stiffness", stiffness}, {"damping", damping}, {"mass", 1.0}};
    };
    if (kind == QLatin1String("scale"))
        return springOf(550, 30);
    // Critical damping, 2 × √550 or about 46.9, keeps a value released from rest from swinging
    // past zero, as it would with the 30 used for "scale".
    if (kind == QLatin1String("scale-to-zero"))
        return springOf(550, spring::criticalDamping(550, 1));
    if (kind == QLatin1String("offset") || kind == QLatin1String("rotation"))
        return springOf(500, 25);
    if (kind == QLatin1String("run"))
        return {{"duration", 800}, {"curve", curve(QStringLiteral("ease-out"))}};
    // "other" asks for this default by name, so it passes without a warning.
    if (kind != QLatin1String("other"))
        qWarning("Theme: no default motion for \"%s\"; using the one for other values",
                 qPrintable(kind));
    return {{"duration", 300}, {"curve", curve(QStringLiteral("settle"))}};
}

QColor Theme::mix(const QColor& from, const QColor& to, double progress) {
    return mixColours(from, to, progress);
}
