#include "ui/frame/navigation/screen_table.h"

#include <QHash>

namespace screen_table {

namespace {

QHash<places::Screen, QUrl>& overrides() {
    static QHash<places::Screen, QUrl> table;
    return table;
}

} // namespace

QUrl url(places::Screen screen) {
    if (const auto found = overrides().constFind(screen); found != overrides().constEnd())
        return *found;
    switch (screen) {
    case places::Screen::Record:
        return QUrl(QStringLiteral("qrc:/Zarnu/Translate/RecordScreen.qml"));
    case places::Screen::Settings:
        return QUrl(QStringLiteral("qrc:/Zarnu/Settings/SettingsScreen.qml"));
    }
    return {};
}

void overrideForTesting(places::Screen screen, const QUrl& url) {
    overrides().insert(screen, url);
}

void resetForTesting() {
    overrides().clear();
}

} // namespace screen_table
