#include "ui/frame/navigation/places.h"

#include <QStringList>

namespace places {

namespace {

QString withoutTrailingSlashes(QString place) {
    while (place.size() > 1 && place.endsWith(QLatin1Char('/')))
        place.chop(1);
    return place.isEmpty() ? QStringLiteral("/") : place;
}

} // namespace

Match match(const QString& place) {
    const QString path = withoutTrailingSlashes(place);
    if (path.compare(QLatin1String("/settings"), Qt::CaseInsensitive) == 0)
        return {Screen::Settings, path};
    return {Screen::Record, QStringLiteral("/")};
}

QString resolve(const QString& target, const QString& base) {
    const QString joined =
        target.startsWith(QLatin1Char('/')) ? target : base + QLatin1Char('/') + target;
    QStringList segments;
    for (const QString& segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("..")) {
            if (!segments.isEmpty())
                segments.removeLast();
        } else if (segment != QLatin1String(".")) {
            segments.append(segment);
        }
    }
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

} // namespace places
