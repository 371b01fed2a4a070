#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QTest>
#include <cmath>

namespace {

// WCAG 2 contrast ratio of two opaque colours, 1 … 21.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class PaletteTest : public QObject {
    Q_OBJECT

private slots:
    void namedColours_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("shade");
        QTest::addColumn<QString>("expected");
        QTest::newRow("light-50 is white") << "light" << 50 << "#ffffff";
        QTest::newRow("dark-950") << "dark" << 950 << "#080708";
        QTest::newRow("dark-900") << "dark" << 900 << "#0d0c0e";
        QTest::newRow("primary-500") << "primary" << 500 << "#44eec1";
        QTest::newRow("primary-900 is given as hex") << "primary" << 900 << "#135342";
        QTest::newRow("alert-900 is given as hex") << "alert" << 900 << "#373715";
        QTest::newRow("error-500") << "error" << 500 << "#d74242";
        QTest::newRow("no such shade") << "dark" << 100 << "";
        QTest::newRow("no such family") << "teal" << 500 << "";
    }
    void namedColours() {
        QFETCH(QString, family);
        QFETCH(int, shade);
        QFETCH(QString, expected);
        const QColor colour = palette::color(family, shade);
        QCOMPARE(colour.isValid() ? colour.name() : QString(), expected);
    }

    // In light mode a picker's white box lies on a nearly white page: its outline must stand out
    // from the page (3:1, the least for the edge of a control), where the box itself does not.
    void boxesStandOutFromTheLightPage() {
        Theme theme;
        theme.setDark(false);
        const QColor page = theme.backgroundColor();
        const QColor box = palette::color("light", 50);
        QVERIFY2(contrast(box, page) < 3, qPrintable(QString::number(contrast(box, page))));
        QVERIFY2(contrast(theme.outlineColor(), page) >= 3,
                 qPrintable(QString::number(contrast(theme.outlineColor(), page))));
        theme.setDark(true);
        QCOMPARE(theme.outlineColor().alpha(), 0);
    }

    // The quiet lines (the languages in the header, the status line) stay readable: 4.5:1 on the
    // page in both modes.
    void quietTextIsReadable() {
        Theme theme;
        for (const bool dark : {false, true}) {
            theme.setDark(dark);
            const QColor quiet = dark ? palette::color("dark", 300) : palette::color("dark", 500);
            const double ratio = contrast(quiet, theme.backgroundColor());
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("dark %1: %2").arg(dark).arg(ratio)));
        }
    }
};

QTEST_APPLESS_MAIN(PaletteTest)
#include "palette_test.moc"
