/*
 * Turns a family name and a shade into a colour: the family gives a hue and a ladder, the ladder
 * gives saturation and lightness for the shade, and fromHsl() converts the three to RGB. Two
 * shades are fixed RGB values that bypass this path. The tables are built on first use and only
 * read afterwards.
 */
#include "ui/theme/palette.h"

#include <cmath>
#include <map>

namespace palette {

namespace {

// Both in percent, 0 to 100.
struct SatLight {
    double saturation;
    double lightness;
};

using Ladder = std::map<int, SatLight>;

// Nothing is interpolated between steps: a shade absent here has no colour unless color() handles
// it first, as it does for 900.
const Ladder& primaryLadder() {
    static const Ladder ladder{{50, {88, 95}},  {200, {84, 85}}, {400, {85, 65}}, {500, {83, 60}},
                               {600, {78, 50}}, {700, {73, 40}}, {950, {58, 15}}};
    return ladder;
}

const Ladder& darkLadder() {
    static const Ladder ladder{{50, {8, 65}},  {200, {8, 60}}, {300, {8, 55}}, {400, {8, 47}},
                               {500, {8, 34}}, {600, {8, 21}}, {700, {8, 13}}, {800, {8, 9}},
                               {900, {8, 5}},  {950, {8, 3}}};
    return ladder;
}

const Ladder& lightLadder() {
    static const Ladder ladder{
        {50, {100, 100}}, {100, {100, 99}}, {300, {100, 97}}, {400, {100, 96}}, {500, {100, 95}},
        {600, {98, 95}},  {700, {95, 95}},  {800, {92, 95}},  {900, {87, 95}},  {950, {79, 95}}};
    return ladder;
}

// Shared by the five signal families.
const Ladder& signalLadder() {
    static const Ladder ladder{{50, {90, 95}},  {400, {70, 65}}, {500, {65, 55}}, {600, {60, 45}},
                               {800, {50, 25}}, {900, {45, 15}}, {950, {40, 10}}};
    return ladder;
}

// One RGB channel at hue position t, in turns: it rises from p to q over the first sixth, stays at
// q until one half, falls back to p by two thirds and stays there.
double hueToChannel(double p, double q, double t) {
    // Callers shift the hue by a third either way, so a single wrap is enough.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

} // namespace

QColor fromHsl(double hue, double saturationPercent, double lightnessPercent) {
    const double h = std::fmod(hue, 360.0) / 360.0;
    const double s = saturationPercent / 100.0;
    const double l = lightnessPercent / 100.0;
    double r = l, g = l, b = l;
    if (s > 0) {
        // q is the largest channel and p the smallest, with the lightness midway between them. For
        // hsl(120 65% 55%), q is 0.8425 and p is 0.2575, which gives RGB 66, 215, 66.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = hueToChannel(p, q, h + 1.0 / 3);
        g = hueToChannel(p, q, h);
        b = hueToChannel(p, q, h - 1.0 / 3);
    }
    auto channel = [](double v) { return int(std::lround(v * 255)); };
    return QColor(channel(r), channel(g), channel(b));
}

QColor color(const QString& family, int shade) {
    // Tested before the ladders, since alert 900 would otherwise take its colour from
    // signalLadder().
    if (family == QLatin1String("primary") && shade == 900)
        return QColor(0x13, 0x53, 0x42);
    if (family == QLatin1String("alert") && shade == 900)
        return QColor(0x37, 0x37, 0x15);

    // The ladders are function-local statics, so the pointers stored here outlast the call.
    static const std::map<QString, std::pair<double, const Ladder*>> families{
        {QStringLiteral("primary"), {164, &primaryLadder()}},
        {QStringLiteral("dark"), {285, &darkLadder()}},
        {QStringLiteral("light"), {180, &lightLadder()}},
        {QStringLiteral("error"), {0, &signalLadder()}},
        {QStringLiteral("alert"), {60, &signalLadder()}},
        {QStringLiteral("info"), {210, &signalLadder()}},
        {QStringLiteral("success"), {120, &signalLadder()}},
        {QStringLiteral("happy"), {240, &signalLadder()}},
    };
    const auto found = families.find(family);
    if (found == families.end())
        return {};
    const auto& [hue, ladder] = found->second;
    const auto step = ladder->find(shade);
    if (step == ladder->end())
        return {};
    return fromHsl(hue, step->second.saturation, step->second.lightness);
}

} // namespace palette
