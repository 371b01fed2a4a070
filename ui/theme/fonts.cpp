#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace fonts {

bool load() {
    static const bool loaded = [] {
        bool all = true;
        for (const char* face : {"Thin", "Light", "Regular", "Medium", "Bold", "Black"}) {
            const QString path = QStringLiteral(":/Zarnu/Theme/fonts/Roboto-%1.ttf").arg(face);
            if (QFontDatabase::addApplicationFont(path) < 0) {
                qWarning("Could not load the font %s", qPrintable(path));
                all = false;
            }
        }
        QFont font(QStringList{QStringLiteral("Roboto")});
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(16);
        QGuiApplication::setFont(font);
        return all;
    }();
    return loaded;
}

} // namespace fonts
