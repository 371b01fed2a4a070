#pragma once

#include <QString>

// Places are paths such as "/" or "/settings" that name what the interface shows.
namespace places {

enum class Screen { Record, Settings };

struct Match {
    Screen screen;
    // The part of the place that the screen's entry matched: relative links on the screen are
    // resolved against it.
    QString base;
};

// The screen that shows a place. "/" and "/settings" have their own screens (letter case and
// trailing slashes aside); every other place shows the record screen through the catch-all
// entry, which contributes nothing to the base.
Match match(const QString& place);

// The place a link target leads to: a target starting with "/" is taken as it is, any other is
// appended to the base. "." and ".." segments are resolved, empty segments and trailing slashes
// dropped.
QString resolve(const QString& target, const QString& base);

} // namespace places
