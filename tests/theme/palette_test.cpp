#include "palette.h"

#include <QTest>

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
};

QTEST_APPLESS_MAIN(PaletteTest)
#include "palette_test.moc"
