// --help and --version of the three programs print their text and end at once, with nothing in
// the environment but PATH: no display, no sound server, no session.
#include <QProcess>
#include <QTest>

class ProgramOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("expected"); // parts of the standard output
        const QStringList help{"--help", "--version"};
        const QString version = QStringLiteral(ZARNU_VERSION);
        const struct {
            const char* name;
            const char* path;
            const char* usage;
        } programs[] = {{"zarnu", ZARNU_EXECUTABLE, "usage: zarnu"},
                        {"zarnu-space", ZARNU_SPACE_EXECUTABLE, "Usage: "},
                        {"zarnu-call", ZARNU_CALL_EXECUTABLE, "usage: zarnu-call"}};
        for (const auto& program : programs) {
            QTest::addRow("%s --help", program.name)
                << program.path << "--help" << (help + QStringList{program.usage});
            QTest::addRow("%s --version", program.name)
                << program.path << "--version"
                << QStringList{QString(program.name) + ' ' + version};
        }
        QTest::newRow("zarnu-call --job-limit in its help")
            << ZARNU_CALL_EXECUTABLE << "--help" << QStringList{"--job-limit SECONDS"};
    }
    void answersWithoutDisplay() {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QStringList, expected);
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {option});
        QVERIFY(process.waitForFinished(20000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QByteArray err = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, err.constData());
        for (const QString& part : expected)
            QVERIFY2(out.contains(part), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(ProgramOptionsTest)
#include "program_options_test.moc"
