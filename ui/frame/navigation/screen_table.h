#pragma once

#include "ui/frame/navigation/places.h"

#include <QUrl>

// Which QML file draws each screen.
namespace screen_table {

QUrl url(places::Screen screen);

// Draws the screen from another file until reset; for tests only (no place leads to it).
void overrideForTesting(places::Screen screen, const QUrl& url);
void resetForTesting();

} // namespace screen_table
