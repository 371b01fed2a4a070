// The entries of the settings screen's device pickers: the entry of no choice first, then the
// devices in list order.
#include "ui/settings/screen/settings_entries.h"

#include <QTest>

namespace {

// Each entry as "value=text".
QStringList shown(const QVariantList& entries) {
    QStringList lines;
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        lines.append(map.value("value").toString() + '=' + map.value("text").toString());
    }
    return lines;
}

} // namespace

class SettingsEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void noChoiceComesFirst_data() {
        QTest::addColumn<QByteArray>("picker");
        QTest::addColumn<QString>("noChoice");
        QTest::newRow("microphones") << QByteArray("microphones") << "System default";
        QTest::newRow("monitors") << QByteArray("monitors") << "No monitor";
        QTest::newRow("outputs") << QByteArray("outputs") << "System default";
    }

    void noChoiceComesFirst() {
        QFETCH(QByteArray, picker);
        QFETCH(QString, noChoice);
        // Called as QML calls them.
        SettingsEntries maker;
        auto entries = [&](const QList<AudioDevice>& devices) {
            QVariantList list;
            if (!QMetaObject::invokeMethod(&maker, picker, Q_RETURN_ARG(QVariantList, list),
                                           Q_ARG(QList<AudioDevice>, devices)))
                qFatal("no such picker");
            return list;
        };
        // A device without an identifier could not be told from no choice: it is left out.
        const QList<AudioDevice> devices{
            {"zarnu_speakers", "Test Speakers"}, {"", "Nameless"}, {"usb", ""}};
        QCOMPARE(shown(entries(devices)),
                 (QStringList{"=" + noChoice, "zarnu_speakers=Test Speakers", "usb="}));
        QCOMPARE(shown(entries({})), QStringList{"=" + noChoice});
        // The value of no choice is an empty text, as the preferences hold it.
        const QVariant value = entries({}).first().toMap().value("value");
        QCOMPARE(value.typeId(), QMetaType::QString);
    }
};

QTEST_GUILESS_MAIN(SettingsEntriesTest)
#include "settings_entries_test.moc"
