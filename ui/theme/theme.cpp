#include "theme.h"

#include "palette.h"

#include <QQmlEngine>

Theme* Theme::instance() {
    static Theme* theme = new Theme;
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void Theme::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

QColor Theme::color(const QString& family, int shade) { return palette::color(family, shade); }
